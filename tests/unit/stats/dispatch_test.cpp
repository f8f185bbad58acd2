// Report dispatch: which frames are taken, media and board status handling, routing of counter
// reports, and the callback entry.
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/media/media_look.h"
#include "core/stats/report_dispatcher.h"
#include "report_frames.h"

namespace qx::stats {
namespace {

using testing::CounterReport;
using testing::FixedClock;
using testing::FrameBytes;

// Records, in call order, each port the dispatcher reports a media change for.
class RecordingObserver final : public ReportObserver {
public:
    void portMediaReported(int port) override { ports.push_back(port); }
    std::vector<int> ports;
};

// A status frame of type 0xFFAC carrying the given code and a 16-bit media value at byte 16. 18
// bytes is the shortest length that holds it, and 17 is ignored.
std::vector<uint8_t> mediaReport(uint16_t code, uint16_t media, size_t length = 18) {
    return FrameBytes(length, 0xFFAC, code).be16(16, media).bytes();
}

// A code 0x6080 reply with the 16-bit debug version at byte 20 and the major and minor version
// bytes at 22 and 23. 24 bytes is the shortest accepted, and 23 is ignored.
std::vector<uint8_t> boardStatus(uint16_t debug, uint8_t major, uint8_t minor, size_t length = 60) {
    return FrameBytes(length, 0xFFAC, 0x6080).be16(20, debug).u8(22, major).u8(23, minor).bytes();
}

// Members are declared before dispatcher, so all of them are constructed before it is given them.
class Dispatch : public ::testing::Test {
protected:
    void feed(const std::vector<uint8_t>& f) { dispatcher.handleFrame(f.data(), f.size()); }

