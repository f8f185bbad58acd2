// Expected rates under a DUT profile plus a full diagnosis over every candidate profile, on the
// shipped example's eight streams at 75 % with rates a four-queue strict switch forwards: what
// a verdict with a FAIL costs on top of the run. It should stay well under 10 ms.
#include "core/verdict/dut_diagnosis.h"

#include <benchmark/benchmark.h>

using namespace qx;

namespace {

app::TestConfig example() {
    app::TestConfig c;
    for (int i = 0; i < 8; ++i) {
        c.EnableStream[i] = 1;
        c.EnableVLAN[i] = 1;
        c.VID[i] = i + 2;
        c.CoS[i] = i;
        c.PktLen[i] = i % 3 == 0 ? 64 : i % 3 == 1 ? 512 : 1518;
        c.TxFrameGap[i] = 96;
    }
    c.NumOfStream = 8;
    c.RxUtil = 15;
    return c;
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
