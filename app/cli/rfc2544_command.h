// "qx250vt-qos rfc2544": the RFC 2544 benchmarks on the benchmark engine, with a live status
// line, the result tables at the end and the results as JSON and CSV.
#pragma once

#include "cli/cli_options.h"

namespace qx::cli {

int RunRfc2544Command(const CliOptions& opts);

} // namespace qx::cli
