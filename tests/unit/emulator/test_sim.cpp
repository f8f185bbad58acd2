// The traffic simulation, driven by the host's command frames and simulated time: transmit rates,
// the DUT's schedulers under PAUSE, the PAUSE share of line time, counter report bytes, capture
// uploads with acknowledgement pacing, latency and learning, and input that makes no sense.
#include "emulator/dut_limits.h"
#include "tests/unit/emulator/sim_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace qx::emu {
namespace {

using namespace test;
using sim::Scheduler;

uint64_t lineRate(bool speed100) {
    return speed100 ? 100'000'000 : 10'000'000;
}

struct RateCase {
    const char* name;
    bool speed100;
    size_t len;
    uint32_t gap;
    int streams;
};

class TransmitRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(TransmitRate, OneSecondOfFramesMatchesFrameTimeAndGap) {
    const RateCase& c = GetParam();
    SimRig rig;
    if (!c.speed100)
        rig.partner(1, 0x0041);
    for (int i = 1; i <= c.streams; ++i)
        rig.load({1, static_cast<uint32_t>(i), i == c.streams, c.gap, 0, i,
                  vlanData(kDa, kSa, c.len, i % 8, 2)});
    rig.send(modeFrame(true, true));
    rig.send(rxTrailerFrame(2, true));
    rig.send(command(0x8001, 1));
    rig.send(command(0x800D, 1));
    rig.send(command(0x800D, 2));
    rig.run(kSec);

