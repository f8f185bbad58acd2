// Expected rates under a DUT profile plus a full diagnosis over every candidate profile, on the
// shipped example's eight streams at 75 % with rates a four-queue strict switch forwards: what
// a verdict with a FAIL costs on top of the run. It should stay well under 10 ms.
#include "core/verdict/dut_diagnosis.h"
#include "support/stream_configs.h"

#include <benchmark/benchmark.h>

using namespace qx;

namespace {

app::TestConfig example() {
    std::vector<test::TestStream> streams = test::EightStreams();
    for (int i = 0; i < 8; ++i)
        streams[static_cast<size_t>(i)].len = i % 3 == 0 ? 64 : i % 3 == 1 ? 512 : 1518;
    return test::StreamsConfig(streams, 15, 0, 0);
}

void ExpectedRatesAndDiagnosis(benchmark::State& state) {
    const app::TestConfig cfg = example();
    cli::VerdictOptions opts;
    opts.dut.queues = 4;
    opts.dut.map = proto::StandardPriorityMap(4);
    opts.dut.strict = 4;
    const auto e = std::get<cli::QosExpectation>(cli::ExpectQos(cfg, opts));
    std::vector<double> tx, rx;
    for (const auto& s : e.streams) {
        tx.push_back(s.offered);
        rx.push_back(s.expected);
    }
    for (auto _ : state) {
        const auto expected = std::get<cli::QosExpectation>(cli::ExpectQos(cfg, opts));
        const cli::QosVerdict v = cli::JudgeMeans(expected, tx, rx, opts);
        const cli::Diagnosis d = cli::Diagnose(cfg, v);
        benchmark::DoNotOptimize(d.maxDeviationPct);
        state.counters["candidates"] = static_cast<double>(d.candidates);
    }
}
BENCHMARK(ExpectedRatesAndDiagnosis)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
