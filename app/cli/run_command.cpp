#include "cli/run_command.h"

#include "cli/verdict_command.h"

namespace qx::cli {

int RunTestCommand(const CliOptions&) {
    return FailCannotRun("run is not available in this build");
}

} // namespace qx::cli