    // Line rate / ((length + FCS + preamble) x 8 + gap), the gap as the template carries it: in
    // steps of 4 bit times, rounded up.
    const uint64_t expected = lineRate(c.speed100) / ((c.len + 12) * 8 + (c.gap + 3) / 4 * 4);
    const auto tx = rig.sentWithCode(0x2010);
    const auto rx = rig.sentWithCode(0x2110);
    ASSERT_EQ(tx.size(), 1u);
    ASSERT_EQ(rx.size(), 1u);
    const uint64_t total = be64At(tx[0].data(), 328);
    EXPECT_NEAR(static_cast<double>(total), static_cast<double>(expected), 1.0);
    EXPECT_EQ(be64At(tx[0].data(), 336), total * (c.len + 4));
    uint64_t received = 0;
    for (int i = 0; i < c.streams; ++i) {
        const uint64_t sent = be64At(tx[0].data(), 904 + 16 * static_cast<size_t>(i));
        EXPECT_GE(sent, total / static_cast<uint64_t>(c.streams)) << "stream " << i + 1;
        EXPECT_LE(sent, total / static_cast<uint64_t>(c.streams) + 1) << "stream " << i + 1;
        received += be64At(rx[0].data(), 392 + 32 * static_cast<size_t>(i));
    }
    // Nothing is lost without PAUSE; at most a frame or two is still inside the DUT.
    EXPECT_LE(received, total);
    EXPECT_GE(received + 2, total);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransmitRate,
    ::testing::Values(RateCase{"eight_64_byte_streams_at_100", true, 64, 96, 8},
                      RateCase{"eight_64_byte_streams_at_10", false, 64, 96, 8},
                      RateCase{"one_1518_byte_stream", true, 1518, 96, 1},
                      RateCase{"two_streams_gap_1001", true, 64, 1001, 2}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(TransmitRate, TheExampleExactly) {
    SimRig rig;
    QosTest t = demoTest(20);
    rig.program(t);
    rig.sent().clear();
    rig.run(kSec);
    const auto tx = rig.sentWithCode(0x2010);
    ASSERT_EQ(tx.size(), 1u);
    // 704 bit times a frame at 100 Mb/s: 142,045 frames in the first second, 17,755 or 17,756
    // of each stream.
    EXPECT_EQ(be64At(tx[0].data(), 328), 142045u);
    for (size_t i = 0; i < 8; ++i) {
        const uint64_t n = be64At(tx[0].data(), 904 + 16 * i);
        EXPECT_TRUE(n == 17755 || n == 17756) << "stream " << i + 1 << ": " << n;
    }
}

// Eight streams at line rate into a port of which PAUSE leaves half: per stream loss after a
// second of warm-up, measured over two seconds.
std::array<double, 8> lossUnderHalf(const sim::SimOptions& o, double* forwardedShare) {
    SimRig rig(o);
    rig.program(demoTest(10));
    rig.run(kSec);
    rig.send(command(0x800F, 1));
    rig.send(command(0x800F, 2));
    rig.run(2 * kSec);
    std::array<double, 8> loss{};
    uint64_t tx = 0, rx = 0;
    for (size_t i = 0; i < 8; ++i) {
        const auto& a = rig.counters(1).streams[i];
        const auto& b = rig.counters(2).streams[i];
        loss[i] = 1.0 - static_cast<double>(b.rxFrames) / static_cast<double>(a.txFrames);
        tx += a.txFrames;
        rx += b.rxFrames;
    }
    *forwardedShare = static_cast<double>(rx) / static_cast<double>(tx);
    return loss;
}

std::array<double, 8> lossUnderHalf(Scheduler s, double* forwardedShare) {
    sim::SimOptions o;
    o.dut.scheduler = s;
    return lossUnderHalf(o, forwardedShare);
}

TEST(DutScheduler, FifoLosesEveryStreamAlike) {
    double share = 0;
    const auto loss = lossUnderHalf(Scheduler::Fifo, &share);
    EXPECT_NEAR(share, 0.5, 0.02);
    const auto [lo, hi] = std::minmax_element(loss.begin(), loss.end());
    EXPECT_LT(*hi - *lo, 0.03) << "losses from " << *lo << " to " << *hi;
}

TEST(DutScheduler, StrictPriorityForwardsHighAndDropsLow) {
    double share = 0;
    const auto loss = lossUnderHalf(Scheduler::StrictPriority, &share);
    EXPECT_NEAR(share, 0.5, 0.02);
    for (size_t cos : {5u, 6u, 7u})
        EXPECT_LT(loss[cos], 0.01) << "CoS " << cos;
    for (size_t cos : {0u, 1u, 2u})
        EXPECT_GT(loss[cos], 0.99) << "CoS " << cos;
}

TEST(DutScheduler, WeightedRoundRobinSharesByWeight) {
    double share = 0;
    const auto loss = lossUnderHalf(Scheduler::WeightedRoundRobin, &share);
    EXPECT_NEAR(share, 0.5, 0.02);
    // Every queue stays backlogged, so each forwards in proportion to its weight (1..8).
    for (size_t cos = 1; cos < 8; ++cos) {
        const double ratio = (1.0 - loss[cos]) / (1.0 - loss[0]);
        EXPECT_NEAR(ratio, static_cast<double>(cos + 1), 0.1 * static_cast<double>(cos + 1))
            << "CoS " << cos;
    }
}

struct PauseCase {
    int rxUtil;
    bool ignorePause;
};

class PauseShare : public ::testing::TestWithParam<PauseCase> {};

// The receiving port's PAUSE stream leaves the DUT free for the share of line time the
// configuration promises (index x 5 %), and the DUT fills that share.
TEST_P(PauseShare, FreeLineTimeAsPromised) {
    const PauseCase& c = GetParam();
    sim::SimOptions o;
    o.dut.ignorePause = c.ignorePause;
    SimRig rig(o);
    QosTest t;
    t.rxUtil = c.rxUtil;
    t.streams = {{0, 2, true, 64, 96}};
    rig.program(t);
    rig.run(kSec);
    const uint64_t paused0 = rig.dut().ports[1].pausedNs;
    const uint64_t rx0 = rig.counters(2).rxFrames;
    const uint64_t window = 3 * kSec;
    rig.run(window);
    const double paused = static_cast<double>(rig.dut().ports[1].pausedNs - paused0);
    const double free = 1.0 - paused / static_cast<double>(window);
    const double used = static_cast<double>((rig.counters(2).rxFrames - rx0) * 704 * 10) /
                        static_cast<double>(window);

    const double promised = c.ignorePause ? 1.0 : c.rxUtil * 0.05;
    EXPECT_NEAR(free, promised, 0.01);
    // The DUT sends back to back while free; a frame it started before the PAUSE arrived ends.
    double frame = 0;
    if (c.rxUtil > 0 && c.rxUtil < 20 && !c.ignorePause) {
        const double cycle = 576 + 65536 + 576 + (pauseGap(c.rxUtil) + 3) / 4 * 4;
        frame = 704 / cycle;
    }
    EXPECT_GE(used, free - 0.002);
    EXPECT_LE(used, free + frame + 0.002);
}

INSTANTIATE_TEST_SUITE_P(Table, PauseShare,
                         ::testing::Values(PauseCase{0, false}, PauseCase{1, false},
                                           PauseCase{2, false}, PauseCase{5, false},
                                           PauseCase{10, false}, PauseCase{15, false},
                                           PauseCase{19, false}, PauseCase{20, false},
                                           PauseCase{10, true}),
                         [](const auto& i) {
                             return "util" + std::to_string(i.param.rxUtil * 5) +
                                    (i.param.ignorePause ? "_ignored" : "");
                         });

// Port 1 sends 3 broadcast, 2 multicast and 4 tagged unicast frames of stream 5, all of 200
// bytes; both ports report.
class CounterReport : public ::testing::Test {
protected:
    void SetUp() override {
        rig.load(
            {1, 1, false, 96, 3, 0, frameData({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kSa, 200)});
        rig.load({1, 2, false, 96, 2, 0, frameData({0x01, 0x00, 0x5E, 0, 0, 1}, kSa, 200)});
        rig.load({1, 3, true, 96, 4, 5, vlanData(kDa, kSa, 200, 5, 100)});
        rig.send(modeFrame(true, true));
        rig.send(rxTrailerFrame(2, true));
        rig.send(command(0x800D, 1));
        rig.send(command(0x800D, 2));
        rig.send(command(0x8001, 1));
        rig.run(kSec);
    }
    std::vector<uint8_t> last(uint16_t code) {
        const auto v = rig.sentWithCode(code);
        return v.empty() ? std::vector<uint8_t>{} : v.back();
    }
    SimRig rig;
};

TEST_F(CounterReport, EveryCounterAtItsOffset) {
    const auto rx = last(0x2110);
    const auto tx = last(0x2010);
    ASSERT_EQ(rx.size(), 1164u);
    ASSERT_EQ(tx.size(), 1164u);
    EXPECT_EQ(be16At(rx.data(), 12), 0xFFAC);
    const struct {
        size_t at;
        uint64_t rx, tx;
    } rows[] = {
        {16, 9, 0},
        {32, 1836, 0},
        {40, 3, 0},
        {48, 2, 0},
        {56, 4, 0},
        {64, 0, 0},
        {72, 4, 0},
        {96, 0, 0},
        {104, 0, 0},
        {112, 0, 0},
        {120, 0, 0},
        {128, 0, 0},
        {136, 0, 0},
        {144, 0, 0},
        {192, 612, 0},
        {200, 408, 0},
        {208, 816, 0},
        {328, 0, 9},
        {336, 0, 1836},
        {392 + 4 * 32, 4, 0},
        {400 + 4 * 32, 816, 0}, // stream 5 received
        {904 + 4 * 16, 0, 4},
        {912 + 4 * 16, 0, 816}, // stream 5 sent
        {392, 0, 0},
        {904, 0, 0}, // stream 1: none
    };
    for (const auto& r : rows) {
        EXPECT_EQ(be64At(rx.data(), r.at), r.rx) << "receiving port, byte " << r.at;
        EXPECT_EQ(be64At(tx.data(), r.at), r.tx) << "sending port, byte " << r.at;
    }
    // 200-byte frames cross an idle DUT: each waits one frame time at its egress (16.96 us).
    const uint64_t latency = be64At(rx.data(), 408 + 4 * 32);
    EXPECT_GE(latency, 4u * 42);
    EXPECT_LE(latency, 4u * 43);
    EXPECT_EQ(be32At(rx.data(), 1160), 2'500'000u); // one second in 0.4 us ticks
}

TEST_F(CounterReport, ClearsZeroWhatTheyNameAndStopEndsReports) {
    rig.send(command(0x800E, 2));
    rig.run(kSec);
    auto r = last(0x2110);
    EXPECT_EQ(be64At(r.data(), 16), 0u);
    EXPECT_EQ(be64At(r.data(), 208), 0u);
    EXPECT_EQ(be64At(r.data(), 392 + 4 * 32), 4u);
    rig.send(command(0x800F, 2));
    rig.run(kSec);
    r = last(0x2110);
    EXPECT_EQ(be64At(r.data(), 392 + 4 * 32), 0u);
    EXPECT_EQ(be64At(r.data(), 408 + 4 * 32), 0u);
    EXPECT_EQ(be32At(r.data(), 1160), 7'500'000u);

    rig.send(command(0x800C, 2));
    const size_t before = rig.sentWithCode(0x2110).size();
    rig.run(3 * kSec);
    EXPECT_EQ(rig.sentWithCode(0x2110).size(), before);
    EXPECT_EQ(rig.sentWithCode(0x2010).size(), 6u); // port 1 went on: seconds 1 to 6
}

TEST(CounterReports, TimeStampWrapsAt2To32Ticks) {
    SimRig rig;
    rig.send(command(0x800D, 1));
    rig.run(1718 * kSec);
    const auto r = rig.sentWithCode(0x2010);
    ASSERT_EQ(r.size(), 1718u);
    EXPECT_EQ(be32At(r[1716].data(), 1160), 4'292'500'000u);
    EXPECT_EQ(be32At(r[1717].data(), 1160), 32'704u); // 1718 x 2,500,000 - 2^32
}

TEST(CounterReports, StreamCountersCountOnlyWhileEnabled) {
    SimRig rig;
    rig.load({1, 1, true, 96, 10, 3, vlanData(kDa, kSa, 64, 1, 2)});
    rig.send(modeFrame(false, false));
    rig.send(rxTrailerFrame(2, true));
    rig.send(command(0x8001, 1));
    rig.run(kMs);
    EXPECT_EQ(rig.counters(2).rxFrames, 10u);
    EXPECT_EQ(rig.counters(1).streams[2].txFrames, 0u);
    EXPECT_EQ(rig.counters(2).streams[2].rxFrames, 0u);
    rig.send(modeFrame(true, true));
    rig.send(command(0x8001, 1));
    rig.run(kMs);
    EXPECT_EQ(rig.counters(1).streams[2].txFrames, 10u);
    EXPECT_EQ(rig.counters(2).streams[2].rxFrames, 10u);
}

TEST(Capture, UploadsInOneAndTwoPartsEachAfterAnAck) {
    sim::SimOptions o;
    o.captureQueueFrames = 2;
    SimRig rig(o);
    const auto small = frameData(kDa, kSa, 100);
    auto big = frameData(kDa, kSa, 1000);
    for (size_t i = 12; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    // Two of each (a count of one reads as "without end" on the wire): small, big, small, big.
    rig.load({1, 1, false, 96, 2, 0, small});
    rig.load({1, 2, true, 96, 2, 0, big});
    rig.send(rxConfigFrame(2, true, false));
    rig.send(command(0x801F, 2)); // as the library's start of capture sends it: nothing awaited
    rig.send(command(0x8001, 1));
    rig.run(10 * kMs);

    auto uploads = rig.sentWithCode(0x0100);
    ASSERT_EQ(uploads.size(), 1u); // the rest waits for the acknowledgement
    EXPECT_EQ(uploads[0].size(), 128u);
    EXPECT_EQ(be16At(uploads[0].data(), 12), 0xFFAC);
    EXPECT_EQ(be32At(uploads[0].data(), 20), 100u);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), uploads[0].begin() + 28));

    rig.send(command(0x801F, 2));
    uploads = rig.sentWithCode(0x0100);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].size(), 784u);
    EXPECT_EQ(be16At(uploads[1].data(), 12), 0xFFAD);
    EXPECT_EQ(be32At(uploads[1].data(), 20), 1000u);
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 756, uploads[1].begin() + 28));

