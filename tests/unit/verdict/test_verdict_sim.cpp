// The verdict against what the emulator's DUT really forwards: each configuration is programmed
// into the simulated tester as a run does, simulated for a few seconds, and the per-stream line
// rates (computed as the counter decoder does) are judged. Strict priority must pass; a DUT that
// ignores CoS or shares by weight must fail. A switch of any other profile passes under its own
// profile, and the diagnosis names it.
#include "core/config/cfg_file.h"
#include "core/verdict/dut_diagnosis.h"
#include "core/verdict/dut_profile.h"
#include "core/verdict/qos_verdict.h"
#include "core/verdict/verdict_output.h"
#include "support/stream_configs.h"
#include "tests/unit/emulator/sim_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>

using namespace qx;
using qx::app::TestConfig;
using qx::emu::sim::Scheduler;
namespace et = qx::emu::test;

namespace {

using S = test::TestStream;

TestConfig config(const std::vector<S>& streams, int rxUtil, int tx = 7, int rx = 7) {
    return test::StreamsConfig(streams, rxUtil, tx, rx);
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
std::vector<cli::MeasuredSample> simulate(const TestConfig& cfg, const emu::sim::DutOptions& dut) {
    emu::sim::SimOptions o;
    o.dut = dut;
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

std::vector<cli::MeasuredSample> simulate(const TestConfig& cfg, Scheduler scheduler) {
    emu::sim::DutOptions dut;
    dut.scheduler = scheduler;
    return simulate(cfg, dut);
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
        SimCase{"Example50", config(test::EightStreams(), 10)},
        SimCase{"Eight25", config(test::EightStreams(), 5)},
        SimCase{"Eight75", config(test::EightStreams(), 15)},
        SimCase{"EightAt0", config(test::EightStreams(), 0)},
        SimCase{"EightAt100", config(test::EightStreams(), 20)},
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
        SimCase{"SlowIntoFastHalf", config(test::EightStreams(), 10, 5, 7)},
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
    const TestConfig cfg = config(test::EightStreams(), 10);
    for (Scheduler s : {Scheduler::Fifo, Scheduler::WeightedRoundRobin}) {
        const auto v = std::get<cli::QosVerdict>(cli::JudgeQos(cfg, simulate(cfg, s)));
        const std::string table = cli::FormatVerdictTable(v);
        std::printf("%s:\n%s\n", s == Scheduler::Fifo ? "FIFO" : "WRR", table.c_str());
        EXPECT_FALSE(v.honoured) << table;
        EXPECT_FALSE(v.streams[7].pass) << "CoS 7 gets less than it sends";
        EXPECT_FALSE(v.streams[0].pass) << "CoS 0 gets a share it is not due";
    }
}

// Each profile run in the emulator's switch, given by the options its command line takes, on the
// shipped example at 50 % and 75 % (the DWRR switch on a mixed-length one): PASS under its own
// profile, and the diagnosis of the same rates names it, alone or among the equally good fits.
// The default profile's verdict on the same rates shows where today's judgement goes wrong.
struct ProfileCase {
    const char* name;
    std::array<const char*, 5> options; // --dut-queues, -map, -scheduler, -weights, -strict
    int rxUtil;
    bool defaultPasses; // the switch forwards what eight strict queues would
    bool mixedLengths = false;
};

class ProfileInTheDut : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileInTheDut, PassesUnderItsProfileAndIsDiagnosed) {
    const ProfileCase& c = GetParam();
    cli::DutProfileInput in;
    for (size_t i = 0; i < c.options.size(); ++i)
        if (c.options[i]) {
            ASSERT_FALSE(in.setOption(i, c.options[i]));
        }
    const auto built = in.build();
    ASSERT_TRUE(std::holds_alternative<cli::DutProfile>(built))
        << std::get<cli::VerdictError>(built).text;
    const proto::EgressQueues profile = std::get<cli::DutProfile>(built).queues;

    std::vector<S> streams = test::EightStreams();
    if (c.mixedLengths) {
        const int lengths[] = {64, 512, 1518};
        for (size_t i = 0; i < streams.size(); ++i)
            streams[i].len = lengths[i % 3];
    }
    const TestConfig cfg = config(streams, c.rxUtil);
    emu::sim::DutOptions dut;
    dut.queues = profile;
    const auto samples = simulate(cfg, dut);

    cli::VerdictOptions opts;
    opts.dut = profile;
    const auto r = cli::JudgeQos(cfg, samples, opts);
    ASSERT_TRUE(std::holds_alternative<cli::QosVerdict>(r)) << std::get<cli::VerdictError>(r).text;
    const auto& v = std::get<cli::QosVerdict>(r);
    const std::string table = cli::FormatVerdictTable(v);
    EXPECT_TRUE(v.honoured) << table;
    const double worstPct = cli::WorstDeviation(v) / v.expectation.rxLineMbps * 100;
    EXPECT_LE(worstPct, cli::kDefaultTolerancePct) << table;

    const auto byDefault = std::get<cli::QosVerdict>(cli::JudgeQos(cfg, samples));
    EXPECT_EQ(byDefault.honoured, c.defaultPasses) << cli::FormatVerdictTable(byDefault);

    const cli::Diagnosis d = cli::Diagnose(cfg, byDefault);
    const std::string named = proto::DescribeEgressQueues(profile);
    EXPECT_TRUE(d.fits) << d.text;
    EXPECT_TRUE(d.bestText == named ||
                std::find(d.alike.begin(), d.alike.end(), named) != d.alike.end())
        << named << " not among: " << d.text;
    std::printf("| %s | %d %% | PASS, %.2f %% of line | %s | %s |\n", named.c_str(), c.rxUtil * 5,
                worstPct, byDefault.honoured ? "PASS" : "FAIL", d.text.c_str());
}

constexpr std::array<const char*, 5> kFourStrict{"4", nullptr, "sp", nullptr, nullptr};
constexpr std::array<const char*, 5> kTwoStrict{"2", nullptr, "sp", nullptr, nullptr};
constexpr std::array<const char*, 5> kFourWrr{"4", nullptr, "wrr", "1,2,4,8", nullptr};
constexpr std::array<const char*, 5> kEightDwrr{"8", nullptr, "dwrr", "1,2,3,4,5,6,7,8", nullptr};
constexpr std::array<const char*, 5> kTopStrictWrr{"4", nullptr, "wrr", "1,2,4", "1"};
constexpr std::array<const char*, 5> kFifo{nullptr, nullptr, "fifo", nullptr, nullptr};

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileInTheDut,
                         ::testing::Values(
                             // At 50 % the four top classes fill the line, in their own
                             // queues or not, and the classes below share the overhang,
                             // which the default profile's range allows.
                             ProfileCase{"FourQueuesStrict50", kFourStrict, 10, true},
                             ProfileCase{"FourQueuesStrict75", kFourStrict, 15, false},
                             ProfileCase{"TwoQueuesStrict50", kTwoStrict, 10, true},
                             ProfileCase{"TwoQueuesStrict75", kTwoStrict, 15, false},
                             ProfileCase{"FourQueuesWrr1248At50", kFourWrr, 10, false},
                             ProfileCase{"FourQueuesWrr1248At75", kFourWrr, 15, false},
                             ProfileCase{"EightQueuesDwrrMixed50", kEightDwrr, 10, false, true},
                             ProfileCase{"EightQueuesDwrrMixed75", kEightDwrr, 15, false, true},
                             ProfileCase{"TopStrictWrr124At50", kTopStrictWrr, 10, false},
                             ProfileCase{"TopStrictWrr124At75", kTopStrictWrr, 15, false},
                             ProfileCase{"Fifo50", kFifo, 10, false},
                             ProfileCase{"Fifo75", kFifo, 15, false}),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
