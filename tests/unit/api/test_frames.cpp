// Command frames byte for byte: header, port forms, mode payload, PHY access, media codes.
#include "api/proto/codes.h"
#include "api/proto/frame.h"
#include "api/proto/media_code.h"
#include "api/proto/mode_record.h"
#include "api/proto/phy.h"

#include <gtest/gtest.h>

using namespace qx::proto;

namespace {

// Uppercase hex of n bytes, two digits per byte with the high nibble first.
std::string hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// The first 14 bytes of every command frame: six 0xFF bytes, six 0x11 bytes and ether type 0xFFAC.
const std::string kHeaderPrefix = "FFFFFFFFFFFF111111111111FFAC";

} // namespace

TEST(Frames, HeaderAndPortForms) {
    // A command frame is padded to 60 bytes, and everything after the code is zero.
    const auto f = commandFrame(commandCode(kFnStartTx, 2));
    EXPECT_EQ(f.size(), 60u);
    EXPECT_EQ(hex(f.data(), 16), kHeaderPrefix + "8101");
    for (size_t i = 16; i < 60; ++i)
        EXPECT_EQ(f[i], 0) << i;
    // Commands, acknowledgements and replies differ in the top of the code (0x8, 0x4, 0x6). The
    // port-2 form adds 0x0100 to each.
    EXPECT_EQ(ackCode(kFnStartTx, 2), 0x4101);
    EXPECT_EQ(commandCode(kFnStartTx, 1), 0x8001);
    // Any port other than 1 takes the port-2 form.
    EXPECT_EQ(commandCode(kFnStopTx, 0), 0x8100);
    EXPECT_EQ(replyCode(kFnPhyRead, 2), 0x6124);
}

TEST(Frames, PhyAccess) {
    const auto r = phyReadFrame(2, 4);
    // A PHY read puts the register number in byte 16.
    EXPECT_EQ(hex(r.data(), 17), kHeaderPrefix + "812404");
    const auto w = phyWriteFrame(1, 0, 0x2100);
    // A PHY write puts the register in byte 16 and the big-endian value in bytes 17 and 18, and
    // leaves byte 19 zero.
    EXPECT_EQ(hex(w.data(), 19), kHeaderPrefix + "802000"
                                                 "2100");
    EXPECT_EQ(w[19], 0);
}

// The builder changes a record, and b16 and b17 are the expected bytes 16 and 17 of its mode
// frame.
struct ModeCase {
    const char* name;
    void (*build)(ModeRecord&);
    uint8_t b16, b17;
};

class ModePayload : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModePayload, Bytes) {
    ModeRecord r;
    // The record after connect: mode 1, both ports on, stream counters off.
    r.mode = Mode::TapOrFn;
    r.port1Enable = r.port2Enable = 1;
    GetParam().build(r);
    // Every mode frame has code 0x8018 and nothing after byte 17.
    const auto f = modeFrame(r);
    EXPECT_EQ(f[14], 0x80);
    EXPECT_EQ(f[15], 0x18);
    EXPECT_EQ(f[16], GetParam().b16);
    EXPECT_EQ(f[17], GetParam().b17);
    for (size_t i = 18; i < 60; ++i)
        EXPECT_EQ(f[i], 0);
}

// In byte 16, both ports give 0x03 (port 1 is 0x02 and port 2 is 0x01), PG adds 0x80, PL adds 0x40
// and download adds 0x20. Stream counters are 0x20 for port 1 and 0x10 for port 2 in byte 17. The
// comma operator runs the two apply calls left to right.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModePayload,
    ::testing::Values(
        ModeCase{"AfterConnect", [](ModeRecord&) {}, 0x03, 0x00},
        ModeCase{"Pg", [](ModeRecord& r) { applyPgMode(r); }, 0x83, 0x00},
        ModeCase{"Tap", [](ModeRecord& r) { applyPgMode(r), applyTapMode(r); }, 0x03, 0x00},
        ModeCase{"FnParam2", [](ModeRecord& r) { applyFnMode(r, 2); }, 0x03, 0xC0},
        ModeCase{"FnParamHighHalf", [](ModeRecord& r) { applyFnMode(r, 0x00010002); }, 0x03, 0x80},
        ModeCase{"PlKeepsFn", [](ModeRecord& r) { applyFnMode(r, 2), applyPlMode(r); }, 0x43, 0xC0},
        ModeCase{"PgClearsFn", [](ModeRecord& r) { applyFnMode(r, 2), applyPgMode(r); }, 0x83,
                 0x40},
        ModeCase{"StreamCounters", [](ModeRecord& r) { applyPgMode(r), r.streamCounter2 = 1; },
                 0x83, 0x10},
        ModeCase{"FpgaDownload",
                 [](ModeRecord& r) { r.fpgaDownload = 1, r.streamCounter1 = 1, r.port2Enable = 0; },
                 0x22, 0x20}),
    [](const auto& info) { return std::string(info.param.name); });

// Registers 0, 1, 4 and 5 of one port, with the media code they should decode to.
struct MediaCase {
    uint16_t r0, r1, r4, r5, code;
};

class MediaCodes : public ::testing::TestWithParam<MediaCase> {};

TEST_P(MediaCodes, Decode) {
    const auto& c = GetParam();
    EXPECT_EQ(decodeMediaCode(c.r0, c.r1, c.r4, c.r5), c.code)
        << std::hex << c.r0 << " " << c.r1 << " " << c.r4 << " " << c.r5;
}

// 255 is the result whenever no code applies, as in the rows with the link bit clear or with
// nothing in common.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaCodes,
    ::testing::Values(
        // auto-negotiation: highest common bit among 8..5
        MediaCase{0x1000, 0x0004, 0x0100, 0x0100, 7},   // 100 full both
        MediaCase{0x1000, 0x0000, 0x0100, 0x0100, 255}, // link bit clear
        MediaCase{0x1000, 0x0004, 0x0180, 0x0080, 6},   // 100 half common
        MediaCase{0x1200, 0x786D, 0x01E1, 0x45E1, 7},   // typical registers
        MediaCase{0x1000, 0x0004, 0x0040, 0x0040, 5}, MediaCase{0x1000, 0x0004, 0x0020, 0x0020, 4},
        MediaCase{0x1000, 0x0004, 0x0101, 0x0001, 255}, // only the selector in common
        MediaCase{0x1000, 0x0004, 0x0000, 0x0000, 255},
        // fixed modes: the partner must show the speed
        MediaCase{0x2100, 0x0004, 0x0000, 0x0000, 255},
        MediaCase{0x2100, 0x0004, 0x0000, 0x0080, 3}, MediaCase{0x2000, 0x0004, 0x0000, 0x0080, 2},
        MediaCase{0x2000, 0x0004, 0x0000, 0x0020, 255},
        MediaCase{0x0100, 0x0004, 0x0000, 0x0020, 1}, MediaCase{0x0000, 0x0004, 0x0000, 0x0020, 0},
        MediaCase{0x0000, 0x0004, 0x0000, 0x0080, 255},
        MediaCase{0x2140, 0x0004, 0x0000, 0x00A0, 255})); // any other register 0

TEST(Frames, MediaReport) {
    // A media report is 18 bytes: 12 zero bytes, ether type 0xFFAC, code 0x0400 for port 1 or
    // 0x0410 for port 2, then the 16-bit media code.
    const auto p1 = mediaReport(1, 7);
    EXPECT_EQ(hex(p1.data(), p1.size()), "000000000000000000000000FFAC04000007");
    const auto p2 = mediaReport(2, 255);
    EXPECT_EQ(hex(p2.data() + 12, 6), "FFAC041000FF");
}