    DeviceState device;
    PortStatStore stats;
    SharedDecoderInputs inputs;
    DebugLogQueue log;
    FixedClock clock;
    RecordingObserver observer;
    ReportDispatcher dispatcher{device, stats, inputs, log, clock, &observer};
};

// Frames of another type, codes the dispatcher does not handle, and reports one byte too short
// must change no observable state. The last call passes a null pointer with a non-zero length,
// which must simply return.
TEST_F(Dispatch, IgnoredFramesChangeNothing) {
    CounterReport rep;
    rep.RxPkt = 5;
    rep.TimeStamp = 2500000;
    std::vector<uint8_t> foreignCounter = rep.frame(1);
    // Bytes 12 and 13 are the Ethernet type field. An IPv4 frame carrying a counter report's
    // payload must be ignored, so the type is checked, not only the code.
    foreignCounter[12] = 0x08; // an IPv4 frame that happens to carry the same bytes
    foreignCounter[13] = 0x00;
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
    } cases[] = {
        {"first_part_ethertype", FrameBytes(18, 0xFFAD, 0x0400).be16(16, 5).bytes()},
        {"ipv4", FrameBytes(60, 0x0800, 0x4500).bytes()},
        {"ipv4_counter_bytes", foreignCounter},
        {"port_report_a", FrameBytes(60, 0xFFAC, 0x2001).bytes()},
        {"port_report_b", FrameBytes(60, 0xFFAC, 0x2101).bytes()},
        {"phy_read_reply", FrameBytes(60, 0xFFAC, 0x6024).be16(16, 5).bytes()},
        {"media_report_17_bytes", mediaReport(0x0400, 5, 17)},
        {"board_status_23_bytes", boardStatus(42, 1, 2, 23)},
        {"counter_report_1163_bytes", rep.frame(1, 1163)},
        {"header_only_15_bytes", FrameBytes(15, 0xFFAC, 0x0400).bytes()},
        {"ethertype_only", FrameBytes(14, 0xFFAC, 0).bytes()},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        feed(c.frame);
        EXPECT_EQ(device.mediaType(1), 0u) << c.name;
        EXPECT_TRUE(device.hwVersion().empty()) << c.name;
        EXPECT_EQ(stats.snapshot(1).LastReportTime, 0u) << c.name;
        EXPECT_EQ(log.pending(), 0u) << c.name;
        EXPECT_TRUE(observer.ports.empty()) << c.name;
    }
    dispatcher.handleFrame(nullptr, 18);
}

// Code 0x0410 sets port 2's media and 0x0400 sets port 1's. 0xFFFF is stored as 65535, and the
// observer is told once per report, in order, whatever the frame's length beyond the minimum.
TEST_F(Dispatch, MediaReportStoresTheCodeOfItsPort) {
    feed(mediaReport(0x0410, 5));
    EXPECT_EQ(device.mediaType(2), 5u);
    EXPECT_EQ(device.mediaType(1), 0u);
    feed(mediaReport(0x0400, 255));
    feed(mediaReport(0x0410, 0xFFFF, 60)); // unsigned, zero-extended
    EXPECT_EQ(device.mediaType(1), 255u);
    EXPECT_EQ(device.mediaType(2), 65535u);
    EXPECT_EQ(observer.ports, (std::vector<int>{2, 1, 2}));
}

// Codes 0 to 7 fall in pairs four apart with the same text and colour, and each code from 8 shown
// here reads as link down.
TEST(MediaLook, TextAndColourByCode) {
    struct {
        uint32_t code;
        const char* text;
        uint8_t r, g, b;
    } cases[] = {
        {0, "10 HALF", 255, 128, 0},       {4, "10 HALF", 255, 128, 0},
        {1, "10 FULL", 255, 128, 0},       {5, "10 FULL", 255, 128, 0},
        {2, "100 HALF", 0, 255, 0},        {6, "100 HALF", 0, 255, 0},
        {3, "100 FULL", 0, 255, 0},        {7, "100 FULL", 0, 255, 0},
        {8, "Link Down", 192, 192, 192},   {254, "Link Down", 192, 192, 192},
        {255, "Link Down", 192, 192, 192}, {65535, "Link Down", 192, 192, 192},
    };
    for (const auto& c : cases) {
        const MediaLook l = MediaLookFor(c.code);
        EXPECT_STREQ(l.Text, c.text) << c.code;
        EXPECT_EQ(l.Red, c.r) << c.code;
        EXPECT_EQ(l.Green, c.g) << c.code;
        EXPECT_EQ(l.Blue, c.b) << c.code;
    }
}

// Each reply replaces both texts. Major and minor become decimal numbers joined by a dot, and the
// debug version becomes an unsigned decimal, so 0xFFFF reads 65535.
TEST_F(Dispatch, BoardStatusReplySetsBothVersionTexts) {
    struct {
        uint16_t debug;
        uint8_t major, minor;
        const char* hw;
        const char* hwDebug;
    } cases[] = {
        {0x002A, 1, 2, "1.2", "42"},
        {0xFFFF, 255, 0, "255.0", "65535"},
        {0, 10, 20, "10.20", "0"},
    };
    for (const auto& c : cases) {
        feed(boardStatus(c.debug, c.major, c.minor));
        const BoardVersions v = device.versions();
        EXPECT_EQ(v.HWVersion, c.hw);
        EXPECT_EQ(v.HWDebugVersion, c.hwDebug);
    }
    feed(boardStatus(1, 3, 4, 24)); // the shortest reply that holds both fields
    EXPECT_EQ(device.hwVersion(), "3.4");
    EXPECT_EQ(device.hwDebugVersion(), "1");
}

TEST_F(Dispatch, CounterReportsReachTheirPortsRecordWithTheStoredInputs) {
    // Port 1 transmits and port 2 receives. The media report gives port 2 the 10 Mb/s limits,
    // while port 1 keeps code 0 and the 100 Mb/s limits.
    inputs.setPorts(1, 2);
    inputs.setStreamPktRates({148810, 148810, 148810, 148810, 148810, 148810, 148810, 148810});
    feed(mediaReport(0x0410, 5)); // port B at 10 Mb/s
    CounterReport rep;
    rep.RxPkt = 20000;
    rep.TxStreamPkt[0] = 20000;
    rep.RxStreamPkt[0] = 20000;
    rep.TimeStamp = 2500000;

    feed(rep.frame(1));
    PortStat a = stats.snapshot(1);
    EXPECT_EQ(a.RxPktRate, 20000u);
    EXPECT_EQ(a.TxStreamPktRate[0], 20000u);
    // Port 1 is only the transmit port, so its receive stream fields stay 0, and port 2's record
    // is untouched.
    EXPECT_EQ(a.RxStreamPkt[0], 0u);
    EXPECT_EQ(stats.snapshot(2).LastReportTime, 0u);
    // The log window starts with its log on: the transmit lines and then the block.
    std::vector<std::string> lines = log.drain();
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "Port ID: 1, Stream 1, TxPktRate: 20000");
    EXPECT_EQ(lines[8], "==============================");

