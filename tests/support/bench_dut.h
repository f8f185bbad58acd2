// A stand-in for the tester with a switch behind it for the benchmarks: the switch forwards up
// to `capacityPct` of line, holds up to `bufferFrames` more in its buffer, and delays every frame
// by `delayUs` plus the frame's own time. When the benchmark's stream stops, the stream's
// counters go into the statistics records as the last counter report would put them. Every
// other call is answered 1.
#pragma once

#include "core/benchmark/bench_settings.h"
#include "core/execute/run_clock.h"
#include "core/shell/tester_api.h"
#include "core/stats/port_stat_store.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::test {

class BenchDut final : public qx::app::ForwardingTesterApi {
public:
    BenchDut(qx::stats::PortStatStore& store, qx::app::RunClock& clock)
        : store_(store), clock_(clock) {}

    double capacityPct = 100;
    int64_t bufferFrames = 0;
    double delayUs = 0;
    std::vector<std::string> calls; // every call by name

    // The frames a trial at `pct` of line over `frames` sent comes back with.
    uint64_t received(double pct, uint64_t sent) const {
        if (pct <= capacityPct)
            return sent;
        const auto through = static_cast<uint64_t>(std::floor(sent * capacityPct / pct));
        return std::min<uint64_t>(sent, through + static_cast<uint64_t>(bufferFrames));
    }

protected:
    uint16_t pass(const qx::app::TesterCall& call, const Next&) override {
        calls.emplace_back(call.name);
        if (call.name == "FillTxPkt") {
            stream_ = *std::get<const TxPktTemplate*>(call.arg);
        } else if (call.name == "StartTxPkt" && portOf(call) == stream_.Port) {
            startMs_ = clock_.monotonicMs();
            sending_ = true;
        } else if (call.name == "StopTxPkt" && sending_ && portOf(call) == stream_.Port) {
            sending_ = false;
            count();
        }
        return 1;
    }

private:
    static int portOf(const qx::app::TesterCall& call) {
        return static_cast<int>(std::get<uint32_t>(call.arg));
    }

    void count() {
        const qx::app::bench::LineRate line{100e6, static_cast<int>(stream_.Length) + 4};
        const double pct = line.pctOf(stream_.FrameGap);
        const double seconds = static_cast<double>(clock_.monotonicMs() - startMs_) / 1000;
        const uint64_t sent = stream_.FrameCount
                                  ? stream_.FrameCount
                                  : static_cast<uint64_t>(line.fpsOf(stream_.FrameGap) * seconds);
        const uint64_t got = received(pct, sent);
        const int i = stream_.StreamId - 1;
        const int rx = stream_.Port == 1 ? 2 : 1;
        // The latency counter counts 0.4 us ticks.
        const double frameUs = delayUs + line.frameSize * 8 / 100.0;
        store_.modify(stream_.Port, [&](qx::stats::PortStat& s) { s.TxStreamPkt[i] = sent; });
        store_.modify(rx, [&](qx::stats::PortStat& s) {
            s.RxStreamPkt[i] = got;
            s.RxStreamLatencySum[i] = static_cast<uint64_t>(std::llround(got * frameUs / 0.4));
        });
    }

    qx::stats::PortStatStore& store_;
    qx::app::RunClock& clock_;
    TxPktTemplate stream_{};
    int64_t startMs_ = 0;
    bool sending_ = false;
};

} // namespace qx::test
