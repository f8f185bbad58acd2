// The protocol endpoint: which answer every command gets, what the answers carry, what the
// tester keeps, and that frames that make no sense are counted and not answered.
#include "emulator/tester_core.h"
#include "tests/unit/emulator/host_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx::emu {
namespace {

using test::be16At;
using test::hostFrame;
using test::put;

// The source hostFrame writes; every answer must be addressed back to it.
const uint8_t kHost[6] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11};

// Runs one frame through the core and copies whatever it put in the Outbox.
std::vector<OutFrame> feed(TesterCore& core, const std::vector<uint8_t>& f) {
    Outbox out;
    core.handleFrame(f.data(), f.size(), out);
    return std::vector<OutFrame>(out.frames, out.frames + out.count);
}

// A well-formed frame for each function, as the host sends it.
std::vector<uint8_t> validCommand(uint8_t fn, int port) {
    const uint16_t code = static_cast<uint16_t>((port == 1 ? 0x8000 : 0x8100) | fn);
    switch (fn) {
    case 0x05: {
        auto f = hostFrame(code, 248);
        put(f, 20, {0x05, 0xEE, 0x00, 0x40});
        return f;
    }
    case 0x61: {
        auto f = hostFrame(code, 80); // 48-byte template, TemplateNo 1
        // Bytes 22-23 hold 0x4030, length 48 with the 0x4000 last bit, and bytes 24-27 hold 21,
        // the gap field of a 96-bit gap.
        put(f, 16, {0x40, 0x00, 0, 0, 0, 0, 0x40, 48, 0, 0, 0, 21});
        return f;
    }
    case 0x72:
        return hostFrame(code, 272);
    default:
        return hostFrame(code);
    }
}

struct AnswerCase {
    uint8_t fn;
    // For port 2 the expected code is this value plus 0x0100.
    uint16_t answer; // port 1 form; 0 = no answer
};

class EveryCommand : public ::testing::TestWithParam<AnswerCase> {};

// Each port gets a fresh core, so answers from one port cannot affect the other.
TEST_P(EveryCommand, AnsweredOnItsPort) {
    for (int port : {1, 2}) {
        TesterCore core;
        const auto out = feed(core, validCommand(GetParam().fn, port));
        if (GetParam().answer == 0) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        // ASSERT because a[0] is read next; only the first output frame is checked, as some
        // commands add reports after it.
        ASSERT_GE(out.size(), 1u);
        const OutFrame& a = out[0];
        EXPECT_EQ(a.kind, OutKind::Response);
        const uint16_t expect = static_cast<uint16_t>(GetParam().answer + (port == 2 ? 0x0100 : 0));
        EXPECT_EQ(be16At(a.bytes, 14), expect) << "port " << port;
        EXPECT_EQ(be16At(a.bytes, 12), 0xFFAC);
        EXPECT_TRUE(std::equal(kHost, kHost + 6, a.bytes));
        EXPECT_EQ(a.bytes[6] & 0x03, 0x02); // locally administered unicast source
        EXPECT_EQ(core.stats().badFrames, 0u);
    }
}

// Most functions answer with 0x4000 plus the function, 0x24 and 0x80 with 0x6000 plus it, and 0x1F
// gets no answer.
INSTANTIATE_TEST_SUITE_P(
    Table, EveryCommand,
    ::testing::Values(AnswerCase{0x00, 0x4000}, AnswerCase{0x01, 0x4001}, AnswerCase{0x02, 0x4002},
                      AnswerCase{0x03, 0x4003}, AnswerCase{0x04, 0x4004}, AnswerCase{0x05, 0x4005},
                      AnswerCase{0x08, 0x4008}, AnswerCase{0x09, 0x4009}, AnswerCase{0x0C, 0x400C},
                      AnswerCase{0x0D, 0x400D}, AnswerCase{0x0E, 0x400E}, AnswerCase{0x0F, 0x400F},
                      AnswerCase{0x11, 0x4011}, AnswerCase{0x15, 0x4015}, AnswerCase{0x16, 0x4016},
                      AnswerCase{0x18, 0x4018}, AnswerCase{0x1F, 0}, AnswerCase{0x20, 0x4020},
                      AnswerCase{0x24, 0x6024}, AnswerCase{0x60, 0x4060}, AnswerCase{0x61, 0x4061},
                      AnswerCase{0x70, 0x4070}, AnswerCase{0x71, 0x4071}, AnswerCase{0x72, 0x4072},
                      AnswerCase{0x80, 0x6080}),
    [](const auto& i) {
        // "fn", two hex digits and the terminator fit in eight bytes.
        char name[8];
        std::snprintf(name, sizeof name, "fn%02X", i.param.fn);
        return std::string(name);
    });

