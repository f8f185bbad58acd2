#include "cli/runner_tester.h"

#include "cli/cli_options.h"
#include "core/shell/ap_info.h"
#include "core/shell/shutdown.h"
#include "core/shell/startup.h"
#include "core/stats/report_dispatcher.h"
#include "platform/capture_helper.h"

#include <QCoreApplication>

#include <cstdio>

namespace qx::cli {

namespace {

using qx::app::TesterApi;

void pumpEvents() {
    QCoreApplication::processEvents();
}

void printLibraryMessage(const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s%s%s\n", kProgramName, caption ? caption : "",
                 caption && *caption ? ": " : "", text ? text : "");
}

// The library with every call passed on except the end of the process.
class KeepProcess final : public qx::app::ForwardingTesterApi {
public:
    using ForwardingTesterApi::ForwardingTesterApi;
    void TerminateProcess() override {}
};

// The report dispatch over the program's statistics, as the program installs it but without the
// bridge that hands media and debug-log news to windows: the runner has none. It lives until the
// process ends, so a receive thread still running at exit never sees it freed.
void installReportDispatch() {
    static qx::stats::ReportDispatcher* dispatcher = [] {
        auto& info = qx::app::APInfo();
        auto* d = new qx::stats::ReportDispatcher(info.Device, info.PortStats, info.DecoderInputs,
                                                  info.DebugLog, info.Clock);
        qx::stats::installReportDispatcher(d);
        return d;
    }();
    (void)dispatcher;
}

class SilentProgress final : public qx::app::ShutdownProgress {
public:
    void show(int, int, int, int, int) override {}
    void step(int, const std::string&) override {}
};

} // namespace

std::optional<std::string>
RunnerTester::connect(const std::function<void(const std::string&)>& step) {
    const auto say = [&step](const std::string& text) {
        if (step)
            step(text);
    };
    say("Finding the QX-250VT tester");
    const qx::app::CaptureCheck check = qx::app::CheckCapture();
    if (!check.libraryLoads)
        return std::string("the capture library libpcap cannot be loaded");
    if (!check.mayCapture)
        return "no right to capture packets: " + qx::platform::captureRightsAdvice();

    TesterApi& lib = qx::app::realTesterApi();
    lib.SetMessagePump(&pumpEvents);
    lib.SetMessageBox(&printLibraryMessage);
    installReportDispatch();
    char description[1024] = {};
    if (lib.DetectTorvoDevice(description) == 0)
        return std::string("no QX-250VT tester found: no network interface is called "
                           "\"QX-250VT Ethernet Adapter\" (tag the tester's with ip link set dev "
                           "IF alias \"QX-250VT Ethernet Adapter\"; --demo runs without one)");
    description[sizeof description - 1] = '\0';
    description_ = description;
    say("Connecting to the tester on " + description_);
    if (lib.ConnectToTorvoDevice() == 0)
        return "cannot connect to the QX-250VT tester on " + description_;
    connected_ = true;
    say("Reading the tester's state");
    qx::app::InitShellFields(lib);
    qx::app::FindTesterMAC();
    qx::app::InitialTesterQueries(lib);
    return std::nullopt;
}

void RunnerTester::startDemo() {
    // As the program does after choosing demo mode: the shell's fields, then the demo defaults.
    TesterApi& lib = qx::app::realTesterApi();
    lib.SetMessageBox(&printLibraryMessage);
    installReportDispatch();
    qx::app::APInfo().DemoMode = 1;
    qx::app::InitShellFields(lib);
    qx::app::LoadDemoDefaultsCore();
}

void RunnerTester::leaveNeutral() {
    if (!connected_)
        return;
    KeepProcess lib(qx::app::realTesterApi());
    SilentProgress progress;
    qx::app::RunShutdownSteps(&lib, progress);
}

} // namespace qx::cli
