// Command payloads byte for byte: templates, receive configuration, UDF, trailers, time stamp,
// media type writes, FPGA image scanning and blocks.
#include "api/proto/bytes.h"
#include "api/proto/fpga.h"
#include "api/proto/port_commands.h"
#include "api/proto/rx_config.h"
#include "api/proto/templates.h"
#include "shutdown_config.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qx::proto;

namespace {

// The baseline template has port 1, template 3, stream 5, length as given, gap 96, flags 0xA0 and
// the trailer on with tag "xtra". Data[i] holds i mod 256, so a test can tell which payload byte
// landed where; for example, Data[1012] is 0xF4.
TxPktTemplate streamTemplate(int32_t length) {
    TxPktTemplate t{};
    t.Port = 1;
    t.TemplateNo = 3;
    t.LastTemplate = 0;
    t.Byte21Low = 8;
    t.Length = length;
    t.FrameGap = 96;
    t.Flags = 0xA0;
    t.FrameCount = 0;
    t.TrailerEnable = 1;
    t.StreamId = 5;
    std::memcpy(t.TrailerTag, "xtra", 4);
    t.HeaderValue = 16;
    t.MaskBits = 10;
    for (int i = 0; i < 2032; ++i)
        t.Data[i] = static_cast<uint8_t>(i);
    return t;
}

// Big-endian reads: word joins two bytes high first, and dword joins two words high first, so
// bytes 00 00 00 15 read as 21.
uint16_t word(const uint8_t* f, size_t off) {
    return static_cast<uint16_t>(f[off] << 8 | f[off + 1]);
}
uint32_t dword(const uint8_t* f, size_t off) {
    return uint32_t{word(f, off)} << 16 | word(f, off + 2);
}

} // namespace

TEST(TemplateFrames, ShortStreamTemplate) {
    auto t = streamTemplate(64);
    const auto h = templateHeaderFrame(t);
    EXPECT_EQ(word(h.data(), 14), 0x8060);
    // Frame count 0 encodes as 0 here, and FieldEncodings shows 1 giving 0 and 100 giving 99.
    EXPECT_EQ(dword(h.data(), 16), 0u);
    EXPECT_EQ(h[28], 0);
    EXPECT_EQ(h[29], 15);
    EXPECT_EQ(word(h.data(), 30), 0x03FF);

    const auto frames = templateDataFrames(t);
    ASSERT_EQ(frames.size(), 1u);
    const auto& d = frames[0];
    // One data frame is 32 bytes before the payload plus the 64-byte length, which makes 96.
    ASSERT_EQ(d.size(), 96u);
    EXPECT_EQ(word(d.data(), 14), 0x8061);
    EXPECT_EQ(word(d.data(), 16), 0x0004); // slot 4, + 0x40 cancelled by flag bit 7
    EXPECT_EQ(d[20], 0x14);                // stream 5 - 1, + 0x10 for flag bit 5
    EXPECT_EQ(d[21], 8);
    EXPECT_EQ(word(d.data(), 22), 64);
    // The gap values across these tests (96 gives 21, 97 gives 22, 4 gives 0xFFFFFFFE) fit gap
    // divided by 4, rounded up, less 3.
    EXPECT_EQ(dword(d.data(), 24), 21u);
    // The payload starts at frame byte 32. With length 64, the tag takes payload bytes 48 to 51
    // and byte 55 becomes 4, while bytes 47 and 52 keep their Data values.
    EXPECT_EQ(std::memcmp(d.data() + 32 + 48, "xtra", 4), 0);
    EXPECT_EQ(d[32 + 55], 4);
    EXPECT_EQ(d[32 + 47], 47); // data around the trailer as given
    EXPECT_EQ(d[32 + 52], 52);

    t.Flags = 0x20;
    EXPECT_EQ(word(templateDataFrames(t)[0].data(), 16), 0x4004);
}