// The read names 1 in byte 16 on port 2; the answer carries 0x786D at bytes 16-17 and 1 at bytes
// 18-19.
TEST(CoreReplies, PhyReadAndBoardStatus) {
    CoreOptions o;
    o.hwMajor = 3;
    o.hwMinor = 4;
    o.debugNumber = 0x1234;
    TesterCore core(o);
    auto read = hostFrame(0x8124);
    read[16] = 1;
    auto out = feed(core, read);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(be16At(out[0].bytes, 16), 0x786D); // link up, auto-negotiation complete
    EXPECT_EQ(be16At(out[0].bytes, 18), 1);

    // Board status puts the debug number at bytes 20-21 and the hardware version in bytes 22 and
    // 23.
    out = feed(core, hostFrame(0x8080));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(be16At(out[0].bytes, 20), 0x1234);
    EXPECT_EQ(out[0].bytes[22], 3);
    EXPECT_EQ(out[0].bytes[23], 4);

    // o is copied into the new core, so only bcast sends its answers to the broadcast address.
    o.replyBroadcast = true;
    TesterCore bcast(o);
    out = feed(bcast, hostFrame(0x8080));
    ASSERT_EQ(out.size(), 1u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[0].bytes[i], 0xFF);
}

// A PHY write on port 2 gets its answer first, then two 0x2102 link reports, down and then up, and
// the port's report count reaches 2.
TEST(CoreReplies, PhyResetAcknowledgedThenLinkReports) {
    TesterCore core;
    auto w = hostFrame(0x8120);
    put(w, 16, {0x00, 0x80, 0x00});
    const auto out = feed(core, w);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(be16At(out[0].bytes, 14), 0x4120);
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(out[i].kind, OutKind::Report);
        EXPECT_EQ(be16At(out[i].bytes, 14), 0x2102);
    }
    // Bit 0x0004 of the word at bytes 18-19 is the link bit: clear here, set in 0x786D.
    EXPECT_EQ(be16At(out[1].bytes, 18) & 0x0004, 0); // down
    EXPECT_EQ(be16At(out[2].bytes, 16), 0x3100);     // up again: registers 0, 1, 4, 5
    EXPECT_EQ(be16At(out[2].bytes, 18), 0x786D);
    EXPECT_EQ(be16At(out[2].bytes, 20), 0x01E1);
    EXPECT_EQ(be16At(out[2].bytes, 22), 0x45E1);
    EXPECT_EQ(core.phy(2).linkReports, 2u);

    // Losing the partner on port 1 gives one report, code 0x2002, with the link bit clear.
    Outbox partner;
    core.setLinkPartner(1, {false, 0}, partner);
    ASSERT_EQ(partner.count, 1u);
    EXPECT_EQ(be16At(partner.frames[0].bytes, 14), 0x2002);
    EXPECT_EQ(be16At(partner.frames[0].bytes, 18) & 0x0004, 0);
}

