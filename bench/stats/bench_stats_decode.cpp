// Cost of decoding one counter report with the debug log off: the decoder alone on a record,
// and the whole callback path (inputs, record lock, debug line hand-over).
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/stats/counter_report.h"
#include "core/stats/report_dispatcher.h"
#include "report_frames.h"

namespace {

using namespace qx::stats;
using qx::stats::testing::CounterReport;
using qx::stats::testing::FixedClock;

// 64 reports one second apart with growing counters, so each decode does the full arithmetic.
std::vector<std::vector<uint8_t>> reports(int port) {
    std::vector<std::vector<uint8_t>> out;
    for (uint64_t k = 1; k <= 64; ++k) {
        CounterReport r;
        r.RxPkt = r.TxPkt = 148000 * k;
        r.RxByte = r.TxByte = 148000 * 64 * k;
        for (uint64_t i = 0; i < 8; ++i) {
            r.RxStreamPkt[i] = r.TxStreamPkt[i] = 18000 * k;
            r.RxStreamByte[i] = r.TxStreamByte[i] = 18000 * 64 * k;
            r.RxStreamLatencySum[i] = 18000 * 30 * k;
        }
        r.TimeStamp = static_cast<uint32_t>(2500000 * k);
        out.push_back(r.frame(port));
    }
    return out;
}

void decodeOnly(benchmark::State& state, bool transmitPort) {
    const auto frames = reports(1);
    DecoderInputs in;
    in.StreamPktRate.fill(18601);
    in.TxPort = transmitPort ? 1 : 2;
    in.RxPort = transmitPort ? 2 : 1;
    in.MediaType = 7;
    FixedClock clock;
    PortStat rec{};
    std::vector<std::string> lines;
    size_t n = 0;
    for (auto _ : state) {
        const auto& f = frames[n++ % frames.size()];
        lines.clear();
        DecodeCounterReport(f.data(), f.size(), 1, rec, in, clock, lines);
        benchmark::DoNotOptimize(rec);
        benchmark::DoNotOptimize(lines.data());
    }
}

// Receiving port: totals, stream rates and latencies, no line.
void BM_DecodeCounterReport_RxPort(benchmark::State& state) {
    decodeOnly(state, false);
}
// Transmitting port: totals, stream rates and the eight lines written whatever the log holds.
void BM_DecodeCounterReport_TxPort(benchmark::State& state) {
    decodeOnly(state, true);
}

// The whole path from the library's callback, alternating both ports, lines into the queue
// that the GUI drains.
void BM_RxPktCallback_CounterReports(benchmark::State& state) {
    const auto a = reports(1), b = reports(2);
    DeviceState device;
    PortStatStore stats;
    SharedDecoderInputs inputs;
    DebugLogQueue log;
    SystemHostClock clock;
    ReportDispatcher dispatcher(device, stats, inputs, log, clock);
    inputs.setPorts(1, 2);
    inputs.setStreamPktRates({18601, 18601, 18601, 18601, 18601, 18601, 18601, 18601});
    inputs.setDebugLogOn(false);
    installReportDispatcher(&dispatcher);
    size_t n = 0;
    for (auto _ : state) {
        const auto& f = (n & 1) ? b[(n / 2) % b.size()] : a[(n / 2) % a.size()];
        RxPktCallback(f.data(), static_cast<uint32_t>(f.size()), 0, 0);
        if (++n % 128 == 0)
            benchmark::DoNotOptimize(log.drain());
    }
    installReportDispatcher(nullptr);
}

BENCHMARK(BM_DecodeCounterReport_RxPort);
BENCHMARK(BM_DecodeCounterReport_TxPort);
BENCHMARK(BM_RxPktCallback_CounterReports);

} // namespace

BENCHMARK_MAIN();