    rig.send(command(0x801F, 2));
    uploads = rig.sentWithCode(0x0100);
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[2].size(), 16u + 244u);
    EXPECT_EQ(be16At(uploads[2].data(), 12), 0xFFAC);
    EXPECT_TRUE(std::equal(big.begin() + 756, big.end(), uploads[2].begin() + 16));

    for (int i = 0; i < 3; ++i)
        rig.send(command(0x801F, 2));
    uploads = rig.sentWithCode(0x0100);
    ASSERT_EQ(uploads.size(), 4u); // the second big frame found the queue (two frames) full
    EXPECT_EQ(uploads[3], uploads[0]);
    const sim::CaptureStats s = rig.stats().capture[1];
    EXPECT_EQ(s.captured, 3u);
    EXPECT_EQ(s.dropped, 1u);
    EXPECT_EQ(s.uploads, 4u);
    EXPECT_EQ(s.twoPart, 1u);
    EXPECT_EQ(s.strayAcks, 2u); // the one before any upload, and one after the last
    EXPECT_TRUE(rig.sentWithCode(0x0000).empty());
}

TEST(Capture, TurningOffDiscardsTheQueue) {
    SimRig rig;
    rig.load({1, 1, true, 96, 5, 0, frameData(kDa, kSa, 64)});
    rig.send(rxConfigFrame(2, true, false));
    rig.send(command(0x8001, 1));
    rig.run(kMs);
    rig.send(command(0x8004, 2));
    rig.send(command(0x801F, 2));
    EXPECT_EQ(rig.sentWithCode(0x0100).size(), 1u);
    EXPECT_EQ(rig.stats().capture[1].discarded, 4u);
    // On again: no acknowledgement outstanding from before.
    rig.send(rxConfigFrame(2, true, false));
    rig.send(command(0x8001, 1));
    rig.run(kMs);
    EXPECT_EQ(rig.sentWithCode(0x0100).size(), 2u);
}

