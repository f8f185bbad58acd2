// What each kind of switch forwards, worked out by hand. Most cases send 100 Mb/s into a
// 10 Mb/s receive port at 100 % available, where the capacity is exactly 10 Mb/s and no frame
// overhangs a PAUSE window, so the shares show plainly. Eight 64-byte streams offer 12.5 Mb/s
// each; a 64-byte frame takes 704 line bits, a 1518-byte one 12336.
#include "core/verdict/qos_verdict.h"
#include "support/stream_configs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qx;
using qx::app::TestConfig;
using qx::proto::EgressQueues;
using qx::proto::WeightUnit;

namespace {

using S = test::TestStream;

TestConfig config(const std::vector<S>& streams, int rxUtil, int rx) {
    return test::StreamsConfig(streams, rxUtil, app::kMediaNWay100Full, rx);
}

EgressQueues profile(int queues, int strict, WeightUnit unit = WeightUnit::Frames,
                     std::vector<uint32_t> weights = {}) {
    EgressQueues q;
    q.queues = queues;
    q.map = proto::StandardPriorityMap(queues);
    q.strict = strict;
    q.unit = unit;
    for (size_t i = 0; i < weights.size(); ++i)
        q.weights[i] = weights[i];
    return q;
}

EgressQueues mapped(EgressQueues q, std::array<uint8_t, 8> map) {
    q.map = map;
    return q;
}

struct Case {
    const char* name;
    TestConfig cfg;
    EgressQueues dut;
    std::vector<double> expected; // per stream, Mb/s
    std::vector<int> queue{};     // per stream; empty: not checked
};

constexpr int k10 = app::kMediaNWay10Full;
constexpr int k100 = app::kMediaNWay100Full;
const EgressQueues kWrrEqual4 = profile(4, 0);

class ExpectedRates : public ::testing::TestWithParam<Case> {};

TEST_P(ExpectedRates, MatchTheHandWorkedShares) {
    cli::VerdictOptions o;
    o.dut = GetParam().dut;
    const auto r = cli::ExpectQos(GetParam().cfg, o);
    ASSERT_TRUE(std::holds_alternative<cli::QosExpectation>(r))
        << std::get<cli::VerdictError>(r).text;
    const auto& e = std::get<cli::QosExpectation>(r);
    ASSERT_EQ(e.streams.size(), GetParam().expected.size());
    double total = 0;
    for (size_t i = 0; i < e.streams.size(); ++i) {
        SCOPED_TRACE("stream " + std::to_string(i + 1));
        EXPECT_NEAR(e.streams[i].expected, GetParam().expected[i], 5e-4);
        EXPECT_LE(e.streams[i].low, e.streams[i].expected + 1e-9);
        EXPECT_GE(e.streams[i].high, e.streams[i].expected - 1e-9);
        if (!GetParam().queue.empty()) {
            EXPECT_EQ(e.streams[i].queue, GetParam().queue[i]);
        }
        total += e.streams[i].expected;
    }
    // Never more than the receive line carries.
    EXPECT_LE(total, e.capacityMbps + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpectedRates,
    ::testing::Values(
        Case{"Strict8",
             config(test::EightStreams(), 20, k10),
             proto::DefaultEgressQueues(),
             {0, 0, 0, 0, 0, 0, 0, 10}},
        Case{"Strict4StandardMap",
             config(test::EightStreams(), 20, k10),
             profile(4, 4),
             {0, 0, 0, 0, 0, 0, 5, 5},
             {1, 0, 0, 1, 2, 2, 3, 3}},
        Case{"Strict2",
             config(test::EightStreams(), 20, k10),
             profile(2, 2),
             {0, 0, 0, 0, 2.5, 2.5, 2.5, 2.5}},
        Case{"OneQueue",
             config(test::EightStreams(), 20, k10),
             profile(1, 1),
             {1.25, 1.25, 1.25, 1.25, 1.25, 1.25, 1.25, 1.25}},
        Case{"WrrEqualWeights",
             config(test::EightStreams(), 20, k10),
             kWrrEqual4,
             {1.25, 1.25, 1.25, 1.25, 1.25, 1.25, 1.25, 1.25}},
        // 1:2:4:8 of 10 Mb/s, halved between the queue's two streams.
        Case{"Wrr1248",
             config(test::EightStreams(), 20, k10),
             profile(4, 0, WeightUnit::Frames, {1, 2, 4, 8}),
             {2 / 3.0, 1 / 3.0, 1 / 3.0, 2 / 3.0, 4 / 3.0, 4 / 3.0, 8 / 3.0, 8 / 3.0}},
        // Mixed lengths, equal weights: WRR gives a frame each per round (704 : 12336 bits);
        // DWRR gives bytes, 68 : 1522 frame bytes per round being 10.35 : 8.11 line bits per
        // byte, which would give the short stream 5.61 of its 5.40 offered: it gets its offer
        // and hands the rest on.
        Case{"WrrMixedLengths",
             config({{1}, {7, 1518}}, 20, k10),
             profile(2, 0),
             {10 * 704 / 13040.0, 10 * 12336 / 13040.0}},
        Case{"DwrrMixedLengths",
             config({{1}, {7, 1518}}, 20, k10),
             profile(2, 0, WeightUnit::Bytes),
             {100 * 704 / 13040.0, 10 - 100 * 704 / 13040.0}},
        Case{"DwrrEqualLengthsIsWrr",
             config(test::EightStreams(), 20, k10),
             profile(4, 0, WeightUnit::Bytes, {1, 2, 4, 8}),
             {2 / 3.0, 1 / 3.0, 1 / 3.0, 2 / 3.0, 4 / 3.0, 4 / 3.0, 8 / 3.0, 8 / 3.0}},
        // Top queue strict takes its 1.87 Mb/s; WRR 1:2:4 shares the 8.13 left among queue 0
        // (CoS 2), 1 (CoS 0) and 2 (CoS 4).
        Case{"StrictOverWrr",
             config({{7}, {4, 1518}, {2, 1518}, {0, 1518}}, 20, k10),
             profile(4, 1, WeightUnit::Frames, {1, 2, 4}),
             {100 * 704 / 37712.0, (10 - 100 * 704 / 37712.0) * 4 / 7,
              (10 - 100 * 704 / 37712.0) / 7, (10 - 100 * 704 / 37712.0) * 2 / 7},
             {3, 2, 0, 1}},
        // Queues 1 and 2 have no stream: queues 0 and 3 split the line.
        Case{"QueueWithoutStream",
             config({{1}, {2}, {6}, {7}}, 20, k10),
             kWrrEqual4,
             {2.5, 2.5, 2.5, 2.5}},
        Case{"AllStreamsInOneQueue",
             config(test::EightStreams(), 20, k10),
             mapped(profile(4, 4), {2, 2, 2, 2, 2, 2, 2, 2}),
             {1.25, 1.25, 1.25, 1.25, 1.25, 1.25, 1.25, 1.25}},
        // Untagged frames get priority 0, which the standard map puts above CoS 1.
        Case{"UntaggedAbovePriorityOne",
             config({{5, 64, 96, false}, {1}}, 20, k10),
             profile(4, 4),
             {10, 0},
             {1, 0}},
        Case{"NothingAtZero", config(test::EightStreams(), 0, k100), profile(4, 0),
             std::vector<double>(8, 0)},
        Case{"EverythingAtFull", config(test::EightStreams(), 20, k100),
             profile(4, 1, WeightUnit::Bytes), std::vector<double>(8, 12.5)}),
    [](const auto& i) { return std::string(i.param.name); });

} // namespace
