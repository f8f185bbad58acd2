// What the runner's once-a-second output costs: the live table of eight streams formatted and
// written (to /dev/null), on a terminal and as plain lines; and the verdict of an hour's report.
#include "cli/live_table.h"
#include "core/verdict/qos_verdict.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Takes the demo defaults and sets TestTime to 3600, so the verdict benchmark judges a
// configuration as long as its 3601 samples.
qx::app::TestConfig eightStreams() {
    qx::app::TestConfig c;
    qx::app::ApplyDemoDefaults(c);
    c.TestTime = 3600;
    return c;
}

// Streams 0 to 3 send but receive nothing (loss 12.5, latency invalid), while streams 4 to 7 are
// received in full, so the table shows both kinds of row.
qx::cli::LiveSample sample(uint32_t t) {
    qx::cli::LiveSample s;
    s.elapsed = t;
    // Fields are not zero-padded: t = 75 gives "0:1:15" and t = 65 gives "0:1:5".
    s.elapsedText = "0:" + std::to_string(t / 60) + ":" + std::to_string(t % 60);
    for (size_t i = 0; i < 8; ++i) {
        s.txPacketRate[i] = 17755;
        s.rxPacketRate[i] = i >= 4 ? 17755 : 0;
        s.txLineRate[i] = 12.5f;
        s.rxLineRate[i] = i >= 4 ? 12.5f : 0.0f;
        s.lossRate[i] = i >= 4 ? 0.0f : 12.5f;
        s.latency[i] = 0.25f;
        s.latencyValid[i] = i >= 4;
    }
    return s;
}

void OneSecondOfOutput(benchmark::State& state) {
    // Arg(1) benchmarks terminal output, Arg(0) plain lines.
    const bool terminal = state.range(0) != 0;
    qx::cli::LiveTable table(eightStreams(), terminal);
    std::FILE* sink = std::fopen("/dev/null", "w");
    uint32_t t = 0;
    for (auto _ : state) {
        // Wrapping t at 3600 keeps the elapsed time within the hour's range.
        const std::string text = table.update(sample(t++ % 3600));
        std::fwrite(text.data(), 1, text.size(), sink);
        // Flushing every iteration makes each update pay for its write, as one second's output
        // would.
        std::fflush(sink);
    }
    std::fclose(sink);
}
BENCHMARK(OneSecondOfOutput)->Arg(1)->Arg(0)->ArgName("terminal")->Unit(benchmark::kMicrosecond);

void VerdictOfAnHour(benchmark::State& state) {
    const qx::app::TestConfig cfg = eightStreams();
    qx::cli::MeasuredSample s;
    for (size_t i = 0; i < 8; ++i) {
        s.present[i] = true;
        s.txLineRate[i] = 12.5;
        s.rxLineRate[i] = i >= 4 ? 12.5 : 0;
    }
    const std::vector<qx::cli::MeasuredSample> samples(3601, s);
    for (auto _ : state)
        benchmark::DoNotOptimize(qx::cli::JudgeQos(cfg, samples));
}
BENCHMARK(VerdictOfAnHour)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