// ports[0] is port 1 and ports[1] port 2; commands without a port bit act on port 1.
TEST(CoreState, KeepsWhatTheCommandsSay) {
    TesterCore core;
    auto mode = hostFrame(0x8018);
    put(mode, 16, {0x83, 0x20});
    feed(core, mode);
    feed(core, hostFrame(0x8101)); // start transmit, port 2
    feed(core, hostFrame(0x8102)); // pause
    feed(core, hostFrame(0x800D)); // counters, port 1
    feed(core, hostFrame(0x800E));
    feed(core, hostFrame(0x800F));
    auto rx = validCommand(0x05, 1);
    put(rx, 16, {0x80, 0x01});
    feed(core, rx);
    feed(core, hostFrame(0x801F));
    feed(core, hostFrame(0x8009));

    // s is a copy, so it is read again after the second batch of commands.
    TesterState s = core.state();
    EXPECT_EQ(s.mode.mode, 2);
    EXPECT_TRUE(s.mode.streamCounter1);
    EXPECT_EQ(s.mode.commands, 1u);
    EXPECT_TRUE(s.ports[1].run.txRunning);
    EXPECT_TRUE(s.ports[1].run.txPaused);
    EXPECT_FALSE(s.ports[0].run.txRunning);
    EXPECT_TRUE(s.ports[0].run.countersRunning);
    EXPECT_EQ(s.ports[0].run.counterClears, 1u);
    EXPECT_EQ(s.ports[0].run.streamCounterClears, 1u);
    EXPECT_TRUE(s.ports[0].rx.captureOn);
    EXPECT_TRUE(s.ports[0].rx.flowControl);
    EXPECT_EQ(s.ports[0].rx.frames, 1u);
    EXPECT_EQ(s.ports[0].run.uploadAcks, 1u);
    EXPECT_TRUE(s.ports[0].udf.running);

    // Resuming clears only the pause: transmission keeps running until the 0x8100 stop below.
    feed(core, hostFrame(0x8103)); // resume
    feed(core, hostFrame(0x8004)); // stop capture
    feed(core, hostFrame(0x8008)); // stop UDF
    feed(core, hostFrame(0x800C));
    s = core.state();
    EXPECT_FALSE(s.ports[1].run.txPaused);
    EXPECT_TRUE(s.ports[1].run.txRunning);
    EXPECT_FALSE(s.ports[0].rx.captureOn);
    EXPECT_FALSE(s.ports[0].udf.running);
    EXPECT_FALSE(s.ports[0].run.countersRunning);
    feed(core, hostFrame(0x8100));
    EXPECT_FALSE(core.state().ports[1].run.txRunning);
}

// The begin frame announces the transfer, two 256-byte blocks follow, and each byte is stored with
// its bits reversed. "Finished" gets its answer plus a 0x2003 report carrying the configured
// delay, and a second 0x8070 ends the transfer.
TEST(CoreFpga, TransferThenConfiguredReport) {
    CoreOptions o;
    o.fpgaConfiguredDelayUs = 1234;
    TesterCore core(o);
    auto begin = hostFrame(0x8070);
    put(begin, 16, {0x80, 0x01});
    feed(core, begin);
    for (uint8_t k = 0; k < 2; ++k) {
        auto b = hostFrame(0x8072, 272);
        for (size_t i = 0; i < 256; ++i)
            b[16 + i] = k == 0 ? 0x80 : 0x05; // 0x01 and 0xA0 with their bits reversed
        feed(core, b);
    }
    const auto out = feed(core, hostFrame(0x8071));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(be16At(out[0].bytes, 14), 0x4071);
    EXPECT_EQ(out[1].kind, OutKind::Report);
    EXPECT_EQ(be16At(out[1].bytes, 14), 0x2003);
    EXPECT_EQ(out[1].delayUs, 1234u);
    auto end = hostFrame(0x8070);
    put(end, 16, {0x00, 0x01});
    feed(core, end);

    const FpgaTransfer f = core.state().fpga;
    EXPECT_EQ(f.announcedBlocks, 2u);
    EXPECT_EQ(f.blocksReceived, 2u);
    ASSERT_EQ(f.image.size(), 512u);
    EXPECT_EQ(f.image[0], 0x01);
    EXPECT_EQ(f.image[511], 0xA0);
    EXPECT_TRUE(f.finished);
    EXPECT_TRUE(f.ended);

    // "Finished" with no image configures nothing; a block outside a transfer changes nothing.
    TesterCore fresh;
    feed(fresh, hostFrame(0x8072, 272));
    EXPECT_EQ(feed(fresh, hostFrame(0x8071)).size(), 1u);
    EXPECT_EQ(fresh.state().fpga.blocksReceived, 0u);
    EXPECT_EQ(fresh.stats().orphanFrames, 1u);
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> frame;
    // A pointer to the Stats field the case must raise, read with .* in the test.
    uint64_t Stats::*counter;
};

