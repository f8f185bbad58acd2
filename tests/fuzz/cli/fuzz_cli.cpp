// Any bytes as the runner's command line (arguments split at NUL or newline) and as the values
// of --sizes and --tests: the parsers must not crash, an error is one line, and what they accept
// is within the ranges the commands rely on.
#include "cli/cli_options.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace qx;

namespace {

void checkError(const std::string& e) {
    if (e.empty() || e.find('\n') != std::string::npos)
        std::abort();
}

void checkBench(const app::bench::Settings& b) {
    if (b.trialSeconds < 1 || b.trialSeconds > 3600 ||
        b.waitAfterStopMs < qx::app::bench::kMinWaitAfterStopMs || b.waitAfterStopMs > 60000 ||
        !(b.resolutionPct > 0) || b.resolutionPct > 100 || !(b.lossStepPct > 0) ||
        b.lossStepPct > 100 || b.latencyTrials < 1 || b.latencyTrials > 1000 ||
        b.backToBackSeconds < 1 || b.backToBackSeconds > 3600 || b.backToBackRepeats < 1 ||
        b.backToBackRepeats > 1000)
        std::abort();
    for (int s : b.frameSizes)
        if (s < 1 || s > 100000)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> args;
    std::string arg;
    for (char c : text) {
        if (c == '\0' || c == '\n') {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += c;
        }
    }
    args.push_back(arg);
    const auto parsed = cli::ParseCommandLine(args);
    if (const auto* e = std::get_if<std::string>(&parsed))
        checkError(*e);
    else
        checkBench(std::get<cli::CliOptions>(parsed).bench);

    const auto sizes = cli::ParseSizeList(text);
    if (const auto* e = std::get_if<std::string>(&sizes)) {
        checkError(*e);
    } else {
        const auto& list = std::get<std::vector<int>>(sizes);
        if (list.empty())
            std::abort();
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j)
                if (list[i] == list[j] || list[i] < 1 || list[i] > 100000)
                    std::abort();
    }

    // An accepted list chooses at least one test; a refused one leaves the choice as it was.
    app::bench::Settings s;
    s.throughput = s.latency = s.loss = s.backToBack = false;
    if (const auto e = cli::ParseTestList(text, s)) {
        checkError(*e);
        if (s.throughput || s.latency || s.loss || s.backToBack)
            std::abort();
    } else if (!s.throughput && !s.latency && !s.loss && !s.backToBack) {
        std::abort();
    }
    return 0;
}
