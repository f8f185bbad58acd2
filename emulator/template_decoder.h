// Traffic templates: the header frame (0x8060) and the data frames (0x8061) that load one
// template into a port, and the per-port assembly of them into TemplateRecords.
//
// Header frame                          First data frame
//   16-19 frame count - 1                 16-17 slot (2 x TemplateNo - 2, high byte + 0x40)
//   28    header flag                     20    stream id - 1 | flag bits    21 byte 21
//   29    header value - 1                22-23 length | 0x1000 flag | 0x4000 last | 0x8000
//   30-31 mask                            24-27 gap / 4 - 3 (bit 29: flag)  32- data (<= 1012)
// Second data frame (templates longer than 1012 bytes): 16-17 slot (odd), 20- the rest of the data.
#pragma once

#include "emulator/wire.h"

#include "emulator/state.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace qx::emu {

struct TemplateHeader {
    uint32_t countField = 0;
    uint8_t headerFlag = 0;
    uint8_t headerValue = 0;
    uint16_t mask = 0;
};

struct TemplateDataFrame {
    uint16_t slot = 0;
    bool slotFlag7 = false;
    uint32_t templateNo = 0;
    bool second = false; // odd slot: the rest of a long template
    // Fields of a first data frame.
    uint8_t byte20 = 0;
    uint8_t byte21 = 0;
    uint16_t lengthField = 0;
    uint16_t length = 0;
    uint32_t gapField = 0;
    bool gapFlag = false;
    uint64_t gapBits = 0;
    // Data bytes carried by this frame (for a second frame: everything from byte 20 on).
    const uint8_t* data = nullptr;
    size_t dataLen = 0;
};

Refusal decodeTemplateHeader(const uint8_t* frame, size_t len, TemplateHeader& out);
// Decodes a data frame; a first frame is checked against its own length field, a second frame
// only for its header (its length depends on the first frame).
Refusal decodeTemplateData(const uint8_t* frame, size_t len, TemplateDataFrame& out);

// Gap in bit times from the gap field: the field is the gap / 4 - 3, modulo 2^32.
uint64_t gapBitsFromField(uint32_t field, bool* flag);

// Joins header and data frames of one port into templates by TemplateNo.
class TemplateAssembler {
public:
    void onHeader(const TemplateHeader& h) { pendingHeader_ = h; }
    // Returns why the frame was refused, or nothing; orphan is set for a second frame that
    // belongs to no template in progress (answered, but it changes nothing).
    Refusal onData(const uint8_t* frame, size_t len, bool& orphan);
    const std::map<uint32_t, TemplateRecord>& templates() const { return templates_; }

private:
    std::optional<TemplateHeader> pendingHeader_;
    std::optional<uint32_t> inProgress_; // TemplateNo of a long template awaiting its second frame
    std::map<uint32_t, TemplateRecord> templates_;
};

} // namespace qx::emu
