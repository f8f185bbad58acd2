// Command line of qx250vt-emu: parsing into Options and the --help text.
#pragma once

#include "api/proto/egress_queues.h"
#include "emulator/emulator.h"

#include <string>

namespace qx::emu {

struct CommandLine {
    Options options;
    std::string readyFile;
    bool printStats = false;
    proto::EgressQueuesBuilder dutQueues; // the --dut-* profile options as given
};

enum class ParseResult { Run, Help, Error };

ParseResult parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& err);
std::string helpText();

} // namespace qx::emu
