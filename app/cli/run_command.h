// "qx250vt-qos run": a whole QoS test on the run engine, with live output and the verdict.
#pragma once

#include "cli/cli_options.h"
#include "core/config/test_config.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class QSocketNotifier;

namespace qx::cli {

class RunnerTester;
class StatusLine;

int RunTestCommand(const CliOptions& opts);

// Shared with the other commands that drive the tester.
// The configuration of a run: --config, else the demo configuration with --demo, else the
// program's default file under the current folder. `name` says which, for messages.
std::variant<qx::app::TestConfig, std::string> RunConfig(const CliOptions& opts, std::string* name);
// SIGINT and SIGTERM to a pipe that StopSignalWatch reads; the first signal restores the default
// action, so a second one ends the program at once.
bool InstallStopSignals();
// In a command's event loop: the first stop signal calls `stop` once and says so on standard
// error. Nothing when InstallStopSignals could not make its pipe.
class StopSignalWatch {
public:
    explicit StopSignalWatch(std::function<void()> stop);
    ~StopSignalWatch();
    bool stopped() const { return stopped_; }

private:
    std::function<void()> stop_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool stopped_ = false;
};
// Connects the tester with a status line per step and prints "Tester: ..."; the reason when it
// cannot.
std::optional<std::string> ConnectTester(RunnerTester& tester, std::FILE* out, StatusLine& status);
// "2 streams, Port A -> Port B, 50 % available, 60 s".
std::string DescribeConfig(const qx::app::TestConfig& cfg);
// Writes and flushes.
void WriteOut(std::FILE* out, const std::string& text);

} // namespace qx::cli
