// One thread dispatches reports at full speed while another reads snapshots, zeroes records,
// writes the test panel's fields, changes inputs and drains the debug log. Every snapshot must
// come from one whole report; run under ThreadSanitizer it also proves the sharing race-free.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/stats/report_dispatcher.h"
#include "report_frames.h"

namespace qx::stats {
namespace {

using testing::CounterReport;
using testing::FixedClock;
using testing::FrameBytes;

// Stress-tests the stats path from frames to shared records. A receive thread feeds counter,
// message and board frames through RxPktCallback into the installed ReportDispatcher, which
// updates PortStatStore, DeviceState and DebugLogQueue. At the same time the main thread
// snapshots, zeroes and modifies records, changes SharedDecoderInputs and drains the log.
// uniformReport fills every counter of report k with k and stamps it k × kStampStep, so tornFields
// can detect a snapshot that mixes two reports. The dispatcher is installed before the thread
// starts and is removed only after the thread is joined.
constexpr uint32_t kStampStep = 1000;

// Every counter of report k holds k, so a snapshot mixing two reports shows two values.
std::vector<uint8_t> uniformReport(uint64_t k, int port) {
    CounterReport r;
    r.RxPkt = r.RxByte = r.TxPkt = r.TxByte = k;
    r.Broadcast = r.Multicast = r.Unicast = r.Pause = r.Vlan = k;
    r.TcpChecksumError = r.IpChecksumError = r.AlignmentError = r.DribbleError = k;
    r.CrcError = r.ExtraCounter1 = r.ExtraCounter2 = k;
    r.BroadcastBytes = r.MulticastBytes = r.UnicastBytes = k;
    for (int i = 0; i < 8; ++i) {
        r.RxStreamPkt[i] = r.RxStreamByte[i] = r.RxStreamLatencySum[i] = k;
        r.TxStreamPkt[i] = r.TxStreamByte[i] = k;
    }
    r.TimeStamp = static_cast<uint32_t>(k * kStampStep);
    return r.frame(port);
}

// Empty when the record is one whole report (or zero), else what is torn.
std::string tornFields(const PortStat& s, int port) {
    // RxPkt is the reference value. A zeroed record has k = 0 and all fields 0, so it passes as
    // whole too.
    const uint64_t k = s.RxPkt;
    const uint64_t last[] = {
        s.RxByte,         s.TxPkt,          s.TxByte,      s.Broadcast,        s.Multicast,
        s.Unicast,        s.Pause,          s.Vlan,        s.TcpChecksumError, s.IpChecksumError,
        s.AlignmentError, s.DribbleError,   s.CrcError,    s.ExtraCounter1,    s.ExtraCounter2,
        s.BroadcastBytes, s.MulticastBytes, s.UnicastBytes};
    std::string torn;
    for (uint64_t v : last)
        if (v != k)
            torn += "counter ";
    for (int i = 0; i < 8; ++i) {
        // Port 1 transmits and port 2 receives in this test; the other stream fields stay 0.
        if (s.TxStreamPkt[i] != (port == 1 ? k : 0) || s.TxStreamByte[i] != (port == 1 ? k : 0))
            torn += "tx-stream ";
        if (s.RxStreamPkt[i] != (port == 2 ? k : 0) || s.RxStreamByte[i] != (port == 2 ? k : 0))
            torn += "rx-stream ";
    }
    // The stamp must be k × 1000, for example 400000 for report 400.
    if (s.LastTimeStamp != static_cast<uint32_t>(k * kStampStep))
        torn += "stamp ";
    if ((s.LastReportTime == 0) != (k == 0))
        torn += "report-time ";
    return torn;
}

TEST(StatsConcurrency, SnapshotsAreWholeWhileReportsAreDecodedAndRecordsZeroed) {
    DeviceState device;
    PortStatStore stats;
    SharedDecoderInputs inputs;
    DebugLogQueue log;
    FixedClock clock;
    ReportDispatcher dispatcher(device, stats, inputs, log, clock);
    inputs.setPorts(1, 2);
    installReportDispatcher(&dispatcher);

    constexpr uint64_t kReports = 400;
    constexpr int kRounds = 25;
    std::vector<std::vector<uint8_t>> frames[2];
    for (uint64_t k = 1; k <= kReports; ++k)
        for (int port = 1; port <= 2; ++port)
            frames[port - 1].push_back(uniformReport(k, port));

    std::atomic<bool> done{false};
    std::thread receive([&] {
        for (int round = 0; round < kRounds; ++round) {
            for (uint64_t k = 1; k <= kReports; ++k) {
                for (const auto& f : {frames[0][k - 1], frames[1][k - 1]})
                    RxPktCallback(f.data(), static_cast<uint32_t>(f.size()), 0, 0);
                // Between counter reports, two other kinds of frame are sent, with values that
                // vary with k. The main loop checks that a version it reads never mixes two of
                // these frames and that the media type stays below 8.
                const auto m = FrameBytes(18, 0xFFAC, k % 2 ? 0x0400 : 0x0410)
                                   .be16(16, static_cast<uint16_t>(k % 8))
                                   .bytes();
                RxPktCallback(m.data(), static_cast<uint32_t>(m.size()), 0, 0);
                const auto b = FrameBytes(60, 0xFFAC, 0x6080)
                                   .be16(20, static_cast<uint16_t>(k))
                                   .u8(22, static_cast<uint8_t>(k))
                                   .u8(23, static_cast<uint8_t>(k))
                                   .bytes();
                RxPktCallback(b.data(), static_cast<uint32_t>(b.size()), 0, 0);
            }
        }
        done.store(true);
    });

    long snapshots = 0, torn = 0, zeroes = 0;
    // Transmit lines must cycle through the digits 1 to 8. nextStream wraps from 8 to 1, so after
    // the final drain it must be back at 1.
    int nextStream = 1; // transmit lines come as streams 1..8 of one report, in order
    bool linesInOrder = true;
    PortStat snap;
    for (long it = 0; !done.load(); ++it) {
        for (int port = 1; port <= 2; ++port) {
            stats.snapshot(port, snap);
            ++snapshots;
            const std::string t = tornFields(snap, port);
            if (!t.empty() && torn++ == 0)
                ADD_FAILURE() << "port " << port << " torn: " << t;
        }
        if (it % 7 == 0) {
            // Ports 1 and 2 take turns being zeroed every seventh iteration, racing with the
            // decoding of their reports.
            stats.zero(1 + static_cast<int>(it % 2));
            ++zeroes;
        }
        // Writes a port 2 sample slot through modify, with the index wrapping at 3800, so the main
        // thread writes the same record the dispatcher updates.
        stats.modify(2, [](PortStat& r) { r.SampleTime[r.SampleCount++ % 3800] = 1; });
        inputs.setDebugLogOn(it % 3 == 0);
        inputs.setStreamPktRates({static_cast<int32_t>(it), 1, 2, 3, 4, 5, 6, 7});
        for (const std::string& line : log.drain()) {
            const auto pos = line.find(", Stream ");
            if (pos == std::string::npos)
                continue;
            linesInOrder = linesInOrder && line[pos + 9] == static_cast<char>('0' + nextStream);
            nextStream = nextStream % 8 + 1;
        }
        const BoardVersions v = device.versions();
        if (!v.HWVersion.empty()) {
            const unsigned n = static_cast<unsigned>(std::stoul(v.HWDebugVersion)) % 256;
            EXPECT_EQ(v.HWVersion, std::to_string(n) + "." + std::to_string(n));
        }
        EXPECT_LT(device.mediaType(1 + static_cast<int>(it % 2)), 8u);
    }
    receive.join();
    installReportDispatcher(nullptr);

    for (const std::string& line : log.drain()) {
        const auto pos = line.find(", Stream ");
        if (pos == std::string::npos)
            continue;
        linesInOrder = linesInOrder && line[pos + 9] == static_cast<char>('0' + nextStream);
        nextStream = nextStream % 8 + 1;
    }
    // Only the first torn snapshot is reported in detail; torn counts all of them.
    EXPECT_EQ(torn, 0);
    EXPECT_TRUE(linesInOrder);
    EXPECT_EQ(nextStream, 1);
    // Port 1's final record must be whole, whether or not a late zeroing reached it after its last
    // report.
    EXPECT_EQ(tornFields(stats.snapshot(1), 1), "");
    std::printf("%ld snapshots, %ld zeroings during %llu reports\n", snapshots, zeroes,
                static_cast<unsigned long long>(2 * kReports * kRounds));
}

} // namespace
} // namespace qx::stats