struct LatencyCase {
    const char* name;
    uint32_t dutLatencyNs;
    uint64_t minTicks, maxTicks; // per frame
};

class Latency : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(Latency, FromEndOfSendingToEndOfReceiving) {
    sim::SimOptions o;
    o.dut.latencyNs = GetParam().dutLatencyNs;
    SimRig rig(o);
    rig.load({1, 1, true, 10000, 1000, 1, vlanData(kDa, kSa, 64, 0, 2)});
    rig.send(modeFrame(true, true));
    rig.send(rxTrailerFrame(2, true));
    rig.send(command(0x8001, 1));
    rig.run(kSec);
    const auto& s = rig.counters(2).streams[0];
    ASSERT_EQ(s.rxFrames, 1000u);
    EXPECT_GE(s.rxLatencyTicks, GetParam().minTicks * 1000);
    EXPECT_LE(s.rxLatencyTicks, GetParam().maxTicks * 1000);
}

INSTANTIATE_TEST_SUITE_P(Table, Latency,
                         ::testing::Values(LatencyCase{"store_and_forward", 0, 15, 16},
                                           LatencyCase{"plus_20_us_switching", 20000, 65, 66}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DutLearning, ForwardsByLearnedPortAndFiltersTowardsTheSender) {
    SimRig rig;
    rig.load({1, 1, true, 96, 10, 0, frameData({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kSa, 60)});
    rig.load({2, 1, true, 96, 10, 0, frameData({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kDa, 60)});
    rig.send(command(0x8001, 1));
    rig.send(command(0x8001, 2));
    rig.run(kMs);
    EXPECT_EQ(rig.dut().learned, 2u);
    EXPECT_EQ(rig.dut().ports[0].flooded, 10u);
    // Port 1 sends to its own address: the DUT keeps the frames on the port they came from.
    const Mac other{0x02, 0, 0, 0, 0, 9};
    rig.load({1, 1, true, 96, 7, 0, frameData(kSa, other, 60)});
    rig.load({2, 1, true, 96, 5, 0, frameData(kSa, other, 60)});
    rig.send(command(0x8001, 1));
    rig.send(command(0x8001, 2));
    rig.run(kMs);
    EXPECT_EQ(rig.dut().ports[0].filtered, 7u);
    EXPECT_EQ(rig.counters(2).rxFrames, 10u);
    EXPECT_EQ(rig.counters(1).rxFrames, 15u); // 10 learning frames, then the 5 known unicast
    EXPECT_EQ(rig.dut().ports[1].flooded, 10u);
}

TEST(ErrorInjection, CrcErrorsFollowTheSeed) {
    auto crc = [](uint64_t seed) {
        sim::SimOptions o;
        o.rxCrcErrorRate = 0.01;
        o.seed = seed;
        SimRig rig(o);
        rig.load({1, 1, true, 96, 10000, 0, frameData(kDa, kSa, 64)});
        rig.send(command(0x8001, 1));
        rig.run(kSec);
        EXPECT_EQ(rig.counters(2).crcErrors + rig.counters(2).rxFrames, 10000u);
        return rig.counters(2).crcErrors;
    };
    const uint64_t a = crc(7);
    EXPECT_GT(a, 50u);
    EXPECT_LT(a, 150u);
    EXPECT_EQ(crc(7), a);
    EXPECT_NE(crc(8), a);
}

struct BadCase {
    const char* name;
    std::vector<Template> templates;
    uint64_t sim::SimStats::*counter;
    uint64_t framesPerSecond; // what the port then sends
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, CountedAndServingGoesOn) {
    SimRig rig;
    for (const Template& t : GetParam().templates)
        rig.load(t);
    rig.send(command(0x8001, 1));
    rig.run(kSec);
    EXPECT_EQ(rig.stats().*(GetParam().counter), 1u);
    EXPECT_NEAR(static_cast<double>(rig.counters(1).txFrames),
                static_cast<double>(GetParam().framesPerSecond), 1.0);
    EXPECT_EQ(rig.send(hostFrame(0x8018)), std::vector<uint16_t>{0x4018});
}

Template tpl(uint32_t no, bool last, uint32_t gap = 96, size_t len = 64) {
    return {1, no, last, gap, 0, 0, frameData(kDa, kSa, len)};
}

std::vector<Template> longWithoutSecondFrame() {
    // A 1500-byte template whose second data frame never came, then a good one marked last.
    Template t = tpl(1, false, 96, 1500);
    t.withoutSecondFrame = true;
    return {t, tpl(2, true)};
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(
        BadCase{"gap_of_zero", {tpl(1, true, 0)}, &sim::SimStats::shortGaps, 142045},
        BadCase{"slot_never_loaded",
                {tpl(1, false), tpl(3, true)},
                &sim::SimStats::missingTemplates,
                142045},
        BadCase{"start_before_anything_loaded", {}, &sim::SimStats::startsWithoutTemplates, 0},
        BadCase{"no_template_marked_last",
                {tpl(1, false), tpl(2, false)},
                &sim::SimStats::noLastTemplate,
                142045},
        BadCase{"long_template_missing_its_second_frame", longWithoutSecondFrame(),
                &sim::SimStats::incompleteTemplates, 142045}),
    [](const auto& i) { return std::string(i.param.name); });

// The limits a benchmark measures: what the DUT forwards of a burst sent at a given gap is the
// known answer of emulator/dut_limits.h, to the frame.
struct LimitCase {
    const char* name;
    bool speed100;
    uint32_t frameBytes; // with FCS
    DutCapacity capacity;
    uint32_t bufferFrames;
    uint32_t delayNs;
    uint32_t gapBits;     // after each frame; 96 is line rate
    int64_t burstFromB2b; // burst = back-to-back answer + this, when the answer is a number
    uint64_t burst;       // otherwise
};

constexpr DutCapacity pct(uint32_t p) {
    return {DutCapacity::Unit::PercentOfLine, p * kPercentScale};
}
constexpr DutCapacity fps(uint32_t n) {
    return {DutCapacity::Unit::FramesPerSecond, n};
}

// A burst of `frames` on port 1 with a test trailer, the links both at 100 or both at 10 Mb/s.
SimRig& burst(SimRig& rig, bool speed100, uint32_t frameBytes, uint32_t gap, uint64_t frames) {
    if (!speed100) {
        rig.partner(1, 0x0041);
        rig.partner(2, 0x0041);
    }
    rig.load({1, 1, true, gap, static_cast<uint32_t>(frames), 1,
              vlanData(kDa, kSa, frameBytes - 4, 0, 2)});
    rig.send(modeFrame(true, true));
    rig.send(rxTrailerFrame(2, true));
    rig.send(command(0x8001, 1));
    return rig;
}

class DutLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(DutLimits, ForwardsTheKnownAnswer) {
    const LimitCase& c = GetParam();
    const uint32_t mbps = c.speed100 ? 100 : 10;
    const auto b2b = answers::backToBack(c.capacity, c.bufferFrames, mbps, c.frameBytes);
    uint64_t frames = c.burst;
    if (c.burst == 0) {
        ASSERT_TRUE(b2b.has_value());
        frames = static_cast<uint64_t>(static_cast<int64_t>(*b2b) + c.burstFromB2b);
    }
    sim::SimOptions o;
    o.dut.capacity = c.capacity;
    o.dut.bufferFrames = c.bufferFrames;
    o.dut.latencyNs = c.delayNs;
    SimRig rig(o);
    const uint64_t slotNs = uint64_t{(c.frameBytes + 8) * 8 + c.gapBits} * bitNsOf(mbps);
    // Long enough for the last frame to leave at the capacity.
    const ForwardTime t = forwardTime(c.capacity, lineSlotNs(c.frameBytes, bitNsOf(mbps)));
    const uint64_t perFrame = std::max(slotNs, t.num / t.den + 1);
    burst(rig, c.speed100, c.frameBytes, c.gapBits, frames).run(frames * perFrame + 100 * kMs);

    const uint64_t expected =
        answers::framesForwarded(c.capacity, c.bufferFrames, mbps, c.frameBytes, slotNs, frames);
    EXPECT_EQ(rig.counters(1).streams[0].txFrames, frames);
    EXPECT_EQ(rig.counters(2).streams[0].rxFrames, expected);
    EXPECT_EQ(rig.dut().ports[0].capacityDrops, frames - expected);
    if (c.gapBits == 96 && b2b) {
        EXPECT_EQ(expected == frames, frames <= *b2b); // the answers agree with each other
    }
    // Over a long overload the share lost is (offered - capacity) / offered, less what the
    // buffer held.
    const double offered = static_cast<double>(kSec) / static_cast<double>(slotNs);
    const double rate = answers::throughputFps(c.capacity, mbps, c.frameBytes);
    if (frames > 100'000) {
        EXPECT_NEAR(1.0 - static_cast<double>(expected) / static_cast<double>(frames),
                    answers::lossRate(offered, rate),
                    static_cast<double>(c.bufferFrames + 1) / static_cast<double>(frames));
    }
    // Well clear of the boundary, a trial of that length is loss-free where the short-trial
    // answer says.
    if (std::string(c.name).rfind("short_trial", 0) == 0) {
        const double trial = static_cast<double>(frames * slotNs) / static_cast<double>(kSec);
        EXPECT_EQ(expected == frames, offered <= answers::lossFreeFps(c.capacity, c.bufferFrames,
                                                                      mbps, c.frameBytes, trial));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DutLimits,
    ::testing::Values(
        // Back-to-back: the answer passes whole, one frame more loses.
        LimitCase{"b2b_80pct_200_frames_64", true, 64, pct(80), 200, 0, 96, 0, 0},
        LimitCase{"b2b_one_more_loses", true, 64, pct(80), 200, 0, 96, 1, 0},
        LimitCase{"b2b_1518_at_10_with_delay", false, 1518, pct(80), 200, 50'000, 96, 0, 0},
        LimitCase{"b2b_1518_at_10_one_more", false, 1518, pct(80), 200, 50'000, 96, 1, 0},
        LimitCase{"b2b_tagged_68_in_fps", true, 68, fps(100'000), 50, 0, 96, 0, 0},
        LimitCase{"b2b_in_fps_one_more", true, 68, fps(100'000), 50, 0, 96, 1, 0},
        LimitCase{"b2b_buffer_of_one", true, 512, pct(50), 1, 0, 96, 1, 0},
        // Offered at the capacity exactly (840 bit times a 64-byte frame is 80 %), and below.
        LimitCase{"at_capacity_nothing_lost", true, 64, pct(80), 200, 0, 264, 0, 200'000},
        LimitCase{"below_capacity_nothing_lost", false, 256, pct(80), 1, 50'000, 800, 0, 2'000},
        // Above it: the loss rate, over 1.3 s and 1.5 s of traffic.
        LimitCase{"line_rate_into_80pct", true, 64, pct(80), 200, 50'000, 96, 0, 200'000},
        LimitCase{"77640fps_into_70000fps", true, 128, fps(70'000), 200, 0, 200, 0, 110'000},
        // Without a capacity nothing limits a burst at line rate, however long.
        LimitCase{"no_capacity_any_burst", true, 64, {}, 200, 0, 96, 0, 150'000},
        // Half a second at 1518 bytes: C + B / t is 6,902 frames/s (84.9 %); 6,850 and 6,950.
        LimitCase{"short_trial_below_c_plus_b_over_t", true, 1518, pct(80), 200, 0, 2392, 0, 3425},
        LimitCase{"short_trial_above_c_plus_b_over_t", true, 1518, pct(80), 200, 0, 2180, 0, 3475}),
    [](const auto& i) { return std::string(i.param.name); });

// The capacity is the pipeline's, ahead of the egress queues: with 80 % of line and PAUSE leaving
// half of it, the egress still fills the half (it would be 40 % were the capacity the egress's).
TEST(DutLimits, CapacityAheadOfPause) {
    sim::SimOptions o;
    o.dut.capacity = pct(80);
    o.dut.bufferFrames = 200;
    double share = 0;
    lossUnderHalf(o, &share);
    EXPECT_NEAR(share, 0.5, 0.02);
}

struct LimitLatencyCase {
    const char* name;
    bool speed100;
    uint32_t frameBytes;
};

class DutLimitLatency : public ::testing::TestWithParam<LimitLatencyCase> {};

// Below the capacity the tester measures the delay plus one frame time, within its 0.4 us tick.
TEST_P(DutLimitLatency, DelayPlusOneFrameTime) {
    const LimitLatencyCase& c = GetParam();
    sim::SimOptions o;
    o.dut.capacity = pct(80);
    o.dut.bufferFrames = 200;
    o.dut.latencyNs = 50'000;
    SimRig rig(o);
    const uint32_t mbps = c.speed100 ? 100 : 10;
    // Every other line-rate slot: half the line rate.
    const uint32_t gap = (c.frameBytes + 20) * 8 + 96;
    constexpr uint64_t kFrames = 200;
    burst(rig, c.speed100, c.frameBytes, gap, kFrames).run(kSec);
    const auto& s = rig.counters(2).streams[0];
    ASSERT_EQ(s.rxFrames, kFrames);
    const double ticks = static_cast<double>(answers::latencyNs(50'000, mbps, c.frameBytes)) /
                         static_cast<double>(sim::kTickNs);
    EXPECT_NEAR(static_cast<double>(s.rxLatencyTicks) / static_cast<double>(kFrames), ticks, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, DutLimitLatency,
                         ::testing::Values(LimitLatencyCase{"64_at_100", true, 64},
                                           LimitLatencyCase{"1518_at_100", true, 1518},
                                           LimitLatencyCase{"64_at_10", false, 64},
                                           LimitLatencyCase{"1518_at_10", false, 1518}),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
} // namespace qx::emu
