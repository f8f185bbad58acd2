// The library's connection life cycle: detect, connect, init, terminate.
#include "api/library.h"

#include "api/proto/frame.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace qx::api {

uint16_t Library::detect(char* description) {
    setState(kNotConnected);
    return link.detect(description) ? 1 : 0;
}

uint16_t Library::connect() {
    if (!link.open()) {
        // The caller only learns that the connect failed: say why, where the library says
        // what went wrong.
        if (!link.openError().empty())
            showMessage(("Cannot open the tester's adapter: " + link.openError()).c_str(), "Error");
        return 0;
    }
    mode_.streamCounter1 = 0;
    mode_.streamCounter2 = 0;
    mode_.mode = proto::Mode::TapOrFn;
    mode_.port1Enable = 1;
    mode_.port2Enable = 1;
    if (!sendModeCommand())
        return 0;
    setState(kTapOrFn);
    return 1;
}

uint16_t Library::init(ReportCallback callback) {
    link.setCallback(callback);
    link.readySlots();
    link.resetPorts();
    for (unsigned p = 1; p <= 2; ++p) {
        PortSettings& st = settings(p);
        st.streamCounter.Enable = 0;
        st.capture.Port = p;
        st.flowControl.Port = static_cast<uint8_t>(p);
        st.streamCounter.Port = static_cast<uint16_t>(p);
        st.bertPort = p;
    }
    return 1;
}

void Library::terminate() {
    std::fflush(nullptr);
    if (link.onReceiveThread()) {
        // From inside the callback: the caller's threads still run, so the process ends without
        // destroying what they may be using.
        _exit(1);
    }
    link.close();
    link.delay(2000);
    std::exit(1);
}

bool Library::sendModeCommand() {
    const auto f = proto::modeFrame(mode_);
    return link.sendAndWait(f.data(), f.size(), 1, proto::ackCode(proto::kFnMode, 1));
}

void Library::showMessage(const char* text, const char* caption) {
    if (MessageBoxHook hook = messageBox_.load(std::memory_order_acquire))
        hook(text, caption);
    else
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

} // namespace qx::api