// A payload of up to 1012 bytes fits one frame of length plus 32 bytes. A longer one fills a
// 1044-byte first frame, and the rest goes after 20 header bytes of a second frame, which is
// padded with zeros to 60 bytes. For example, 1013 leaves 1 byte, giving 60; 1518 leaves 506,
// giving 526; and 2032 leaves 1020, giving 1040.
TEST(TemplateFrames, LongTemplatesSplitAfter1012Bytes) {
    struct Case {
        int32_t length;
        size_t secondLen;
    } cases[] = {{1012, 0}, {1013, 60}, {1518, 526}, {2032, 1040}};
    for (const auto& c : cases) {
        auto t = streamTemplate(c.length);
        // With the trailer off, the payload bytes are Data unchanged, so the loop below can
        // compare them with their index.
        t.TrailerEnable = 0;
        const auto frames = templateDataFrames(t);
        ASSERT_EQ(frames.size(), c.secondLen ? 2u : 1u) << c.length;
        if (!c.secondLen) {
            EXPECT_EQ(frames[0].size(), static_cast<size_t>(c.length) + 32);
            continue;
        }
        EXPECT_EQ(frames[0].size(), 1044u);
        const auto& s = frames[1];
        EXPECT_EQ(s.size(), c.secondLen) << c.length;
        // The second frame's word 16 is 5, one past the first frame's slot 4, and its word 18 is
        // zero.
        EXPECT_EQ(word(s.data(), 16), 0x0005);
        EXPECT_EQ(word(s.data(), 18), 0);
        const size_t rest = static_cast<size_t>(c.length) - 1012;
        for (size_t i = 0; i < rest; ++i)
            ASSERT_EQ(s[20 + i], static_cast<uint8_t>(1012 + i));
        for (size_t i = 20 + rest; i < s.size(); ++i)
            ASSERT_EQ(s[i], 0); // padding to the shortest frame
    }
}