    inputs.setDebugLogOn(false);
    feed(rep.frame(2));
    PortStat b = stats.snapshot(2);
    // 20000 frames in one second exceed the 10 Mb/s limit of 14881.
    EXPECT_EQ(b.RxPktRate, 14881u);
    EXPECT_EQ(b.RxStreamPktRate[0], 20000u); // streams are bounded by their nominal rate
    EXPECT_EQ(b.TxStreamPkt[0], 0u);
    // Port 2 has no transmit lines and the log is now off, so nothing is queued.
    EXPECT_EQ(log.pending(), 0u);
}

// RxPktCallback reaches only the dispatcher installed at the time of the call; with none
// installed, the frame is dropped.
TEST_F(Dispatch, CallbackForwardsOnlyToAnInstalledDispatcher) {
    const std::vector<uint8_t> f = mediaReport(0x0400, 3);
    const auto length = static_cast<uint32_t>(f.size());
    RxPktCallback(f.data(), length, 1, 2);
    EXPECT_EQ(device.mediaType(1), 0u);
    installReportDispatcher(&dispatcher);
    RxPktCallback(f.data(), length, 1, 2);
    EXPECT_EQ(device.mediaType(1), 3u);
    // Uninstalling also keeps the global callback from reaching this fixture's dispatcher after
    // the test destroys it.
    installReportDispatcher(nullptr);
    const std::vector<uint8_t> g = mediaReport(0x0400, 7);
    RxPktCallback(g.data(), length, 1, 2);
    EXPECT_EQ(device.mediaType(1), 3u);
}

