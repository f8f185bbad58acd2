// "qx250vt-qos run": a whole QoS test on the run engine, with live output and the verdict.
#pragma once

#include "cli/cli_options.h"
#include "core/config/test_config.h"

#include <cstdio>
#include <string>
#include <variant>

namespace qx::cli {

int RunTestCommand(const CliOptions& opts);

// Shared with the other commands that drive the tester.
// The configuration of a run: --config, else the demo configuration with --demo, else the
// program's default file under the current folder. `name` says which, for messages.
std::variant<qx::app::TestConfig, std::string> RunConfig(const CliOptions& opts, std::string* name);
// SIGINT and SIGTERM to a pipe read by StopSignalFd() (-1 when it could not be made); the first
// signal restores the default action, so a second one ends the program at once.
bool InstallStopSignals();
int StopSignalFd();
void DrainStopSignals();
// "2 streams, Port A -> Port B, 50 % available, 60 s".
std::string DescribeConfig(const qx::app::TestConfig& cfg);
// Writes and flushes.
void WriteOut(std::FILE* out, const std::string& text);

} // namespace qx::cli
