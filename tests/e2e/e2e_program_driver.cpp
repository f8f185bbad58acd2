// The program as a user starts it, with a script in place of the user: starts against the
// tester (the emulator), waits for both ports' media, opens the about window, then closes the
// main window, which ends the process through the library. Prints what it saw and timings.
//
//   e2e_program_driver LOCK_DIR [--unplug]
//
// --unplug: once the media are shown, the tester's interface goes away; the information
// window must then show both ports' link down.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "core/shell/tester_api.h"
#include "core/shell/waits.h"
#include "printing_box.h"
#include "support/timed_tester.h"
#include "ui/shell/about_form.h"
#include "ui/shell/main_form.h"
#include "ui/shell/program.h"
#include "ui/stats/info_form.h"

using namespace qx::app;

namespace {

// Says so before the library ends the process, so the test sees the close reach it.
class ShowTerminate final : public ForwardingTesterApi {
public:
    using ForwardingTesterApi::ForwardingTesterApi;
    void TerminateProcess() override {
        std::printf("terminate\n");
        std::fflush(stdout);
        ForwardingTesterApi::TerminateProcess();
    }
};

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    qx::e2e::PrintingBox box;
    setMessageBox(&box);
    // The real library, every call timed.
    qx::test::TimedTester timed(realTesterApi());
    timed.onCall = [&](std::string_view name, double ms) {
        std::printf("call-ms %.*s %.1f (ended at %lld)\n", static_cast<int>(name.size()),
                    name.data(), ms, static_cast<long long>(sinceStart.elapsed()));
    };
    ShowTerminate api(timed);

    // The longest time the event loop went unserved while the start ran.
    QElapsedTimer lastTick;
    lastTick.start();
    qint64 longestStall = 0;
    qint64 longestStallEnd = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 gap = lastTick.restart();
        if (gap > longestStall) {
            longestStall = gap;
            longestStallEnd = sinceStart.elapsed();
        }
    });
    tick.start(5);

    StartOptions options;
    options.lockDir = argc > 1 ? argv[1] : "";
    StartedProgram program = StartProgram(api, options);
    if (program.exitStatus >= 0) {
        std::printf("start ended: %d\n", program.exitStatus);
        return 2;
    }
    const qint64 startMs = sinceStart.elapsed();
    TTorvoQoSMainForm* main = program.mainForm.get();
    // Until both ports show their media (the reports are queued to the GUI thread).
    for (int i = 0; i < 300; ++i) {
        if (main->windows().info->mediaText(1) == "100 FULL" &&
            main->windows().info->mediaText(2) == "100 FULL")
            break;
        WaitMilliseconds(10);
    }
    const qint64 idleMs = sinceStart.elapsed();
    tick.stop();
    std::printf(
        "start-ms %lld idle-ms %lld library-ms %lld longest-stall-ms %lld (ended at %lld)\n",
        static_cast<long long>(startMs), static_cast<long long>(idleMs),
        static_cast<long long>(timed.totalMs), static_cast<long long>(longestStall),
        static_cast<long long>(longestStallEnd));
    std::printf("caption: %s\n", qPrintable(main->windowTitle()));
    std::printf("tester MAC: %s\n", APInfo().TesterMAC.c_str());
    std::printf("media A: %s\n", qPrintable(main->windows().info->mediaText(1)));
    std::printf("media B: %s\n", qPrintable(main->windows().info->mediaText(2)));
    main->About1Click();
    for (const QString& line : main->aboutForm()->versionText().split('\n'))
        std::printf("about: %s\n", qPrintable(line));
    if (argc > 2 && std::string(argv[2]) == "--unplug") {
        std::fflush(stdout);
        if (std::system("ip link del qx0") != 0)
            std::printf("unplug failed\n");
        for (int i = 0; i < 500; ++i) {
            if (main->windows().info->mediaText(1) == "Link Down" &&
                main->windows().info->mediaText(2) == "Link Down")
                break;
            WaitMilliseconds(10);
        }
        std::printf("unplugged A: %s\n", qPrintable(main->windows().info->mediaText(1)));
        std::printf("unplugged B: %s\n", qPrintable(main->windows().info->mediaText(2)));
    }
    std::printf("closing\n");
    std::fflush(stdout);
    main->close();
    std::printf("close returned\n");
    return 3;
}