// A pending signal is raised when lines arrive and none is pending. Further appends, and an empty
// one, raise no more until a drain takes the lines; after that, the next append signals again.
TEST(DebugLogQueue, KeepsOrderAndSignalsOncePerBatchOfWork) {
    DebugLogQueue q;
    int signals = 0;
    q.setOnPending([&] { ++signals; });
    std::vector<std::string> a = {"1", "2"}, b = {"3"}, none;
    q.appendLines(a);
    q.appendLines(b);
    q.appendLines(none);
    EXPECT_EQ(signals, 1); // one pending drain serves both
    EXPECT_EQ(q.drain(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(q.drain().empty());
    q.appendLines(b);
    EXPECT_EQ(signals, 2);
}

// With capacity 4, six lines drop the two oldest. Six more lines into the emptied queue keep the
// newest four and drop two more, for a total of 4.
TEST(DebugLogQueue, FullQueueDropsTheOldestAndCountsThem) {
    DebugLogQueue q(4);
    std::vector<std::string> first = {"1", "2", "3"}, second = {"4", "5", "6"};
    q.appendLines(first);
    q.appendLines(second);
    EXPECT_EQ(q.pending(), 4u);
    EXPECT_EQ(q.droppedLines(), 2u);
    EXPECT_EQ(q.drain(), (std::vector<std::string>{"3", "4", "5", "6"}));

    // A batch larger than the queue keeps its newest lines; the count goes on.
    std::vector<std::string> big = {"a", "b", "c", "d", "e", "f"};
    q.appendLines(big);
    EXPECT_EQ(q.drain(), (std::vector<std::string>{"c", "d", "e", "f"}));
    EXPECT_EQ(q.droppedLines(), 4u);
}

// A clock that, the first time the decoder asks it for the date, zeroes the record from another
// thread and notes whether that could happen while the decode was still running.
class ZeroingClock final : public HostClock {
public:
    explicit ZeroingClock(PortStatStore& store) : store_(store) {}
    // A fixed calendar time; only the date text triggers the zeroing.
    uint32_t calendarSeconds() const override { return 1700000000u; }
    // The first call starts zeroing port 1 on another thread and waits for it. If the store held
    // port 1's record lock at this point, modify would wait for that lock and the timed wait would
    // run out.
    std::string localDateTimeText() const override {
        if (!zeroing_.valid()) {
            zeroing_ = std::async(std::launch::async, [this] {
                store_.modify(1, [](PortStat& r) { r.SampleCount = 0; });
                store_.zero(1);
            });
            // Generous: a zeroing that waits for the decode's end cannot finish inside it.
            zeroedDuringDecode_ =
                zeroing_.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        }
        return "12/12/2026 13:28:23";
    }
    bool zeroedDuringDecode() const { return zeroedDuringDecode_; }

private:
    PortStatStore& store_;
    // The future returned by std::async waits for its task when destroyed, so it is kept as a
    // member. It is mutable because the const override sets it.
    mutable std::future<void> zeroing_;
    mutable bool zeroedDuringDecode_ = false;
};

// The first report sets port 1's base. The second decode, with the log on, asks the zeroing clock
// for the date, and the zeroing done at that moment must take effect before the second report is
// stored.
TEST(PortStatStore, ReportIsDecodedOutsideTheLockAndAZeroingDuringItComesFirst) {
    PortStatStore store;
    ZeroingClock clock(store);
    CounterReport rep;
    rep.RxPkt = 100;
    rep.TimeStamp = 2500000;
    const std::vector<uint8_t> first = rep.frame(1);
    rep.RxPkt = 148910;
    rep.TimeStamp = 5000000;
    const std::vector<uint8_t> second = rep.frame(1);

    DecoderInputs in;
    in.MediaType = 7;
    FixedClock plain;
    std::vector<std::string> lines;
    ASSERT_TRUE(store.decode(1, first.data(), first.size(), in, plain, lines));
    store.modify(1, [](PortStat& r) { r.SampleCount = 5; });

    in.DebugLogOn = true;
    lines.clear();
    ASSERT_TRUE(store.decode(1, second.data(), second.size(), in, clock, lines));
    EXPECT_TRUE(clock.zeroedDuringDecode()) << "the record lock was held while decoding";
    // The report lands on the zeroed record: 148910 frames over 2 s from time stamp 0.
    const PortStat r = store.snapshot(1);
    EXPECT_EQ(r.RxPktRate, 74455u);
    EXPECT_EQ(r.RxPkt, 148910u);
    EXPECT_EQ(r.SampleCount, 0u);
    EXPECT_EQ(lines.size(), 12u) << "one debug block, from the decode that took effect";
}

// Changes made through modify on port 2 show in its snapshot, and zero clears all of them. Ports 0
// and 3 are not stored, and their snapshots read zeros.
TEST(PortStatStore, ZeroesAndIgnoresOtherPorts) {
    PortStatStore store;
    store.modify(2, [](PortStat& r) {
        r.SampleCount = 3;
        // A sample slot far from the start, to show that zero clears the sample arrays too.
        r.SampleTime[3799] = 9;
        r.RxPkt = 4;
    });
    store.modify(0, [](PortStat& r) { r.RxPkt = 1; });
    EXPECT_EQ(store.snapshot(2).SampleTime[3799], 9u);
    EXPECT_EQ(store.snapshot(0).RxPkt, 0u);
    EXPECT_EQ(store.snapshot(3).RxPkt, 0u);
    store.zero(2);
    const PortStat z = store.snapshot(2);
    EXPECT_EQ(z.SampleCount, 0u);
    EXPECT_EQ(z.SampleTime[3799], 0u);
    EXPECT_EQ(z.RxPkt, 0u);
}

} // namespace
} // namespace qx::stats
