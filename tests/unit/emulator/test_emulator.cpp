// The Emulator object on a wire-less frame pipe: its thread answers, its observation interface,
// the fault options, injection, the pcap record and the command line.
#include "emulator/command_line.h"
#include "emulator/emulator.h"
#include "tests/unit/emulator/host_frames.h"

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qx::emu {
namespace {

using namespace std::chrono_literals;
using test::be16At;
using test::hostFrame;
using test::put;

// Generous: only a broken emulator ever waits this long.
constexpr int kTimeoutMs = 5000;

// Runs an Emulator on one end of a frame pipe and plays the host on the other end through fd_.
class Host {
public:
    // start's outcome is kept rather than asserted, so each test checks started() itself.
    explicit Host(Options o = {}) {
        int fd = -1;
        auto io = makePipeIo(&fd);
        fd_ = fd;
        emu_ = std::make_unique<Emulator>(std::move(o), std::move(io));
        std::string err;
        started_ = emu_->start(&err);
    }
    // The emulator is stopped before the host end is closed. Host owns fd_ and closes it.
    ~Host() {
        emu_->stop();
        ::close(fd_);
    }
    Emulator& emu() { return *emu_; }
    bool started() const { return started_; }

    void send(const std::vector<uint8_t>& f) {
        // An ASSERT inside a helper only returns from the helper, so a short send fails the test
        // without stopping the caller.
        ASSERT_EQ(::send(fd_, f.data(), f.size(), 0), static_cast<ssize_t>(f.size()));
    }
    // Next frame from the emulator; empty after timeoutMs.
    std::vector<uint8_t> next(int timeoutMs = kTimeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        // A timeout or a poll error both give an empty frame.
        if (::poll(&p, 1, timeoutMs) <= 0)
            return {};
        std::vector<uint8_t> buf(4096);
        // Each recv is taken as one whole frame, and 4096 bytes holds any frame these tests
        // expect.
        const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
        // A failed or empty read also yields an empty frame, indistinguishable from a timeout.
        buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return buf;
    }
    uint16_t nextCode(int timeoutMs = kTimeoutMs) {
        const auto f = next(timeoutMs);
        // The command code is the big-endian word at bytes 14-15. Timeouts and frames shorter than
        // 16 bytes give 0, which no expected code uses.
        return f.size() >= 16 ? be16At(f.data(), 14) : 0;
    }
    // Sends a marker command and collects every frame up to its answer: everything the
    // emulator sent before it is then in the list (the pipe keeps order).
    std::vector<uint16_t> codesUntilMarker() {
        send(hostFrame(0x8180)); // board status of port 2: answered with 0x6180
        std::vector<uint16_t> codes;
        // Stops at the marker's answer, or at a timeout (code 0) with whatever arrived before it.
        for (uint16_t c; (c = nextCode()) != 0x6180;) {
            if (c == 0)
                return codes;
            codes.push_back(c);
        }
        return codes;
    }

private:
    int fd_ = -1;
    std::unique_ptr<Emulator> emu_;
    bool started_ = false;
};

// In these tests each answer keeps the command's low twelve bits with 0x4 or 0x6 as the top
// nibble, such as 0x8018 answered with 0x4018.
TEST(EmulatorThread, AnswersAndLogsWhatTheHostSent) {
    Host h;
    ASSERT_TRUE(h.started());
    auto mode = hostFrame(0x8018);
    put(mode, 16, {0x83, 0x10});
    h.send(mode);
    EXPECT_EQ(h.nextCode(), 0x4018);
    auto foreign = hostFrame(0x8018);
    // Bytes 12-13 get a different EtherType, 0x86DD. The frame is then only counted as foreign:
    // the next answer belongs to 0x8101 and the log holds two frames.
    put(foreign, 12, {0x86, 0xDD});
    h.send(foreign);
    h.send(hostFrame(0x8101));
    EXPECT_EQ(h.nextCode(), 0x4101);

    ASSERT_TRUE(h.emu().waitReceived(2, 5s));
    const auto got = h.emu().received();
    ASSERT_EQ(got.size(), 2u); // control frames only
    EXPECT_EQ(got[0].code, 0x8018);
    EXPECT_EQ(got[0].bytes, mode);
    EXPECT_EQ(got[1].code, 0x8101);
    // The 0x83, 0x10 option bytes decode to mode 2 with streamCounter2, as in the decoder table,
    // and 0x8101 leaves port 2 (index 1) transmitting.
    EXPECT_EQ(h.emu().mode().mode, 2);
    EXPECT_TRUE(h.emu().mode().streamCounter2);
    EXPECT_TRUE(h.emu().state().ports[1].run.txRunning);
    EXPECT_EQ(h.emu().stats().foreignFrames, 1u);

    h.emu().clearReceived();
    EXPECT_EQ(h.emu().receivedCount(), 0u);
    // With the log cleared, a zero wait returns false at once.
    EXPECT_FALSE(h.emu().waitReceived(1, 0ms));
}

TEST(EmulatorThread, SendToHostAndLinkPartner) {
    Host h;
    ASSERT_TRUE(h.started());
    std::vector<uint8_t> any(100);
    for (size_t i = 0; i < any.size(); ++i)
        any[i] = static_cast<uint8_t>(i);
    // sendToHost passes arbitrary bytes through unchanged.
    ASSERT_TRUE(h.emu().sendToHost(any.data(), any.size()));
    EXPECT_EQ(h.next(), any);

    // Taking port 2's partner down sends a 60-byte 0x2102 report whose word at bytes 18-19 has bit
    // 0x0004 clear. Bringing it back sets that bit.
    h.emu().setLinkPartner(2, false);
    auto down = h.next();
    ASSERT_EQ(down.size(), 60u);
    EXPECT_EQ(be16At(down.data(), 14), 0x2102);
    EXPECT_EQ(be16At(down.data(), 18) & 0x0004, 0);
    h.emu().setLinkPartner(2, true, 0x0041); // 10 full only
    auto up = h.next();
    EXPECT_EQ(be16At(up.data(), 18) & 0x0004, 0x0004);
    // The abilities at bytes 20-21 and 22-23 are ANDed under 0x01E0, and 0x0041 leaves only
    // 0x0040, so speed100 stays off.
    EXPECT_EQ(be16At(up.data(), 20) & be16At(up.data(), 22) & 0x01E0, 0x0040);
    EXPECT_FALSE(h.emu().phy(2).speed100);
}

struct FaultCase {
    const char* name;
    Faults faults;
    std::vector<uint16_t> commands;
    std::vector<uint16_t> expected; // answers the host sees, in order
};

// Each helper sets exactly one fault and leaves the others at their defaults.
Faults dropAll() {
    Faults f;
    f.dropAllAcks = true;
    return f;
}
Faults dropNext(uint32_t n) {
    Faults f;
    f.dropNextAcks = n;
    return f;
}
Faults dropCode(uint16_t c) {
    Faults f;
    f.dropAckCodes = {c};
    return f;
}
Faults duplicate(uint32_t n) {
    Faults f;
    f.duplicateAcks = n;
    return f;
}

class AckFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(AckFaults, HostSeesExpectedAnswers) {
    Options o;
    o.faults = GetParam().faults;
    Host h(o);
    ASSERT_TRUE(h.started());
    for (uint16_t c : GetParam().commands)
        h.send(hostFrame(c));
    // Once logged, a frame's answer has been decided; then the marker's answer must come through.
    ASSERT_TRUE(h.emu().waitReceived(GetParam().commands.size(), 5s));
    // Faults are cleared before the marker so its own answer cannot be dropped, delayed or
    // duplicated.
    h.emu().setFaults({});
    EXPECT_EQ(h.codesUntilMarker(), GetParam().expected);
}

// drop_next_2 loses the first two answers only. drop_code matches both 0x4018 answers, and
// dropCode also applies to a 0x6xxx answer. duplicate_2 gives one answer plus two copies. 0x801F
// and 0x811F go unanswered even without faults.
INSTANTIATE_TEST_SUITE_P(
    Table, AckFaults,
    ::testing::Values(
        FaultCase{"none", {}, {0x8018, 0x8124}, {0x4018, 0x6124}},
        FaultCase{"drop_all", dropAll(), {0x8018, 0x8124, 0x8080}, {}},
        FaultCase{"drop_next_2", dropNext(2), {0x8001, 0x8002, 0x8003, 0x8000}, {0x4003, 0x4000}},
        FaultCase{"drop_code", dropCode(0x4018), {0x8018, 0x800D, 0x8018}, {0x400D}},
        FaultCase{"drop_reply_code", dropCode(0x6024), {0x8024, 0x800E}, {0x400E}},
        FaultCase{"duplicate_2", duplicate(2), {0x8001}, {0x4001, 0x4001, 0x4001}},
        FaultCase{"upload_ack_never_answered", {}, {0x801F, 0x811F}, {}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(EmulatorFaults, DelayedAckComesAfterUndelayedReports) {
    Options o;
    // 30000 us holds the acknowledgement back by 30 ms.
    o.faults.ackDelayUs = 30000;
    Host h(o);
    ASSERT_TRUE(h.started());
    auto reset = hostFrame(0x8020);
    // By decodePhyWrite's layout this writes 0x8000 to register 0. Its two 0x2002 reports arrive
    // before the delayed 0x4020, and only that one answer counts as delayed.
    put(reset, 16, {0x00, 0x80, 0x00});
    h.send(reset);
    EXPECT_EQ(h.nextCode(), 0x2002);
    EXPECT_EQ(h.nextCode(), 0x2002);
    EXPECT_EQ(h.nextCode(), 0x4020);
    EXPECT_EQ(h.emu().stats().responsesDelayed, 1u);
}

// Which of 64 PHY reads (registers 0..31 of both ports) got a reply, with drop probability 0.5
// and the given seed. A reply names its port and register, so each can be told apart.
std::vector<bool> answered(uint64_t seed) {
    Options o;
    o.seed = seed;
    o.faults.dropAckProbability = 0.5;
    Host h(o);
    for (int port = 0; port < 2; ++port)
        for (uint8_t reg = 0; reg < 32; ++reg) {
            auto f = hostFrame(port == 0 ? 0x8024 : 0x8124);
            // Byte 16 names the register; a reply carries it again in the low five bits of the
            // word at bytes 18-19.
            f[16] = reg;
            h.send(f);
        }
    EXPECT_TRUE(h.emu().waitReceived(64, 5s));
    h.emu().setFaults({});
    h.send(hostFrame(0x8180));
    std::vector<bool> got(64, false);
    // Reads replies until the marker, a frame shorter than 20 bytes, or a timeout. Each 0x6124
    // reply marks index 32 + register, any other marks the register alone.
    for (auto f = h.next(); f.size() >= 20 && be16At(f.data(), 14) != 0x6180; f = h.next()) {
        const int port = be16At(f.data(), 14) == 0x6124 ? 1 : 0;
        got[static_cast<size_t>(port * 32 + (be16At(f.data(), 18) & 31))] = true;
    }
    return got;
}

TEST(EmulatorFaults, DropProbabilityFollowsTheSeed) {
    const auto a = answered(7);
    // The same seed must give the same drop pattern and a different seed a different one.
    EXPECT_EQ(a, answered(7));
    EXPECT_NE(a, answered(8));
    const auto kept = std::count(a.begin(), a.end(), true);
    // Of 64 replies, about 32 should survive at probability 0.5; the bounds 11..53 only catch a
    // drop rate stuck near 0 or 1.
    EXPECT_GT(kept, 10);
    EXPECT_LT(kept, 54);
}

TEST(EmulatorFaults, InjectedFrames) {
    Host h;
    ASSERT_TRUE(h.started());
    // injectForeign returns 1, and the frame it sends carries an EtherType other than 0xFFAC or
    // 0xFFAD.
    EXPECT_EQ(h.emu().injectForeign(), 1u);
    auto f = h.next();
    ASSERT_GE(f.size(), 14u);
    EXPECT_NE(be16At(f.data(), 12), 0xFFAC);
    EXPECT_NE(be16At(f.data(), 12), 0xFFAD);

    for (int i = 0; i < 20; ++i) {
        h.emu().injectTruncated();
        const auto t = h.next();
        EXPECT_GE(t.size(), 1u);
        // Truncated frames are 1..15 bytes, too short to carry the code at bytes 14-15.
        EXPECT_LT(t.size(), 16u);
        h.emu().injectGarbage();
        const auto g = h.next();
        ASSERT_GE(g.size(), 16u);
        EXPECT_EQ(be16At(g.data(), 12), 0xFFAC);
        const uint8_t kind = g[14];
        EXPECT_TRUE(kind >= 0x90) << int(kind); // no kind the host knows
    }

    Faults periodic;
    periodic.injectForeignEveryMs = 1;
    h.emu().setFaults(periodic);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(h.next().empty());
    h.emu().setFaults({});
    // 1 foreign frame, 20 truncated and 20 garbage frames make 41, and at least three periodic
    // ones were read, giving 44.
    EXPECT_GE(h.emu().stats().injected, 44u);
}

TEST(EmulatorRecord, PcapHoldsBothDirectionsInOrder) {
    // mkstemp makes a unique file that is closed at once, so the emulator can open it by path.
    char path[] = "/tmp/qxemu-record-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    {
        Options o;
        o.recordPath = path;
        Host h(o);
        ASSERT_TRUE(h.started());
        h.send(hostFrame(0x8018));
        EXPECT_EQ(h.nextCode(), 0x4018);
        h.send(hostFrame(0x8080));
        EXPECT_EQ(h.nextCode(), 0x6080);
    }
    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_t* p = pcap_open_offline(path, errbuf);
    ASSERT_NE(p, nullptr) << errbuf;
    EXPECT_EQ(pcap_datalink(p), DLT_EN10MB);
    std::vector<uint16_t> codes;
    pcap_pkthdr* hdr;
    const u_char* data;
    while (pcap_next_ex(p, &hdr, &data) == 1)
        codes.push_back(hdr->caplen >= 16 ? be16At(data, 14) : 0);
    pcap_close(p);
    ::unlink(path);
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x8018, 0x4018, 0x8080, 0x6080}));
}

TEST(EmulatorThread, HostClosingTheWireStopsNothing) {
    int fd = -1;
    Emulator emu(Options{}, makePipeIo(&fd));
    ASSERT_TRUE(emu.start());
    ::close(fd);
    emu.setLinkPartner(1, false); // a send on a closed wire is only counted
    emu.stop();
    EXPECT_FALSE(emu.running());
    EXPECT_EQ(emu.stats().sendErrors, 1u);
}

// ---- Traffic simulation behind the thread ----

TEST(EmulatorSim, ManualTimeMovesOnlyWhenAdvanced) {
    Options o;
    // With manualTime, simulated time moves only through advanceSim.
    o.manualTime = true;
    Host h(o);
    ASSERT_TRUE(h.started());
    // Port 2's counters start and are answered with 0x410D. No report follows until time is
    // advanced.
    h.send(hostFrame(0x810D)); // start counters, port 2
    EXPECT_EQ(h.nextCode(), 0x410D);
    EXPECT_TRUE(h.next(50).empty()); // no time passes on its own
    ASSERT_TRUE(h.emu().advanceSim(std::chrono::seconds(1)));
    const auto r = h.next();
    ASSERT_EQ(r.size(), 1164u);
    EXPECT_EQ(be16At(r.data(), 14), 0x2110);
    // The 32-bit big-endian value at bytes 1160..1163, built from two 16-bit halves, must read
    // 2,500,000 after one simulated second.
    EXPECT_EQ(be16At(r.data(), 1160) << 16 | be16At(r.data(), 1162), 2'500'000u);
    EXPECT_EQ(h.emu().simTimeNs(), 1'000'000'000u);
}

TEST(EmulatorSim, SimulatedTimeFollowsTheClockScaled) {
    Options o;
    // At scale 100, one simulated second passes every 10 ms of real time, and advanceSim is
    // refused without manualTime.
    o.timeScale = 100; // a report every 10 ms
    Host h(o);
    ASSERT_TRUE(h.started());
    EXPECT_FALSE(h.emu().advanceSim(std::chrono::seconds(1)));
    h.send(hostFrame(0x800D));
    EXPECT_EQ(h.nextCode(), 0x400D);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.nextCode(), 0x2010);
    EXPECT_GE(h.emu().simTimeNs(), 3'000'000'000u);
    h.send(hostFrame(0x800C));
    uint16_t c = 0;
    // Reports already queued before the stop command arrive ahead of its 0x400C answer and are
    // skipped.
    while ((c = h.nextCode()) == 0x2010) {
    }
    EXPECT_EQ(c, 0x400C);
    // 100 ms is ten reports' worth of time, so the empty wait shows the reports stopped.
    EXPECT_TRUE(h.next(100).empty()); // ten reports' time: stopped
}

// ---- Command line ----

TEST(CommandLine, OptionsAndErrors) {
    CommandLine cl;
    std::string err;
    const char* ok[] = {"qx250vt-emu",
                        "--ifname",
                        "qx7",
                        "--hw-version",
                        "2.10",
                        "--debug-number",
                        "0x2A",
                        "--partner",
                        "2:down",
                        "--partner",
                        "1:0x0061",
                        "--drop-acks",
                        "0.25",
                        "--drop-ack-code",
                        "0x4018",
                        "--delay-acks-us",
                        "500",
                        "--seed",
                        "99",
                        "--inject-garbage-ms",
                        "10",
                        "--mac",
                        "02:00:00:00:00:09"};
    // std::size(ok) serves as argc; the first element stands in for the program name.
    ASSERT_EQ(parseCommandLine(std::size(ok), ok, cl, err), ParseResult::Run) << err;
    const Options& o = cl.options;
    EXPECT_EQ(o.ifname, "qx7");
    // "2.10" splits into major 2 and minor 10, and "0x2A" is read as hex, 42.
    EXPECT_EQ(o.hwMajor, 2);
    EXPECT_EQ(o.hwMinor, 10);
    EXPECT_EQ(o.debugNumber, 42);
    // Ports in --partner count from 1, so "2:down" lands in partners[1] and "1:0x0061" in
    // partners[0].
    EXPECT_FALSE(o.partners[1].connected);
    EXPECT_EQ(o.partners[0].abilities, 0x0061);
    EXPECT_DOUBLE_EQ(o.faults.dropAckProbability, 0.25);
    EXPECT_EQ(o.faults.dropAckCodes, std::vector<uint16_t>{0x4018});
    EXPECT_EQ(o.faults.ackDelayUs, 500u);
    EXPECT_EQ(o.seed, 99u);
    EXPECT_EQ(o.faults.injectGarbageEveryMs, 10u);
    EXPECT_EQ(o.mac[5], 9);

    // Refused: a version without minor, a minor of 256, port 3, a probability over 1, a negative
    // number, a short MAC, unknown options with or without a value, an option without its value,
    // and a stray argument.
    const std::vector<std::vector<const char*>> bad = {{"x", "--hw-version", "1"},
                                                       {"x", "--hw-version", "1.256"},
                                                       {"x", "--partner", "3:0x1"},
                                                       {"x", "--drop-acks", "1.5"},
                                                       {"x", "--debug-number", "-1"},
                                                       {"x", "--mac", "02:00"},
                                                       {"x", "--bogus", "1"},
                                                       {"x", "--seed"},
                                                       {"x", "--bogus"},
                                                       {"x", "stray"}};
    for (const auto& argv : bad) {
        CommandLine c;
        EXPECT_EQ(parseCommandLine(static_cast<int>(argv.size()), argv.data(), c, err),
                  ParseResult::Error)
            << argv[1];
    }
    const char* help[] = {"x", "--help"};
    EXPECT_EQ(parseCommandLine(2, help, cl, err), ParseResult::Help);
}

TEST(CommandLine, TrafficOptions) {
    CommandLine cl;
    std::string err;
    const char* ok[] = {"x",
                        "--dut-scheduler",
                        "wrr",
                        "--dut-buffer",
                        "65536",
                        "--dut-wrr-weights",
                        "8,7,6,5,4,3,2,1",
                        "--dut-ignore-pause",
                        "--dut-latency-ns",
                        "2000",
                        "--dut-mac-table",
                        "16",
                        "--rx-crc-error-rate",
                        "0.001",
                        "--capture-queue",
                        "8",
                        "--time-scale",
                        "2.5",
                        "--sim-quantum-us",
                        "500"};
    ASSERT_EQ(parseCommandLine(std::size(ok), ok, cl, err), ParseResult::Run) << err;
    const Options& o = cl.options;
    EXPECT_EQ(o.sim.dut.scheduler, sim::Scheduler::WeightedRoundRobin);
    EXPECT_EQ(o.sim.dut.bufferBytes, 65536u);
    EXPECT_EQ(o.sim.dut.wrrWeights[0], 8);
    EXPECT_EQ(o.sim.dut.wrrWeights[7], 1);
    EXPECT_TRUE(o.sim.dut.ignorePause);
    EXPECT_EQ(o.sim.dut.latencyNs, 2000u);
    EXPECT_EQ(o.sim.dut.macTableSize, 16u);
    EXPECT_DOUBLE_EQ(o.sim.rxCrcErrorRate, 0.001);
    EXPECT_EQ(o.sim.captureQueueFrames, 8u);
    EXPECT_DOUBLE_EQ(o.timeScale, 2.5);
    EXPECT_EQ(o.simQuantumUs, 500u);

    // Refused: the scheduler name "rr", a 100-byte buffer, weight lists that are not exactly eight
    // nonzero values, capture queues of 0 and 5000, a CRC rate of 2, time scale 0 and a zero-size
    // MAC table.
    const std::vector<std::vector<const char*>> bad = {
        {"x", "--dut-scheduler", "rr"},
        {"x", "--dut-buffer", "100"},
        {"x", "--dut-wrr-weights", "1,2,3"},
        {"x", "--dut-wrr-weights", "1,2,3,4,5,6,7,0"},
        {"x", "--dut-wrr-weights", "1,2,3,4,5,6,7,8,9"},
        {"x", "--capture-queue", "0"},
        {"x", "--capture-queue", "5000"},
        {"x", "--rx-crc-error-rate", "2"},
        {"x", "--time-scale", "0"},
        {"x", "--dut-mac-table", "0"}};
    for (const auto& argv : bad) {
        CommandLine c;
        EXPECT_EQ(parseCommandLine(static_cast<int>(argv.size()), argv.data(), c, err),
                  ParseResult::Error)
            << argv[1] << " " << argv[2];
    }
}

struct LimitOptionCase {
    std::vector<const char*> args;
    DutCapacity capacity;
    uint32_t bufferFrames;
    uint32_t bufferBytes;
    uint32_t latencyNs;
};

// The benchmark limits: each unit of each option, and the older forms keeping their meaning.
TEST(CommandLine, DutLimits) {
    using U = DutCapacity::Unit;
    // Capacity without a unit, or with %, is a percent in hundredths: 80.25 gives 8025 and 0.01
    // gives 1. "fps" takes a whole frame rate. --dut-delay is in microseconds stored as
    // nanoseconds (0.4 gives 400). The last buffer or latency option wins, and bytes clear a frame
    // count.
    const LimitOptionCase ok[] = {
        {{}, {}, 0, 131072, 0},
        {{"--dut-capacity", "80"}, {U::PercentOfLine, 8000}, 0, 131072, 0},
        {{"--dut-capacity", "80.25%"}, {U::PercentOfLine, 8025}, 0, 131072, 0},
        {{"--dut-capacity", "0.01"}, {U::PercentOfLine, 1}, 0, 131072, 0},
        {{"--dut-capacity", "100"}, {U::PercentOfLine, 10000}, 0, 131072, 0},
        {{"--dut-capacity", "120000fps"}, {U::FramesPerSecond, 120000}, 0, 131072, 0},
        {{"--dut-buffer", "200frames"}, {}, 200, 131072, 0},
        {{"--dut-buffer", "200frames", "--dut-buffer", "4096"}, {}, 0, 4096, 0},
        {{"--dut-buffer", "0x1000"}, {}, 0, 4096, 0},
        {{"--dut-delay", "50"}, {}, 0, 131072, 50000},
        {{"--dut-delay", "0.4"}, {}, 0, 131072, 400},
        {{"--dut-delay", "1000000"}, {}, 0, 131072, 1000000000},
        {{"--dut-delay", "50", "--dut-latency-ns", "7"}, {}, 0, 131072, 7},
    };
    for (const LimitOptionCase& c : ok) {
        std::vector<const char*> argv{"x"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandLine cl;
        std::string err;
        ASSERT_EQ(parseCommandLine(static_cast<int>(argv.size()), argv.data(), cl, err),
                  ParseResult::Run)
            << err;
        const sim::DutOptions& d = cl.options.sim.dut;
        // Failures are labelled with the value of the first option, or "defaults" for the empty
        // row.
        const std::string what = argv.size() > 2 ? argv[2] : "defaults";
        EXPECT_EQ(d.capacity.unit, c.capacity.unit) << what;
        EXPECT_EQ(d.capacity.value, c.capacity.value) << what;
        EXPECT_EQ(d.bufferFrames, c.bufferFrames) << what;
        EXPECT_EQ(d.bufferBytes, c.bufferBytes) << what;
        EXPECT_EQ(d.latencyNs, c.latencyNs) << what;
    }

    // Refused: a percent of 0, above 100, or with more than two decimals. Also refused are fps
    // outside 1..1000000 or not whole, buffer frames outside 1..1048576, byte buffers below 2048,
    // delays outside 1 ns..1 s, exponents, a bare or trailing point, overflow, and stray or
    // unknown suffixes.
    const std::pair<const char*, const char*> bad[] = {
        {"--dut-capacity", "0"},
        {"--dut-capacity", "100.01"},
        {"--dut-capacity", "80.125"},
        {"--dut-capacity", "-80"},
        {"--dut-capacity", "80 %"},
        {"--dut-capacity", "%"},
        {"--dut-capacity", "fps"},
        {"--dut-capacity", "0fps"},
        {"--dut-capacity", "1000001fps"},
        {"--dut-capacity", "1.5fps"},
        {"--dut-capacity", "80pct"},
        {"--dut-capacity", ""},
        {"--dut-buffer", "0frames"},
        {"--dut-buffer", "1048577frames"},
        {"--dut-buffer", "200f"},
        {"--dut-buffer", "frames"},
        {"--dut-buffer", "2047"},
        {"--dut-delay", "1000000.001"},
        {"--dut-delay", "0.0001"},
        {"--dut-delay", "1e3"},
        {"--dut-delay", ".5"},
        {"--dut-delay", "5."},
        {"--dut-delay", "99999999999999999999999"},
    };
    for (const auto& [option, value] : bad) {
        const char* argv[] = {"x", option, value};
        CommandLine cl;
        std::string err;
        EXPECT_EQ(parseCommandLine(3, argv, cl, err), ParseResult::Error) << option << " " << value;
        // rfind at position 0 checks that the message begins with "bad value for <option> (".
        EXPECT_EQ(err.rfind(std::string("bad value for ") + option + " (", 0), 0u) << err;
    }
}

} // namespace
} // namespace qx::emu
