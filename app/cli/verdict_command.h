// "qx250vt-qos verdict": the verdict of a saved report; and the end that run and verdict share.
#pragma once

#include "cli/cli_options.h"
#include "core/verdict/qos_verdict.h"
#include "core/verdict/verdict_output.h"

#include <string>
#include <variant>

namespace qx::cli {

// Prints "qx250vt-qos: reason" on standard error; returns the exit code for "could not run".
int FailCannotRun(const std::string& reason);

// Prints the verdict table (on standard error when the JSON goes to standard output), writes the
// JSON summary when asked; returns 0 (honoured), 1 (not) or 2 (the JSON could not be written).
int ShowVerdict(const QosVerdict& v, const qx::app::TestConfig& cfg, const CliOptions& opts,
                const VerdictSource& source);

// The verdict options with the DUT profile of --dut and the --dut-* options; an error is one
// line naming the file, key and value or the option and value.
std::variant<VerdictOptions, std::string> VerdictOptionsOf(const CliOptions& opts);

int RunVerdictCommand(const CliOptions& opts);

} // namespace qx::cli
