// The verdict against what the emulator's DUT really forwards: each configuration is programmed
// into the simulated tester as a run does, simulated for a few seconds, and the per-stream line
// rates (computed as the counter decoder does) are judged. Strict priority must pass; a DUT that
// ignores CoS or shares by weight must fail.
#include "core/config/cfg_file.h"
#include "core/verdict/qos_verdict.h"
#include "core/verdict/verdict_output.h"
#include "tests/unit/emulator/sim_rig.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace qx;
using qx::app::TestConfig;
using qx::emu::sim::Scheduler;
namespace et = qx::emu::test;

namespace {

struct S {
    int cos;
    int len = 64;
    int gap = 96;
    bool vlan = true;
    bool enabled = true;
};

TestConfig config(const std::vector<S>& streams, int rxUtil, int tx = 7, int rx = 7) {
    TestConfig c;
    for (size_t i = 0; i < streams.size(); ++i) {
        c.EnableStream[i] = streams[i].enabled;
        c.EnableVLAN[i] = streams[i].vlan;
        c.VID[i] = static_cast<int32_t>(i + 2);
        c.CoS[i] = streams[i].cos;
        c.PktLen[i] = streams[i].len;
        c.TxFrameGap[i] = streams[i].gap;
        c.NumOfStream += streams[i].enabled ? 1 : 0;
    }
    c.RxUtil = rxUtil;
    c.TxMeditType = tx;
    c.RxMeditType = rx;
    return c;
}

std::vector<S> eight() {
    std::vector<S> s;
    for (int i = 0; i < 8; ++i)
        s.push_back({i});
    return s;
}

// The line rate the decoder reports for a count over a window: frames x (mean size + 20) x 8.
double lineRate(uint64_t frames, uint64_t bytes, double seconds) {
    if (frames == 0)
        return 0;
    const double size = static_cast<double>(bytes) / static_cast<double>(frames);
    return static_cast<double>(frames) * (size + 20) * 8 / seconds / 1e6;
}

// Runs cfg through the simulated tester and DUT: one warm-up second, then three seconds whose
// rates make every sample (the verdict skips the first and the last).
std::vector<cli::MeasuredSample> simulate(const TestConfig& cfg, Scheduler scheduler) {
    emu::sim::SimOptions o;
    o.dut.scheduler = scheduler;
    et::SimRig rig(o);
    if (cfg.TxMeditType == 5)
        rig.partner(1, 0x0041);
    if (cfg.RxMeditType == 5)
        rig.partner(2, 0x0041);
    et::QosTest t;
    t.rxUtil = cfg.RxUtil;
    std::vector<int> number; // configured stream number of each template
    for (int i = 0; i < 8; ++i) {
        if (!cfg.EnableStream[i])
            continue;
        t.streams.push_back({cfg.CoS[i], cfg.VID[i], cfg.EnableVLAN[i] != 0,
                             static_cast<size_t>(cfg.PktLen[i]),
                             static_cast<uint32_t>(cfg.TxFrameGap[i])});
        number.push_back(i);
    }
    rig.program(t);
    rig.run(et::kSec);
    const auto tx0 = rig.counters(1), rx0 = rig.counters(2);
    constexpr double kWindow = 3;
    rig.run(3 * et::kSec);
    const auto tx1 = rig.counters(1), rx1 = rig.counters(2);
    cli::MeasuredSample s;
    for (size_t k = 0; k < number.size(); ++k) {
        const auto &a0 = tx0.streams[k], &a1 = tx1.streams[k];
        const auto &b0 = rx0.streams[k], &b1 = rx1.streams[k];
        const int i = number[k];
        s.present[i] = true;
        s.txLineRate[i] = lineRate(a1.txFrames - a0.txFrames, a1.txBytes - a0.txBytes, kWindow);
        s.rxLineRate[i] = lineRate(b1.rxFrames - b0.rxFrames, b1.rxBytes - b0.rxBytes, kWindow);
    }
    return {s, s, s};
}

struct SimCase {
    const char* name;
    TestConfig cfg;
};

class AgainstTheDut : public ::testing::TestWithParam<SimCase> {};

TEST_P(AgainstTheDut, StrictPriorityPasses) {
    const auto r =
        cli::JudgeQos(GetParam().cfg, simulate(GetParam().cfg, Scheduler::StrictPriority));
    ASSERT_TRUE(std::holds_alternative<cli::QosVerdict>(r)) << std::get<cli::VerdictError>(r).text;
    const auto& v = std::get<cli::QosVerdict>(r);
    const std::string table = cli::FormatVerdictTable(v);
    std::printf("%s, strict priority:\n%s\n", GetParam().name, table.c_str());
    EXPECT_TRUE(v.honoured) << table;
    // Outside the boundary the model is exact to well within the tolerance.
    for (const auto& s : v.streams) {
        if (!s.expectation.boundary) {
            EXPECT_NEAR(s.measuredRx, s.expectation.expected, 0.1) << table;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, AgainstTheDut,
    ::testing::Values(
        SimCase{"Example50", config(eight(), 10)}, SimCase{"Eight25", config(eight(), 5)},
        SimCase{"Eight75", config(eight(), 15)}, SimCase{"EightAt0", config(eight(), 0)},
        SimCase{"EightAt100", config(eight(), 20)},
        SimCase{
            "MixedLengths40",
            config(
                {{7, 1518}, {6, 64}, {5, 512}, {4, 1024}, {3, 128}, {2, 1518}, {1, 256}, {0, 64}},
                8)},
        SimCase{"UntaggedAndDisabled30", config({{6},
                                                 {5, 64, 96, true, false},
                                                 {7, 64, 96, false},
                                                 {3, 256},
                                                 {1, 64, 96, true, false},
                                                 {2, 512},
                                                 {4, 1024, 96, false}},
                                                6)},
        SimCase{"EqualCoS25", config({{7}, {3}, {3, 1518}}, 5)},
        SimCase{"FastIntoSlowPort", config({{1}, {6, 512}, {3, 1518}, {6, 64}}, 20, 7, 5)},
        SimCase{"SlowIntoFastHalf", config(eight(), 10, 5, 7)},
        SimCase{"LongGaps60", config({{7, 64, 2000}, {0, 1518, 96}, {5, 300, 10000}}, 12)}),
    [](const auto& i) { return std::string(i.param.name); });

// The example the package ships and the main job runs: eight tagged 64-byte streams, CoS 0..7,
// 50 % available. The four highest classes get all they send, CoS 3 what is left.
TEST(ShippedExample, PassesOnStrictPriorityAsPromised) {
    TestConfig cfg;
    const auto read = app::ReadCfgFile(QX_SOURCE_DIR "/examples/qos-8-streams.cfg", cfg);
    ASSERT_EQ(read.status, 1);
    ASSERT_FALSE(read.error);
    EXPECT_EQ(cfg.NumOfStream, 8u);
    EXPECT_EQ(cfg.RxUtil, 10);
    EXPECT_GE(cfg.TestTime, 5u);
    EXPECT_LE(cfg.TestTime, 15u);
    const auto v =
        std::get<cli::QosVerdict>(cli::JudgeQos(cfg, simulate(cfg, Scheduler::StrictPriority)));
    EXPECT_TRUE(v.honoured) << cli::FormatVerdictTable(v);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v.streams[static_cast<size_t>(i)].expectation.priority, i);
        EXPECT_NEAR(v.streams[static_cast<size_t>(i)].expectation.expected, i >= 4 ? 12.5 : 0,
                    i == 3 ? 1.0 : 1e-9);
    }
}

TEST(AgainstOtherDuts, FifoAndWeightedRoundRobinFailTheExample) {
    const TestConfig cfg = config(eight(), 10);
    for (Scheduler s : {Scheduler::Fifo, Scheduler::WeightedRoundRobin}) {
        const auto v = std::get<cli::QosVerdict>(cli::JudgeQos(cfg, simulate(cfg, s)));
        const std::string table = cli::FormatVerdictTable(v);
        std::printf("%s:\n%s\n", s == Scheduler::Fifo ? "FIFO" : "WRR", table.c_str());
        EXPECT_FALSE(v.honoured) << table;
        EXPECT_FALSE(v.streams[7].pass) << "CoS 7 gets less than it sends";
        EXPECT_FALSE(v.streams[0].pass) << "CoS 0 gets a share it is not due";
    }
}

} // namespace
