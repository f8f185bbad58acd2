// Fuzz target: any bytes as the emulator's command line, one argument per NUL-separated piece.
// The parser must not crash; it either runs with settings the simulation can take (a capacity and
// a buffer within their ranges, a DUT profile that holds together) or gives a message.
#include "emulator/command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"qx250vt-emu"};
    std::string arg;
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (!arg.empty())
        args.push_back(arg);
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());

    qx::emu::CommandLine cl;
    std::string err;
    const auto r = qx::emu::parseCommandLine(static_cast<int>(argv.size()), argv.data(), cl, err);
    if (r == qx::emu::ParseResult::Error) {
        if (err.empty())
            std::abort();
        return 0;
    }
    const auto& d = cl.options.sim.dut;
    using Unit = qx::emu::DutCapacity::Unit;
    if ((d.capacity.unit == Unit::PercentOfLine &&
         (d.capacity.value < 1 || d.capacity.value > 100 * qx::emu::kPercentScale)) ||
        (d.capacity.unit == Unit::FramesPerSecond && d.capacity.value < 1) ||
        (d.capacity.unit == Unit::Line && d.capacity.value != 0))
        std::abort();
    if (d.bufferBytes < 2048 || d.latencyNs > 1'000'000'000)
        std::abort();
    if (d.queues) {
        const auto& q = *d.queues;
        if (q.queues < 1 || q.queues > qx::proto::kMaxQueues || q.strict < 0 || q.strict > q.queues)
            std::abort();
        for (uint8_t m : q.map)
            if (m >= q.queues)
                std::abort();
    }
    return 0;
}