// Each case edits one field of the baseline template and reads one field back. Worked values:
// header value 16 gives 15, 256 gives 0xFF, and 0 or 257 fall back to 0x0F. Mask bits n give the
// low n bits set, capped at 10, so 3 gives 7, 10 and 12 give 0x03FF, and 0 gives 0.
TEST(TemplateFrames, FieldEncodings) {
    struct Case {
        const char* name;
        void (*edit)(TxPktTemplate&);
        size_t offset;     // in the header frame when < 0x100, else data frame offset - 0x100
        uint32_t expected; // byte, or the 16/32-bit field for the named offsets
        // The number of bytes read, 1, 2 or 4.
        int width;
    } cases[] = {
        {"count 1", [](TxPktTemplate& t) { t.FrameCount = 1; }, 16, 0, 4},
        {"count 100", [](TxPktTemplate& t) { t.FrameCount = 100; }, 16, 99, 4},
        {"header flag", [](TxPktTemplate& t) { t.HeaderFlag = 1; }, 28, 0x80, 1},
        {"header value 0", [](TxPktTemplate& t) { t.HeaderValue = 0; }, 29, 0x0F, 1},
        {"header value 256", [](TxPktTemplate& t) { t.HeaderValue = 256; }, 29, 0xFF, 1},
        {"header value 257", [](TxPktTemplate& t) { t.HeaderValue = 257; }, 29, 0x0F, 1},
        {"mask 12", [](TxPktTemplate& t) { t.MaskBits = 12; }, 30, 0x03FF, 2},
        {"mask 0", [](TxPktTemplate& t) { t.MaskBits = 0; }, 30, 0, 2},
        {"mask 3", [](TxPktTemplate& t) { t.MaskBits = 3; }, 30, 7, 2},
        {"gap 97", [](TxPktTemplate& t) { t.FrameGap = 97; }, 0x100 + 24, 22, 4},
        {"gap 4 wraps", [](TxPktTemplate& t) { t.FrameGap = 4; }, 0x100 + 24, 0xFFFFFFFE, 4},
        {"last", [](TxPktTemplate& t) { t.LastTemplate = 1; }, 0x100 + 22, 0x4040, 2},
        {"length flag", [](TxPktTemplate& t) { t.LengthFlag = 1; }, 0x100 + 22, 0x1040, 2},
        {"flag bit 3", [](TxPktTemplate& t) { t.Flags = 0x08; }, 0x100 + 22, 0x8040, 2},
        {"flag bit 4 len", [](TxPktTemplate& t) { t.Flags = 0x10; }, 0x100 + 22, 0x8040, 2},
        {"flag bit 4 gap", [](TxPktTemplate& t) { t.Flags = 0x10; }, 0x100 + 24, 0x20000015, 4},
        {"flags 0,1,2", [](TxPktTemplate& t) { t.Flags = 0x07; }, 0x100 + 20, 0xE4, 1},
        {"stream 15", [](TxPktTemplate& t) { t.StreamId = 15, t.Flags = 0; }, 0x100 + 20, 0, 1},
        {"no trailer", [](TxPktTemplate& t) { t.TrailerEnable = 0, t.Flags = 0; }, 0x100 + 20, 0,
         1},
        {"byte21 high 7", [](TxPktTemplate& t) { t.Byte21High = 7; }, 0x100 + 21, 0x38, 1},
        {"byte21 high 31", [](TxPktTemplate& t) { t.Byte21High = 31; }, 0x100 + 21, 0xF8, 1},
        {"byte21 low 0x1FF", [](TxPktTemplate& t) { t.Byte21Low = 0x1FF; }, 0x100 + 21, 0xFF, 1},
    };
    for (const auto& c : cases) {
        auto t = streamTemplate(64);
        c.edit(t);
        const auto h = templateHeaderFrame(t);
        const auto d = templateDataFrames(t).at(0);
        const uint8_t* f = c.offset < 0x100 ? h.data() : d.data();
        const size_t off = c.offset < 0x100 ? c.offset : c.offset - 0x100;
        // The case's width picks a single byte, a word or a dword at the offset.
        const uint32_t got = c.width == 1 ? f[off] : c.width == 2 ? word(f, off) : dword(f, off);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The accepted lengths are 48 to 2032: 47 and 2033 give no frames, and neither do zero or negative
// lengths.
TEST(TemplateFrames, LengthOutOfRangeGivesNoDataFrames) {
    for (int32_t len : {-1, 0, 47, 2033, 100000})
        EXPECT_TRUE(templateDataFrames(streamTemplate(len)).empty()) << len;
    EXPECT_EQ(templateDataFrames(streamTemplate(48)).size(), 1u);
}

// Command 0x8105 carries capture flag bit 10 as 0x1000 in word 16, the limits 1518 (0x05EE) and 64
// (0x0040) in words 20 and 22, and zeros from byte 24 to 247 because there are no filters. Of the
// three booleans, the second sets bit 0 of word 16, the third alone sets 0x8000 in word 20, and
// all three together give word 16 0x9001.
TEST(RxConfigFrames, ShutdownConfiguration) {
    const auto f = rxConfigFrame(2, shutdownConfig(2), false, false, false);
    ASSERT_TRUE(f);
    EXPECT_EQ(word(f->data(), 14), 0x8105);
    EXPECT_EQ(word(f->data(), 16), 0x1000);
    EXPECT_EQ(word(f->data(), 20), 0x05EE);
    EXPECT_EQ(word(f->data(), 22), 0x0040);
    for (size_t i = 24; i < 248; ++i)
        ASSERT_EQ((*f)[i], 0) << i;
    EXPECT_EQ(word(rxConfigFrame(2, shutdownConfig(2), false, true, false)->data(), 16), 0x1001);
    EXPECT_EQ(word(rxConfigFrame(2, shutdownConfig(2), true, true, true)->data(), 16), 0x9001);
    EXPECT_EQ(word(rxConfigFrame(2, shutdownConfig(2), false, false, true)->data(), 20), 0x85EE);
    // The UDF command 0x8109 with both selectors zero sends a zero dword.
    const auto udf = udfFrame(2, shutdownConfig(2));
    EXPECT_EQ(word(udf.data(), 14), 0x8109);
    EXPECT_EQ(dword(udf.data(), 16), 0u);
}

// Capture flag bits do not keep their positions in word 16: bit 0 becomes 0x0008, bit 1 becomes
// 0x0004, bit 2 becomes 0x0010 and bit 9 becomes 0x0800. All eleven low bits together give 0x1FFC,
// and bit 11 is dropped.
TEST(RxConfigFrames, OptionBits) {
    struct Case {
        uint32_t flags;
        uint16_t word;
    } cases[] = {{1, 0x0008},     {2, 0x0004},     {4, 0x0010},
                 {0x200, 0x0800}, {0x7FF, 0x1FFC}, {0x800, 0}};
    for (const auto& c : cases) {
        auto cfg = shutdownConfig(1);
        cfg.CaptureFlags = c.flags;
        EXPECT_EQ(word(rxConfigFrame(1, cfg, false, false, false)->data(), 16), c.word) << c.flags;
    }
}

// Each field's descriptor word holds (size - 1) << 12 | offset: size 6 at offset 0 gives 0x5000,
// size 2 at 12 gives 0x100C, and size 1 at 2047 gives 0x07FF. Values and masks sit right-aligned
// in their slots, so a 1-byte 0xAB reads 0x000000AB. Filter B repeats filter A's layout 112 bytes
// on.
TEST(RxConfigFrames, MatchFieldsAreRightAlignedInTheirSlots) {
    RxCaptureConfig c = shutdownConfig(1);
    const uint8_t v1[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(c.FilterA.Value1, v1, 6);
    std::memset(c.FilterA.Mask1, 0xFF, 6);
    c.FilterA.Size[0] = 6;
    c.FilterA.Offset[0] = 0;
    c.FilterA.Value3[0] = 0x81;
    c.FilterA.Value3[1] = 0x00;
    c.FilterA.Value3[2] = 0x77; // beyond Size: not sent
    c.FilterA.Size[2] = 2;
    c.FilterA.Offset[2] = 12;
    c.FilterA.Value6[0] = 0xAB;
    c.FilterA.Mask6[0] = 0xCD;
    c.FilterA.Size[5] = 1;
    c.FilterA.Offset[5] = 2047;
    // Filter B sits 112 bytes further on.
    c.FilterB.Value2[0] = 0x11;
    c.FilterB.Value2[1] = 0x22;
    c.FilterB.Value2[2] = 0x33;
    c.FilterB.Size[1] = 3;
    c.FilterB.Offset[1] = 6;
    const auto f = rxConfigFrame(1, c, false, false, false);
    ASSERT_TRUE(f);
    const uint8_t* b = f->data();
    // Field 1 has size 6 at offset 0.
    EXPECT_EQ(word(b, 24), 0x5000);
    EXPECT_EQ(word(b, 32), 0x0102);
    EXPECT_EQ(dword(b, 40), 0x03040506u);
    EXPECT_EQ(word(b, 56), 0xFFFF);
    EXPECT_EQ(dword(b, 64), 0xFFFFFFFFu);
    // Field 3 has size 2 at offset 12, and only its first two value bytes reach the frame, so
    // dword 48 holds 0x8100 and the 0x77 is dropped.
    EXPECT_EQ(word(b, 28), 0x100C);
    EXPECT_EQ(dword(b, 48), 0x00008100u);
    EXPECT_EQ(word(b, 26), 0x0000); // size 0 counts as 1, offset 0
    EXPECT_EQ(word(b, 82), 0x07FF);
    EXPECT_EQ(dword(b, 100), 0x000000ABu);
    EXPECT_EQ(dword(b, 124), 0x000000CDu);
    // Filter B field 2, size 3 at offset 6, gives 0x2006, and its value 11 22 33 reads
    // right-aligned as 0x00112233.
    EXPECT_EQ(word(b, 26 + 112), 0x2006);
    EXPECT_EQ(word(b, 34 + 112), 0x0000);
    EXPECT_EQ(dword(b, 44 + 112), 0x00112233u);
}

// Each edit pushes one value just past its limit. The frame builder must then return nothing and
// the validity check must fail, so the two agree. The bounds shown are: high limit 2047 accepted
// and 2048 refused, field 1 size 6 accepted and 7 refused, field 3 size 5 refused, field 6 size 4
// accepted, and offsets up to 2047 accepted. A size of 0xFFFFFFFF is refused too.
TEST(RxConfigFrames, OutOfRangeArgumentsAreRefused) {
    struct Case {
        const char* name;
        void (*edit)(RxCaptureConfig&);
    } cases[] = {
        {"limit high", [](RxCaptureConfig& c) { c.LengthLimitHigh = 2048; }},
        {"limit low", [](RxCaptureConfig& c) { c.LengthLimitLow = 0xFFFF; }},
        {"field 3 size 5", [](RxCaptureConfig& c) { c.FilterA.Size[2] = 5; }},
        {"field 1 size 7", [](RxCaptureConfig& c) { c.FilterA.Size[0] = 7; }},
        {"field 6 offset", [](RxCaptureConfig& c) { c.FilterB.Offset[5] = 2048; }},
        {"huge size", [](RxCaptureConfig& c) { c.FilterB.Size[1] = 0xFFFFFFFF; }},
    };
    for (const auto& c : cases) {
        auto cfg = shutdownConfig(1);
        c.edit(cfg);
        EXPECT_FALSE(rxConfigFrame(1, cfg, false, false, false)) << c.name;
        EXPECT_FALSE(rxConfigValid(cfg)) << c.name;
    }
    // These values sit exactly at the accepted edges, so the frame must be built.
    auto ok = shutdownConfig(1);
    ok.FilterA.Size[0] = 6;
    ok.FilterA.Size[5] = 4;
    ok.LengthLimitHigh = 2047;
    EXPECT_TRUE(rxConfigFrame(1, ok, false, false, false));
}

// Selectors 0 to 5 map to themselves, 6 maps to 8, 8 maps to 10, and 9 or above gives 0. The frame
// packs byte 1, code 1, byte 2 and code 2 into one dword: 0x12, 8 (from selector 6), 0x34 and 3
// give 0x12083403.
TEST(RxConfigFrames, UdfSelectorCodes) {
    const std::pair<uint16_t, uint8_t> cases[] = {{0, 0},  {5, 5}, {6, 8},
                                                  {8, 10}, {9, 0}, {0xFFFF, 0}};
    for (auto [s, code] : cases)
        EXPECT_EQ(udfSelectCode(s), code) << s;
    auto c = shutdownConfig(1);
    c.UdfByte1 = 0x12;
    c.UdfSelect1 = 6;
    c.UdfByte2 = 0x34;
    c.UdfSelect2 = 3;
    EXPECT_EQ(dword(udfFrame(1, c).data(), 16), 0x12083403u);
}

TEST(SmallCommands, TrailersAndTimeStamp) {
    // The fields are, in order, port, position, enable and tag. Enable at position 0 gives 0xC000,
    // and the tag bytes read back big-endian as 0x78747261.
    RxXTrailerArgs rx{1, 0, 1, {'x', 't', 'r', 'a'}, 0};
    auto f = rxTrailerFrame(1, rx);
    ASSERT_TRUE(f);
    EXPECT_EQ(word(f->data(), 14), 0x8015);
    EXPECT_EQ(word(f->data(), 16), 0xC000);
    EXPECT_EQ(dword(f->data(), 20), 0x78747261u);
    rx.Enable = 0;
    rx.Position = 2047;
    // With enable off, word 16 holds just the position, and 2047 is the largest position accepted.
    EXPECT_EQ(word(rxTrailerFrame(1, rx)->data(), 16), 0x07FF);
    rx.Position = 2048;
    EXPECT_FALSE(rxTrailerFrame(1, rx));

    // The fields are, in order, port, position and flags 1 to 3. Flag 1 gives 0x4000 and flag 2
    // gives 0x2000, so {1, 1} gives 0x6000. Flag 2 with flag 3 of 7 adds 0x3000 to position 100
    // (0x64), giving 0x3064.
    TxXTrailerArgs tx{2, 0, 1, 1, 0, 0};
    auto t = txTrailerFrame(2, tx);
    EXPECT_EQ(word(t->data(), 14), 0x8116);
    EXPECT_EQ(word(t->data(), 16), 0x6000);
    tx = {2, 100, 0, 1, 7, 0};
    EXPECT_EQ(word(txTrailerFrame(2, tx)->data(), 16), 0x3064);
    tx.Position = 4000;
    EXPECT_FALSE(txTrailerFrame(2, tx));

    // The command is 0x8011. Byte 16 holds the second argument, the 16-bit value follows unaligned
    // at byte 17, and a second argument of 3 is refused.
    auto ts = timeStampFrame(1, 2, 0xBEEF);
    EXPECT_EQ(word(ts->data(), 14), 0x8011);
    EXPECT_EQ((*ts)[16], 2);
    EXPECT_EQ(word(ts->data(), 17), 0xBEEF);
    EXPECT_FALSE(timeStampFrame(1, 3, 0));
}

// Each result is a list of (register, value) writes. Every case shown starts with register 0 set
// to 0x8000 and ends with a register 0 write. Where register 4 is written, the ability mask's low
// four bits go in shifted left by 5, plus 0x0400 when the last argument is true. For example, mask
// 15 with true gives 0x05E0, mask 3 gives 0x0060, and mask 0xFF gives 0x01E0.
TEST(SmallCommands, MediaTypeWrites) {
    using W = std::vector<std::pair<uint8_t, uint16_t>>;
    EXPECT_EQ(mediaTypeWrites(2, 15, false), (W{{0, 0x8000}, {0, 0x2000}}));
    EXPECT_EQ(mediaTypeWrites(3, 15, true), (W{{0, 0x8000}, {4, 0x0400}, {0, 0x2100}}));
    EXPECT_EQ(mediaTypeWrites(0, 0, false), (W{{0, 0x8000}, {0, 0x0000}}));
    EXPECT_EQ(mediaTypeWrites(7, 15, true), (W{{0, 0x8000}, {4, 0x05E0}, {0, 0x1200}}));
    EXPECT_EQ(mediaTypeWrites(5, 3, false), (W{{0, 0x8000}, {4, 0x0060}, {0, 0x1200}}));
    EXPECT_EQ(mediaTypeWrites(200, 0xFF, false), (W{{0, 0x8000}, {4, 0x01E0}, {0, 0x1200}}));
}

TEST(Fpga, ScanBlocksAndBitOrder) {
    EXPECT_EQ(reverseBits(0x01), 0x80);
    EXPECT_EQ(reverseBits(0xA0), 0x05);
    EXPECT_EQ(reverseBits(0xFF), 0xFF);

    // The file is fed in chunks until the scanner reports done, and finish() runs even when the
    // loop stops early.
    auto scan = [](const std::vector<uint8_t>& file, size_t chunk) {
        FpgaScanner s;
        for (size_t i = 0; i < file.size() && !s.done(); i += chunk)
            s.feed(file.data() + i, std::min(chunk, file.size() - i));
        s.finish();
        return s;
    };
    // Each file is markerAt bytes of 0x40, then the marker 40 00 01 00, then data, then ffBlocks
    // blocks of 256 0xFF bytes. Blocks count in 256-byte units up to and including the first
    // all-0xFF block. For example, 512 data bytes plus one FF block give 3, and 256 data bytes
    // plus two FF blocks give 2.
    struct Case {
        const char* name;
        size_t markerAt; // SIZE_MAX: no marker
        size_t data;
        size_t ffBlocks;
        uint32_t blocks;
    } cases[] = {
        {"marker at 100, 512 bytes, FF block", 100, 512, 1, 3},
        {"stops at the first FF block", 100, 256, 2, 2},
        {"ends with the file", 0, 512, 0, 2},
        {"last byte short", 0, 511, 0, 2}, // the read meeting the end gives one 0xFF
        {"two bytes short", 0, 510, 0, 1},
        {"no whole block", 10, 100, 0, 0},
        {"no marker", SIZE_MAX, 1024, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file(c.markerAt == SIZE_MAX ? 0 : c.markerAt, 0x40);
        if (c.markerAt != SIZE_MAX)
            file.insert(file.end(), {0x40, 0x00, 0x01, 0x00});
        for (size_t i = 0; i < c.data; ++i)
            file.push_back(static_cast<uint8_t>(i % 251));
        file.insert(file.end(), c.ffBlocks * 256, 0xFF);
        // Chunk sizes of 1, 7 and 4096 check that splitting the file into different reads never
        // changes the results.
        for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}}) {
            const auto s = scan(file, chunk);
            EXPECT_EQ(s.markerFound(), c.markerAt != SIZE_MAX) << c.name;
            if (c.markerAt != SIZE_MAX) {
                EXPECT_EQ(s.imageStart(), c.markerAt + 4) << c.name;
            }
            EXPECT_EQ(s.blocks(), c.blocks) << c.name << " chunk " << chunk;
        }
    }
    // A marker split by a near-match ("40 40 00 01 00") is still found.
    EXPECT_TRUE(scan({0x40, 0x40, 0x00, 0x01, 0x00}, 1).markerFound());
}

// fpgaBeginFrame accepts counts from 1 to 2049 and puts count - 1 in word 16 with 0x8000 set: 2049
// gives 0x8800 and 3 gives 0x8002. The end frame carries count - 1 without 0x8000.
TEST(Fpga, ControlAndBlockFrames) {
    EXPECT_FALSE(fpgaBeginFrame(0));
    EXPECT_FALSE(fpgaBeginFrame(2050));
    EXPECT_FALSE(fpgaBeginFrame(65537));
    const auto b = fpgaBeginFrame(2049);
    ASSERT_TRUE(b);
    EXPECT_EQ(word(b->data(), 14), 0x8070);
    EXPECT_EQ(word(b->data(), 16), 0x8800);
    EXPECT_EQ(word(fpgaBeginFrame(3)->data(), 16), 0x8002);
    EXPECT_EQ(word(fpgaEndFrame(3).data(), 16), 0x0002);
    EXPECT_EQ(word(fpgaFinishedFrame().data(), 14), 0x8071);
    uint8_t block[256];
    for (int i = 0; i < 256; ++i)
        block[i] = static_cast<uint8_t>(i);
    // A block frame is 16 bytes before the data plus 256 data bytes, 272 in all, with every data
    // byte bit-reversed.
    const auto f = fpgaBlockFrame(block);
    EXPECT_EQ(f.size(), 272u);
    EXPECT_EQ(word(f.data(), 14), 0x8072);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(f[16 + i], reverseBits(static_cast<uint8_t>(i)));
}