// Both helpers take the frame by value, so each table row changes its own copy.
std::vector<uint8_t> cut(std::vector<uint8_t> f, size_t len) {
    f.resize(len);
    return f;
}

std::vector<uint8_t> withByte(std::vector<uint8_t> f, size_t at, uint8_t v) {
    f.at(at) = v;
    return f;
}

class BadFrames : public ::testing::TestWithParam<BadCase> {};

// After each bad frame the core must still answer a valid mode frame, so a bad frame does not stop
// it serving.
TEST_P(BadFrames, CountedNotAnsweredAndServingGoesOn) {
    TesterCore core;
    EXPECT_TRUE(feed(core, GetParam().frame).empty());
    EXPECT_EQ(core.stats().*(GetParam().counter), 1u);
    EXPECT_EQ(core.stats().badFrames, 1u);
    EXPECT_FALSE(core.stats().lastBadReason.empty());
    EXPECT_EQ(core.state().mode.commands, 0u);
    EXPECT_EQ(feed(core, hostFrame(0x8018)).size(), 1u);
}

// Frames below 16 bytes are short; a wrong EtherType byte, an answer code from the host or an
// unknown function is an unknown code; a wrong size for the function is a length error; a field
// outside its range is a value error.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFrames,
    ::testing::Values(
        BadCase{"no_ethernet_header", cut(hostFrame(0x8018), 10), &Stats::badShort},
        BadCase{"no_code", cut(hostFrame(0x8018), 15), &Stats::badShort},
        BadCase{"upload_ethertype", withByte(hostFrame(0x8018), 13, 0xAD), &Stats::badUnknownCode},
        BadCase{"ack_code_from_host", hostFrame(0x4018), &Stats::badUnknownCode},
        BadCase{"unknown_function", hostFrame(0x8042), &Stats::badUnknownCode},
        BadCase{"mode_59_bytes", cut(hostFrame(0x8018), 59), &Stats::badLength},
        BadCase{"mode_61_bytes", hostFrame(0x8018, 61), &Stats::badLength},
        BadCase{"start_64_bytes", hostFrame(0x8001, 64), &Stats::badLength},
        BadCase{"rx_config_60_bytes", hostFrame(0x8005, 60), &Stats::badLength},
        BadCase{"fpga_block_60_bytes", hostFrame(0x8072, 60), &Stats::badLength},
        BadCase{"template_data_short", hostFrame(0x8061, 40), &Stats::badLength},
        BadCase{"time_stamp_mode_3", withByte(hostFrame(0x8011), 16, 3), &Stats::badValue},
        BadCase{"rx_limit_2048", withByte(hostFrame(0x8005, 248), 20, 0x08), &Stats::badValue}),
    [](const auto& i) { return std::string(i.param.name); });

// A frame with EtherType 0x0800 is counted as foreign and not as bad.
TEST(CoreFrames, ForeignEtherTypeIgnored) {
    TesterCore core;
    auto ip = hostFrame(0x8018);
    put(ip, 12, {0x08, 0x00});
    EXPECT_TRUE(feed(core, ip).empty());
    EXPECT_EQ(core.stats().foreignFrames, 1u);
    EXPECT_EQ(core.stats().badFrames, 0u);
}

} // namespace
} // namespace qx::emu
