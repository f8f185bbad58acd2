// "qx250vt-qos run": a whole QoS test on the run engine, with live output and the verdict.
#pragma once

#include "cli/cli_options.h"

namespace qx::cli {

int RunTestCommand(const CliOptions& opts);

} // namespace qx::cli
