// What every exported call shares: no exception crosses the C interface, one port rule, and the
// one library instance.
#pragma once

#include "api/library.h"
#include "api/proto/frame.h"
#include "api/proto/rx_config.h"

#include <array>

namespace qx::api {

// Runs an exported call's body; any exception it lets out becomes the failure result 0.
template <typename Body> uint16_t guarded(Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

// Ports other than 1 and 2 are refused: the frame codes would silently address port 2.
inline bool validPort(uint32_t port) {
    return port == 1 || port == 2;
}

inline bool inPgMode() {
    return library().state() == kPg;
}

template <size_t N> bool sendAcked(const std::array<uint8_t, N>& f, unsigned port, uint8_t fn) {
    return library().link.sendAndWait(f.data(), f.size(), port, proto::ackCode(fn, port));
}

inline bool sendCommand(unsigned port, uint8_t fn) {
    return sendAcked(proto::commandFrame(proto::commandCode(fn, port)), port, fn);
}

// The port's receive configuration from its saved settings, with the given capture state.
inline bool sendRxConfig(unsigned port, bool captureOn) {
    Library& lib = library();
    const auto& st = lib.settings(port);
    const auto f = proto::rxConfigFrame(port, st.capture, captureOn, st.flowControl.Enable != 0,
                                        st.bertEnable != 0);
    return f && sendAcked(*f, port, proto::kFnRxConfig);
}

} // namespace qx::api
