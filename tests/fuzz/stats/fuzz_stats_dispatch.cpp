// Fuzz target: arbitrary frames of any length through the report callback, with both ports in a
// test and the debug log on, so every handler and every decoder path can be reached. After each
// frame the records must still hold values within their limits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/stats/report_dispatcher.h"

namespace {

using namespace qx::stats;

class FuzzClock final : public HostClock {
public:
    uint32_t calendarSeconds() const override { return 1700000000u; }
    std::string localDateTimeText() const override { return "1/1/2024 0:00:00"; }
};

struct World {
    World() : dispatcher(device, stats, inputs, log, clock) {
        inputs.setPorts(1, 2);
        inputs.setStreamPktRates({148810, 14881, 1000, 1, 0, 50000, 148810, 7});
        installReportDispatcher(&dispatcher);
    }
    DeviceState device;
    PortStatStore stats;
    SharedDecoderInputs inputs;
    DebugLogQueue log;
    FuzzClock clock;
    ReportDispatcher dispatcher;
};

void check(bool ok) {
    if (!ok)
        std::abort();
}

void checkRecord(const PortStat& r) {
    check(r.RxPktRate <= 148810 && r.TxPktRate <= 148810);
    check(r.RxByteRate <= 12500000 && r.TxByteRate <= 12500000);
    for (float v : {r.RxLineRateMbps, r.TxLineRateMbps})
        check(v >= 0.0f && v <= 100.0f);
    for (float v : {r.RxUtilization, r.TxUtilization})
        check(v >= 0.0f && v <= 100.0f);
    const uint64_t streamLimit[8] = {148810, 14881, 1000, 1, 0, 50000, 148810, 7};
    for (int i = 0; i < kStreamCount; ++i) {
        check(r.TxStreamPktRate[i] <= streamLimit[i] && r.RxStreamPktRate[i] <= streamLimit[i]);
        check(r.TxStreamByteRate[i] <= 12500000 && r.RxStreamByteRate[i] <= 12500000);
        check(r.TxStreamLineRate[i] >= 0.0f && r.TxStreamLineRate[i] <= 100.0f);
        check(r.RxStreamLineRate[i] >= 0.0f && r.RxStreamLineRate[i] <= 100.0f);
        check(std::isfinite(r.RxStreamLatency[i]) && r.RxStreamLatency[i] >= 0.0f);
        check(r.RxStreamLatencyValid[i] == 0 || r.RxStreamLatencyValid[i] == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    RxPktCallback(data, static_cast<uint32_t>(size), 0, 0);
    world.log.drain();
    checkRecord(world.stats.snapshot(1));
    checkRecord(world.stats.snapshot(2));
    world.device.versions();
    return 0;
}
