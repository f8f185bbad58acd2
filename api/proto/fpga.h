// FPGA image download: finding the image in a file, its 256-byte blocks with every byte's bits
// reversed, and the frames around the transfer.
//
//   control 0x8070  16-17: 0x8000 begin | blocks - 1   (end: the same without 0x8000)
//   block   0x8072  16-271: 256 image bytes, bits reversed
//   finished 0x8071, answered later by the report 0x2003 "FPGA configured"
#pragma once

#include "api/proto/frame.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qx::proto {

inline constexpr uint8_t kFpgaMarker[4] = {0x40, 0x00, 0x01, 0x00};
inline constexpr uint32_t kFpgaMaxBlocks = 2049; // n = blocks - 1 may be at most 2048

uint8_t reverseBits(uint8_t b);

// Fed the file's bytes in order, then finish(): where the image starts and how many blocks it
// has. The byte stream ends with one 0xFF, as the read that meets the end of the file gives.
class FpgaScanner {
public:
    void feed(const uint8_t* bytes, size_t n);
    void finish();
    bool done() const { return done_; }
    bool markerFound() const { return imageStart_.has_value(); }
    uint64_t imageStart() const { return imageStart_.value_or(0); }
    uint32_t blocks() const { return blocks_; }

private:
    void take(uint8_t b);
    uint64_t position_ = 0;
    uint32_t matched_ = 0;
    std::optional<uint64_t> imageStart_;
    uint32_t inBlock_ = 0;
    bool blockAllFF_ = true;
    uint32_t blocks_ = 0;
    bool done_ = false;
};

// The begin frame, or nothing when the block count gives n above 2048 (also for 0 blocks).
std::optional<ShortFrame> fpgaBeginFrame(uint32_t blocks);
ShortFrame fpgaEndFrame(uint32_t blocks);
ShortFrame fpgaFinishedFrame();
// Block frame from 256 bytes as they stand in the file.
std::array<uint8_t, kFpgaBlockFrameLen> fpgaBlockFrame(const uint8_t* fileBytes);

} // namespace qx::proto
