// Template header and data frame decoding, and assembly per port.
#include "emulator/template_decoder.h"

#include "api/proto/codes.h"
#include "emulator/wire.h"

#include <algorithm>

namespace qx::emu {

namespace {
// The length field's low 11 bits could hold up to 2047, but decodeTemplateData refuses any
// template length outside 48..2032.
constexpr uint16_t kMinTemplateLen = 48;
constexpr uint16_t kMaxTemplateLen = 2032;
// A first data frame carries its data after the header fields in bytes 20..31. A second frame's
// data starts right after the slot area, at byte 20.
constexpr size_t kFirstDataOffset = 32;
constexpr size_t kSecondDataOffset = 20;
constexpr uint32_t kGapFlagBit = 0x20000000; // bit 5 of byte 24

// The trailer is searched only once the whole data is present, so a long template is checked only
// after its second frame. For example, with a length of 64 the tag is bytes 48..51, and byte 55
// must equal the stream id minus one.
void findTrailer(TemplateRecord& t) {
    // A trailer carries its tag at Length - 16 and the stream id - 1 at Length - 9.
    if (t.length < 16 || t.data.size() < t.length)
        return;
    const size_t tagAt = t.length - 16u;
    std::array<uint8_t, 4> tag{};
    std::copy_n(t.data.begin() + static_cast<long>(tagAt), 4, tag.begin());
    // A tag of four zero bytes is not taken as a trailer, whatever byte Length - 9 holds.
    const bool tagSet = tag[0] | tag[1] | tag[2] | tag[3];
    if (tagSet && t.data[t.length - 9u] == static_cast<uint8_t>(t.streamId - 1)) {
        t.trailerFound = true;
        t.trailerPosition = static_cast<uint16_t>(tagAt);
        t.trailerTag = tag;
    }
}
} // namespace

// For example, field 22 gives (22 + 3) * 4 = 100 bit times. A field with bit 29 set has that bit
// reported through flag and cleared before scaling. flag may be null when the caller does not want
// it.
uint64_t gapBitsFromField(uint32_t field, bool* flag) {
    // Gaps below 12 bit times wrap to 0xFFFFFFFD..0xFFFFFFFF; they leave no room for the flag.
    if (field >= 0xFFFFFFFDu) {
        if (flag)
            *flag = false;
        // The 32-bit cast keeps the wrap: 0xFFFFFFFD gives a gap of 0 and 0xFFFFFFFF gives 8.
        return static_cast<uint64_t>(static_cast<uint32_t>(field + 3u)) * 4u;
    }
    if (flag)
        *flag = field & kGapFlagBit;
    return (static_cast<uint64_t>(field & ~kGapFlagBit) + 3u) * 4u;
}

Refusal decodeTemplateHeader(const uint8_t* frame, size_t len, TemplateHeader& out) {
    if (len != proto::kMinFrameLen)
        return lengthRefusal("template header: frame length is not 60");
    WireReader r(frame, len);
    // Fields are read into a local record, so out is left untouched when the frame is refused.
    TemplateHeader h;
    h.countField = r.be32(16);
    h.headerFlag = r.u8(28);
    h.headerValue = r.u8(29);
    h.mask = r.be16(30);
    if (!r.ok())
        return lengthRefusal("template header: short frame");
    out = h;
    return {};
}

Refusal decodeTemplateData(const uint8_t* frame, size_t len, TemplateDataFrame& out) {
    WireReader r(frame, len);
    TemplateDataFrame d;
    const uint8_t hi = r.u8(16);
    const uint8_t lo = r.u8(17);
    if (!r.ok() || len < proto::kMinFrameLen)
        return lengthRefusal("template data: short frame");
    // The slot's high byte gets 0x40, unless flag bit 7 added a further 0xC0 (0x100 in all).
    d.slotFlag7 = hi < 0x40;
    // For example, hi 0x40 and lo 0x04 give slot 4, which is TemplateNo 3, and the slot is even,
    // so this is a first frame. hi 0x41 and lo 0x05 give slot 261, the second frame of TemplateNo
    // 131.
    d.slot = static_cast<uint16_t>((d.slotFlag7 ? hi : hi - 0x40) << 8 | lo);
    d.templateNo = d.slot / 2u + 1u;
    d.second = d.slot & 1u;
    // A second frame's length is not checked here; the assembler checks it against the template it
    // continues.
    if (d.second) {
        d.data = r.pointer(kSecondDataOffset, len - kSecondDataOffset);
        d.dataLen = len - kSecondDataOffset;
        out = d;
        return {};
    }
    d.byte20 = r.u8(20);
    d.byte21 = r.u8(21);
    d.lengthField = r.be16(22);
    d.gapField = r.be32(24);
    if (!r.ok())
        return lengthRefusal("template data: short frame");
    // Bits 12, 14 and 15 are flags, so only bits 0..10 form the length.
    d.length = d.lengthField & 0x07FF;
    if (d.length < kMinTemplateLen || d.length > kMaxTemplateLen)
        return valueRefusal("template data: length out of 48..2032");
    // A first frame carries at most kTemplateDataMax bytes of data; the rest goes in the second
    // frame. For example, a length of 100 carries 100 bytes, so the frame must be 132 bytes long.
    const size_t carried = std::min<size_t>(d.length, proto::kTemplateDataMax);
    if (len != kFirstDataOffset + carried)
        return lengthRefusal("template data: frame length does not match the length field");
    d.gapBits = gapBitsFromField(d.gapField, &d.gapFlag);
    d.data = r.pointer(kFirstDataOffset, carried);
    d.dataLen = carried;
    if (!r.ok())
        return lengthRefusal("template data: short frame");
    out = d;
    return {};
}

Refusal TemplateAssembler::onData(const uint8_t* frame, size_t len, bool& orphan) {
    orphan = false;
    TemplateDataFrame d;
    if (const Refusal refused = decodeTemplateData(frame, len, d))
        return refused;
    if (d.second) {
        // inProgress_ is set only while a long template is waiting, so a second frame whose
        // TemplateNo does not match is answered but changes nothing.
        auto it = inProgress_ ? templates_.find(*inProgress_) : templates_.end();
        if (it == templates_.end() || it->first != d.templateNo) {
            orphan = true;
            return {};
        }
        TemplateRecord& t = it->second;
        const size_t rest = t.length - proto::kTemplateDataMax;
        // With the 1012 data bytes of a first frame, t.length - 992 is the 20 header bytes plus
        // the rest. Short rests are padded up to a 60-byte frame: a length of 1030 leaves 18 bytes
        // in a 60-byte frame.
        if (len != std::max<size_t>(proto::kMinFrameLen, t.length - 992u))
            return lengthRefusal("template data: second frame length does not match the template");
        // Only the rest of the data is appended, so any padding is dropped.
        t.data.insert(t.data.end(), d.data, d.data + rest);
        t.complete = true;
        findTrailer(t);
        // After this reset, a repeated second frame counts as an orphan.
        inProgress_.reset();
        return {};
    }

    // A first frame starts a new record, which replaces any template with the same number and
    // abandons any long template still waiting for its second frame.
    TemplateRecord t;
    t.templateNo = d.templateNo;
    // A header is used by the next first data frame only. A data frame with no header before it
    // leaves headerSeen false.
    if (pendingHeader_) {
        t.headerSeen = true;
        t.countField = pendingHeader_->countField;
        // The field is the count minus one, so a field of 9 means 10 frames. A field of 0xFFFFFFFF
        // also wraps to 0.
        t.frameCount = t.countField == 0 ? 0 : t.countField + 1;
        t.headerFlag = pendingHeader_->headerFlag;
        t.headerValue = pendingHeader_->headerValue;
        t.mask = pendingHeader_->mask;
        pendingHeader_.reset();
    }
    t.slotFlag7 = d.slotFlag7;
    t.byte20 = d.byte20;
    t.byte21 = d.byte21;
    t.streamId = static_cast<uint8_t>((d.byte20 & 0x0F) + 1);
    t.txFlags = d.byte20 & 0xF0;
    t.lengthField = d.lengthField;
    t.length = d.length;
    t.last = d.lengthField & 0x4000;
    t.lengthFlag = d.lengthField & 0x1000;
    t.lengthBit15 = d.lengthField & 0x8000;
    t.gapField = d.gapField;
    t.gapFlag = d.gapFlag;
    t.gapBits = d.gapBits;
    t.data.assign(d.data, d.data + d.dataLen);
    t.complete = t.length <= proto::kTemplateDataMax;
    if (t.complete) {
        findTrailer(t);
        inProgress_.reset();
    } else {
        inProgress_ = t.templateNo;
    }
    templates_[t.templateNo] = std::move(t);
    return {};
}

} // namespace qx::emu
