// Golden byte cases for the emulator's decoders: every frame here is laid out by hand from the
// protocol's frame tables.
#include "emulator/fpga_decoder.h"
#include "emulator/mode_decoder.h"
#include "emulator/port_commands.h"
#include "emulator/rx_config_decoder.h"
#include "emulator/template_decoder.h"
#include "tests/unit/emulator/host_frames.h"

#include <gtest/gtest.h>

#include <string>

namespace qx::emu {
namespace {

using test::hostFrame;
using test::put;

// ---- Mode command ----

struct ModeCase {
    // Each row names its instance, gives the two option bytes written at frame offsets 16 and 17,
    // and lists the ModeRecord values decodeMode must produce from them.
    const char* name;
    uint8_t b16, b17;
    int mode;
    bool fpga, p1, p2, fn, fn2, s1, s2;
};

class ModeDecode : public ::testing::TestWithParam<ModeCase> {};

// Builds a mode frame with command code 0x8018, overwrites its two option bytes and compares every
// decoded field against the row.
TEST_P(ModeDecode, Fields) {
    const ModeCase& c = GetParam();
    auto f = hostFrame(0x8018);
    put(f, 16, {c.b16, c.b17});
    ModeRecord m;
    // The decoders return false when they accept a frame; the refusal cases further down expect
    // true.
    ASSERT_FALSE(decodeMode(f.data(), f.size(), m));
    EXPECT_EQ(m.mode, c.mode);
    EXPECT_EQ(m.fpgaDownload, c.fpga);
    EXPECT_EQ(m.port1Enabled, c.p1);
    EXPECT_EQ(m.port2Enabled, c.p2);
    EXPECT_EQ(m.fnOn, c.fn);
    EXPECT_EQ(m.fnParam2, c.fn2);
    EXPECT_EQ(m.streamCounter1, c.s1);
    EXPECT_EQ(m.streamCounter2, c.s2);
}

// In these rows the top two bits of byte 16 pick the mode (00 gives 1, 10 gives 2, 01 gives 3, 11
// gives 0), 0x20 sets fpgaDownload and 0x03 enables both ports. In byte 17, 0x80 sets fnOn, 0x40
// fnParam2, 0x20 streamCounter1 and 0x10 streamCounter2. The lambda turns each row's name into the
// test name.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeDecode,
    ::testing::Values(
        ModeCase{"connect", 0x03, 0x00, 1, false, true, true, false, false, false, false},
        ModeCase{"pg", 0x83, 0x00, 2, false, true, true, false, false, false, false},
        ModeCase{"pg_stream2", 0x83, 0x10, 2, false, true, true, false, false, false, true},
        ModeCase{"fn_param2", 0x03, 0xC0, 1, false, true, true, true, true, false, false},
        ModeCase{"pl_keeps_fn", 0x43, 0x80, 3, false, true, true, true, false, false, false},
        ModeCase{"fpga_both_streams", 0xA3, 0x30, 2, true, true, true, false, false, true, true},
        ModeCase{"pg_and_pl", 0xC0, 0x00, 0, false, false, false, false, false, false, false}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- Templates ----

// The application's 64-byte stream template: TemplateNo 3, Flags 0xA0, StreamId 5, trailer
// "xtra", FrameCount 0, HeaderValue 16, MaskBits 10, Byte21Low 8, FrameGap 96, last template.
std::vector<uint8_t> header64() {
    // A header frame, command code 0x8060, at hostFrame's default size; a 61-byte one is refused
    // in RefusesFramesThatDisagreeWithThemselves.
    auto h = hostFrame(0x8060);
    // Bytes 16..19 hold the FrameCount field: 0 reads back as frameCount 0, while
    // GapAndCountFields writes 99 here and expects 100.
    put(h, 16, {0, 0, 0, 0});
    // Bytes 28-29 carry 0x000F, read back as headerValue 0x0F, and bytes 30-31 carry 0x03FF, a
    // mask of the ten low bits.
    put(h, 28, {0x00, 0x0F, 0x03, 0xFF});
    return h;
}

// A 96-byte data frame, code 0x8061: the fields sit in bytes 16..31 and the 64 template bytes
// follow from byte 32. slotHigh 0x00 leaves slotFlag7 set and 0x40 clears it.
std::vector<uint8_t> data64(uint8_t slotHigh) {
    auto d = hostFrame(0x8061, 96);
    // Bytes 22-23 read 0x4040, Length 64 under the 0x4000 bit, the same form LongTemplate builds
    // with len | 0x4000. Bytes 24..27 hold the gap field 21, which gapBitsFromField turns into 96
    // bits.
    put(d, 16, {slotHigh, 0x04, 0, 0, 0x14, 0x08, 0x40, 0x40, 0x00, 0x00, 0x00, 0x15});
    // Each data byte is distinct (0xA0..0xDF), so the whole-vector comparison of t.data catches
    // any shift or cut.
    for (size_t i = 0; i < 64; ++i)
        d[32 + i] = static_cast<uint8_t>(0xA0 + i);
    // The tag sits at data offset 48, which the decoder must report as trailerPosition.
    put(d, 32 + 48, {'x', 't', 'r', 'a'});
    d[32 + 55] = 4;
    return d;
}

TEST(TemplateDecode, StreamTemplate64) {
    TemplateAssembler a;
    TemplateHeader h;
    const auto hf = header64();
    ASSERT_FALSE(decodeTemplateHeader(hf.data(), hf.size(), h));
    a.onHeader(h);
    const auto d = data64(0x00);
    // orphan starts true, so the later check proves onData clears it for a frame that belongs to a
    // template.
    bool orphan = true;
    ASSERT_FALSE(a.onData(d.data(), d.size(), orphan));
    EXPECT_FALSE(orphan);
    ASSERT_EQ(a.templates().count(3), 1u);
    const TemplateRecord& t = a.templates().at(3);
    EXPECT_TRUE(t.headerSeen);
    EXPECT_EQ(t.frameCount, 0u);
    EXPECT_EQ(t.headerValue, 0x0F);
    EXPECT_EQ(t.mask, 0x03FF);
    EXPECT_TRUE(t.slotFlag7);
    EXPECT_EQ(t.streamId, 5);
    EXPECT_EQ(t.txFlags, 0x10);
    EXPECT_EQ(t.byte21, 0x08);
    EXPECT_EQ(t.length, 64);
    EXPECT_TRUE(t.last);
    EXPECT_FALSE(t.lengthFlag);
    // gapBits 96 comes from the gap field 21 in bytes 24..27, matching the first row of
    // GapAndCountFields.
    EXPECT_EQ(t.gapBits, 96u);
    EXPECT_TRUE(t.complete);
    ASSERT_TRUE(t.trailerFound);
    EXPECT_EQ(t.trailerPosition, 48);
    EXPECT_EQ(std::string(t.trailerTag.begin(), t.trailerTag.end()), "xtra");
    // The stored data is the frame from byte 32 on, exactly the 64 bytes Length names.
    EXPECT_EQ(t.data, std::vector<uint8_t>(d.begin() + 32, d.end()));
}

// A data frame with no preceding header is still stored under its template, only with headerSeen
// left false.
TEST(TemplateDecode, SlotWithoutFlag7CarriesThe0x40) {
    TemplateAssembler a;
    const auto d = data64(0x40);
    bool orphan = false;
    ASSERT_FALSE(a.onData(d.data(), d.size(), orphan));
    const TemplateRecord& t = a.templates().at(3);
    EXPECT_FALSE(t.slotFlag7);
    EXPECT_FALSE(t.headerSeen); // no header came before it
}

// A long template in two data frames: first 1044 bytes with data 0..1011, then the rest from
// byte 20 of a frame of max(60, Length - 992) bytes.
struct LongCase {
    // Template Length, written with the 0x4000 bit into bytes 22-23 of the first frame.
    uint16_t length;
    // Total size of the continuation frame, which carries its data from byte 20.
    size_t secondLen;
};

class LongTemplate : public ::testing::TestWithParam<LongCase> {};

// The first frame is 1044 bytes, 32 of fields and 1012 of data; the second carries the remaining
// Length - 1012 bytes. For 1518, 506 bytes remain, and 20 + 506 = 526 is the second frame's size.
TEST_P(LongTemplate, DataJoined) {
    const uint16_t len = GetParam().length;
    std::vector<uint8_t> data(len);
    // A pattern that changes from byte to byte, so data joined at the wrong place does not compare
    // equal.
    for (size_t i = 0; i < len; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    auto first = hostFrame(0x8161, 1044); // port 2, TemplateNo 1: slot 0x4000
    // For Length 1518, lf is 0x45EE, written big-endian as 0x45, 0xEE.
    const uint16_t lf = static_cast<uint16_t>(len | 0x4000);
    put(first, 16,
        {0x40, 0x00, 0, 0, 0x00, 0x00, static_cast<uint8_t>(lf >> 8), static_cast<uint8_t>(lf), 0,
         0, 0, 0x15});
    std::copy(data.begin(), data.begin() + 1012, first.begin() + 32);
    auto second = hostFrame(0x8161, GetParam().secondLen);
    // Slot word 0x4001 marks this frame as the continuation of the template opened by the 0x4000
    // frame. Without one in progress, the same word is accepted but flagged as an orphan.
    put(second, 16, {0x40, 0x01});
    std::copy(data.begin() + 1012, data.end(), second.begin() + 20);

    TemplateAssembler a;
    bool orphan = false;
    ASSERT_FALSE(a.onData(first.data(), first.size(), orphan));
    // After the first frame the record already exists but is not complete until the rest arrives.
    EXPECT_FALSE(a.templates().at(1).complete);
    ASSERT_FALSE(a.onData(second.data(), second.size(), orphan));
    EXPECT_FALSE(orphan);
    const TemplateRecord& t = a.templates().at(1);
    EXPECT_TRUE(t.complete);
    EXPECT_EQ(t.length, len);
    EXPECT_EQ(t.data, data);
}

// 1013 leaves one byte for the second frame, which is padded up to the 60-byte minimum. 1518 and
// 2032 give second frames of Length - 992 bytes.
INSTANTIATE_TEST_SUITE_P(Table, LongTemplate,
                         ::testing::Values(LongCase{1013, 60}, LongCase{1518, 526},
                                           LongCase{2032, 1040}));

// The rows fit bits = 4 x field + 12 with 0x20000000 split off as the flag and the rest wrapping
// at 32 bits. So 21 gives 96, 22 gives 100, 0 gives 12, and 0xFFFFFFFD wraps to 0.
TEST(TemplateDecode, GapAndCountFields) {
    struct {
        uint32_t field;
        uint64_t bits;
        bool flag;
    } gaps[] = {{21, 96, false},        {22, 100, false},       {0xFFFFFFFD, 0, false},
                {0xFFFFFFFF, 8, false}, {0x20000015, 96, true}, {0, 12, false}};
    for (const auto& g : gaps) {
        // flag is preset to the opposite of the expected value, so each check proves the function
        // wrote it.
        bool flag = !g.flag;
        EXPECT_EQ(gapBitsFromField(g.field, &flag), g.bits) << g.field;
        EXPECT_EQ(flag, g.flag) << g.field;
    }
    TemplateAssembler a;
    auto h = header64();
    // FrameCount field 99 is expected to come back as frameCount 100.
    put(h, 16, {0, 0, 0, 99});
    TemplateHeader th;
    ASSERT_FALSE(decodeTemplateHeader(h.data(), h.size(), th));
    a.onHeader(th);
    const auto d = data64(0x40);
    bool orphan = false;
    ASSERT_FALSE(a.onData(d.data(), d.size(), orphan));
    EXPECT_EQ(a.templates().at(3).frameCount, 100u);
}

TEST(TemplateDecode, RefusesFramesThatDisagreeWithThemselves) {
    TemplateAssembler a;
    bool orphan = false;
    auto shortLen = data64(0x40);
    // Frame size and field agree here (32 + 47 = 79), so it is the Length of 47 itself that is
    // refused.
    put(shortLen, 22, {0x40, 47}); // Length 47 in a 79-byte frame
    shortLen.resize(79);
    EXPECT_TRUE(a.onData(shortLen.data(), shortLen.size(), orphan));

    auto mismatch = data64(0x40);
    mismatch.pop_back(); // length field says 64, the frame carries 63
    EXPECT_TRUE(a.onData(mismatch.data(), mismatch.size(), orphan));

    auto cut = data64(0x40);
    // Twenty bytes do not even reach the field block that ends at byte 31.
    cut.resize(20);
    EXPECT_TRUE(a.onData(cut.data(), cut.size(), orphan));
    // None of the three refused frames leaves a record behind.
    EXPECT_TRUE(a.templates().empty());

    auto second = hostFrame(0x8061, 526);
    put(second, 16, {0x40, 0x01});
    // A continuation frame with no long template open is accepted but reported through orphan.
    ASSERT_FALSE(a.onData(second.data(), second.size(), orphan));
    EXPECT_TRUE(orphan); // no long template in progress

    auto header = hostFrame(0x8060, 61);
    TemplateHeader th;
    EXPECT_TRUE(decodeTemplateHeader(header.data(), header.size(), th));
}

// ---- Receive configuration ----

std::vector<uint8_t> rxFrame() {
    // Receive configuration frames, code 0x8005, must be exactly this size: 247 bytes is refused.
    return hostFrame(0x8005, 248);
}

TEST(RxConfigDecode, ShutdownConfiguration) {
    auto f = rxFrame();
    // Option word 0x1000 gives captureFlags 0x400. Bytes 20-21 hold 0x05EE = 1518 as the upper
    // length limit and bytes 22-23 hold 0x0040 = 64 as the lower.
    put(f, 16, {0x10, 0x00, 0, 0, 0x05, 0xEE, 0x00, 0x40});
    RxConfig c;
    ASSERT_FALSE(decodeRxConfig(f.data(), f.size(), c));
    EXPECT_EQ(c.captureFlags, 0x400u);
    EXPECT_FALSE(c.captureOn);
    EXPECT_FALSE(c.flowControl);
    EXPECT_FALSE(c.bert);
    EXPECT_EQ(c.lengthLimitHigh, 1518);
    EXPECT_EQ(c.lengthLimitLow, 64);
    // Every match field of filter A was left zero in the frame, so each decodes to position word
    // and offset 0.
    for (const MatchField& m : c.filterA.fields) {
        EXPECT_EQ(m.positionWord, 0);
        EXPECT_EQ(m.offset, 0);
    }
}

// Option word bits 2..12 become the eleven capture flags, with bits 2 and 3 trading places: 0x0008
// gives 0x001 and 0x0004 gives 0x002. 0x0800 gives 0x200, and all of them (0x1FFC) give 0x7FF.
// 0x8001 sets captureOn and flowControl and no capture flag.
TEST(RxConfigDecode, OptionWordBits) {
    struct {
        uint16_t word;
        uint32_t flags;
        bool capture, flow;
    } rows[] = {{0x8001, 0, true, true},       {0x0008, 0x001, false, false},
                {0x0004, 0x002, false, false}, {0x0010, 0x004, false, false},
                {0x0800, 0x200, false, false}, {0x1FFC, 0x7FF, false, false}};
    for (const auto& r : rows) {
        auto f = rxFrame();
        put(f, 16, {static_cast<uint8_t>(r.word >> 8), static_cast<uint8_t>(r.word)});
        RxConfig c;
        ASSERT_FALSE(decodeRxConfig(f.data(), f.size(), c));
        EXPECT_EQ(c.captureFlags, r.flags) << std::hex << r.word;
        EXPECT_EQ(c.captureOn, r.capture) << std::hex << r.word;
        EXPECT_EQ(c.flowControl, r.flow) << std::hex << r.word;
    }
}

TEST(RxConfigDecode, FieldPlacesOfBothFilters) {
    auto f = rxFrame();
    // 0x85EE is 0x8000 | 1518: the top bit turns on bert and the rest is the upper limit.
    put(f, 20, {0x85, 0xEE}); // 1518 with the bit-error test on
    // Filter A field 1: size 6 at offset 0, value 01..06, mask FF..FF.
    put(f, 24, {0x50, 0x00});
    // Field 1 spreads its six value bytes over two places, two at 32 and four at 40, and its mask
    // likewise over 56 and 64.
    put(f, 32, {0x01, 0x02});
    put(f, 40, {0x03, 0x04, 0x05, 0x06});
    put(f, 56, {0xFF, 0xFF});
    put(f, 64, {0xFF, 0xFF, 0xFF, 0xFF});
    // Filter A field 3: size 2 at offset 12, value 81 00 right-aligned.
    put(f, 28, {0x10, 0x0C});
    // Field 3's four value bytes at 48 land in slot bytes 0..3, as do the four-byte values of
    // fields 5 and 6.
    put(f, 48, {0x00, 0x00, 0x81, 0x00});
    put(f, 72, {0x00, 0x00, 0xFF, 0xFF});
    // Filter A field 5: size 4 at offset 2047.
    put(f, 80, {0x37, 0xFF});
    put(f, 96, {0xDE, 0xAD, 0xBE, 0xEF});
    put(f, 120, {0x0F, 0x0F, 0x0F, 0x0F});
    // Filter B field 2 (size 1 at offset 23) and field 6 (size 3 at offset 30): places + 112.
    put(f, 26 + 112, {0x00, 0x17});
    put(f, 34 + 112, {0x00, 0x00});
    put(f, 44 + 112, {0x00, 0x00, 0x00, 0x11});
    put(f, 82 + 112, {0x20, 0x1E});
    put(f, 100 + 112, {0x00, 0x0A, 0x0B, 0x0C});
    put(f, 124 + 112, {0x00, 0xF0, 0xF0, 0xF0});

    RxConfig c;
    ASSERT_FALSE(decodeRxConfig(f.data(), f.size(), c));
    EXPECT_TRUE(c.bert);
    EXPECT_EQ(c.lengthLimitHigh, 1518);
    using Slot = std::array<uint8_t, 6>;
    const MatchField& a1 = c.filterA.fields[0];
    EXPECT_EQ(a1.size, 6);
    EXPECT_EQ(a1.offset, 0);
    EXPECT_EQ(a1.value, (Slot{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(a1.mask, (Slot{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    const MatchField& a3 = c.filterA.fields[2];
    EXPECT_EQ(a3.size, 2);
    EXPECT_EQ(a3.offset, 12);
    EXPECT_EQ(matchBytes(a3), 2u);
    EXPECT_EQ(a3.value, (Slot{0, 0, 0x81, 0x00, 0, 0}));
    const MatchField& a5 = c.filterA.fields[4];
    EXPECT_EQ(a5.size, 4);
    EXPECT_EQ(a5.offset, 2047);
    EXPECT_EQ(a5.value, (Slot{0xDE, 0xAD, 0xBE, 0xEF, 0, 0}));
    EXPECT_EQ(a5.mask, (Slot{0x0F, 0x0F, 0x0F, 0x0F, 0, 0}));
    const MatchField& b2 = c.filterB.fields[1];
    EXPECT_EQ(b2.size, 1);
    EXPECT_EQ(b2.offset, 23);
    EXPECT_EQ(b2.value, (Slot{0, 0, 0, 0, 0, 0x11}));
    const MatchField& b6 = c.filterB.fields[5];
    EXPECT_EQ(b6.size, 3);
    EXPECT_EQ(b6.offset, 30);
    EXPECT_EQ(b6.value, (Slot{0, 0x0A, 0x0B, 0x0C, 0, 0}));
    EXPECT_EQ(b6.mask, (Slot{0, 0xF0, 0xF0, 0xF0, 0, 0}));
    EXPECT_EQ(c.filterA.fields[1].positionWord, 0); // untouched fields stay zero
}

// The same RxConfig takes all three refusals: a frame one byte short, and 2048 in the upper limit
// or in the lower limit.
TEST(RxConfigDecode, RefusesWrongLengthAndLimits) {
    RxConfig c;
    auto shortFrame = hostFrame(0x8005, 247);
    EXPECT_TRUE(decodeRxConfig(shortFrame.data(), shortFrame.size(), c));
    auto high = rxFrame();
    put(high, 20, {0x08, 0x00}); // 2048
    EXPECT_TRUE(decodeRxConfig(high.data(), high.size(), c));
    auto low = rxFrame();
    put(low, 22, {0x08, 0x00});
    EXPECT_TRUE(decodeRxConfig(low.data(), low.size(), c));
    // frames stays 0, so none of the refused frames was counted into the configuration.
    EXPECT_EQ(c.frames, 0u);
}

TEST(UdfDecode, SelectorCodes) {
    struct {
        uint8_t code;
        int select;
    } rows[] = {{0, 0}, {5, 5}, {8, 6}, {10, 8}, {6, -1}, {7, -1}, {11, -1}};
    for (const auto& r : rows) {
        auto f = hostFrame(0x8009);
        // Byte 16 is udfByte1, byte 17 the selector code, byte 18 udfByte2 and byte 19 select2.
        put(f, 16, {0x33, r.code, 0x44, 0x02});
        UdfConfig u;
        ASSERT_FALSE(decodeUdfConfig(f.data(), f.size(), u));
        EXPECT_EQ(u.select1, r.select) << int(r.code);
        EXPECT_EQ(u.udfByte1, 0x33);
        EXPECT_EQ(u.udfByte2, 0x44);
        EXPECT_EQ(u.select2, 2);
    }
}

// ---- Small commands ----

TEST(SmallCommands, TrailersTimeStampPhy) {
    auto rx = hostFrame(0x8015);
    // 0xC000 sets both enable bits with position 0. Bytes 20..23 carry the four-byte tag.
    put(rx, 16, {0xC0, 0x00, 0, 0, 0x78, 0x74, 0x72, 0x61});
    RxTrailer rt;
    ASSERT_FALSE(decodeRxTrailer(rx.data(), rx.size(), rt));
    EXPECT_TRUE(rt.enabled);
    EXPECT_EQ(rt.position, 0);
    EXPECT_EQ(std::string(rt.tag.begin(), rt.tag.end()), "xtra");
    // 0x87FF has only one of the two enable bits and position 0x7FF = 2047.
    put(rx, 16, {0x87, 0xFF}); // one of the two enable bits is not "enabled"
    ASSERT_FALSE(decodeRxTrailer(rx.data(), rx.size(), rt));
    EXPECT_FALSE(rt.enabled);
    EXPECT_EQ(rt.position, 2047);

    auto tx = hostFrame(0x8116);
    // 0x6000 sets flag1 and flag2. Below, 0x102A sets flag3 alone and leaves position 0x02A = 42.
    put(tx, 16, {0x60, 0x00});
    TxTrailer tt;
    ASSERT_FALSE(decodeTxTrailer(tx.data(), tx.size(), tt));
    EXPECT_TRUE(tt.flag1);
    EXPECT_TRUE(tt.flag2);
    EXPECT_FALSE(tt.flag3);
    put(tx, 16, {0x10, 0x2A});
    ASSERT_FALSE(decodeTxTrailer(tx.data(), tx.size(), tt));
    EXPECT_FALSE(tt.flag1);
    EXPECT_TRUE(tt.flag3);
    EXPECT_EQ(tt.position, 42);

    auto ts = hostFrame(0x8011);
    // Byte 16 is the mode and bytes 17-18 the big-endian value. Mode 2 is accepted and mode 3
    // refused.
    put(ts, 16, {2, 0x12, 0x34});
    TimeStampSetting s;
    ASSERT_FALSE(decodeTimeStamp(ts.data(), ts.size(), s));
    EXPECT_EQ(s.mode, 2);
    EXPECT_EQ(s.value, 0x1234);
    ts[16] = 3;
    EXPECT_TRUE(decodeTimeStamp(ts.data(), ts.size(), s));

    auto w = hostFrame(0x8020);
    // 0x24 is 36, whose low five bits give register 4. Bytes 17-18 carry the value 0x05E0.
    put(w, 16, {0x24, 0x05, 0xE0}); // register numbers travel in five bits
    PhyWrite pw;
    ASSERT_FALSE(decodePhyWrite(w.data(), w.size(), pw));
    EXPECT_EQ(pw.reg, 4);
    EXPECT_EQ(pw.value, 0x05E0);
}

TEST(FpgaDecode, ControlAndBitReversedBlocks) {
    auto c = hostFrame(0x8070);
    // 0x8002: the top bit sets begin and the low bits give blocksMinusOne 2. Clearing the top bit
    // clears begin.
    put(c, 16, {0x80, 0x02});
    FpgaControl fc;
    ASSERT_FALSE(decodeFpgaControl(c.data(), c.size(), fc));
    EXPECT_TRUE(fc.begin);
    EXPECT_EQ(fc.blocksMinusOne, 2);
    put(c, 16, {0x00, 0x02});
    ASSERT_FALSE(decodeFpgaControl(c.data(), c.size(), fc));
    EXPECT_FALSE(fc.begin);

    // A block frame is 272 bytes, 16 of header and 256 image bytes; 271 is refused.
    auto b = hostFrame(0x8072, 272);
    put(b, 16, {0x80, 0x05, 0xFF, 0x00, 0x01});
    uint8_t img[256];
    // Each image byte comes out bit-reversed: 0x80 becomes 0x01, 0x05 (00000101) becomes 0xA0
    // (10100000), 0x01 becomes 0x80, and 0xFF and 0x00 stay as they are.
    ASSERT_FALSE(decodeFpgaBlock(b.data(), b.size(), img));
    EXPECT_EQ(img[0], 0x01);
    EXPECT_EQ(img[1], 0xA0);
    EXPECT_EQ(img[2], 0xFF);
    EXPECT_EQ(img[3], 0x00);
    EXPECT_EQ(img[4], 0x80);
    b.resize(271);
    EXPECT_TRUE(decodeFpgaBlock(b.data(), b.size(), img));
}

} // namespace
} // namespace qx::emu
