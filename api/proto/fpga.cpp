// FPGA image scanning and transfer frames.
#include "api/proto/fpga.h"

#include "api/proto/bytes.h"

namespace qx::proto {

// Swaps nibbles, then bit pairs, then single bits: 0x01 becomes 0x10, then 0x40, then 0x80.
uint8_t reverseBits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

// position_ counts bytes after the increment, so a marker in offsets 0 to 3 makes imageStart 4,
// the offset of the first image byte.
void FpgaScanner::take(uint8_t b) {
    ++position_;
    if (!imageStart_) {
        // The marker has no repeated prefix, so a mismatch restarts at this byte.
        if (b == kFpgaMarker[matched_])
            ++matched_;
        else
            matched_ = b == kFpgaMarker[0] ? 1 : 0;
        if (matched_ == 4)
            imageStart_ = position_;
        return;
    }
    blockAllFF_ = blockAllFF_ && b == 0xFF;
    // The block that ends the scan, all-0xFF or not, is counted in blocks_; a partial block at the
    // end of the stream is not.
    if (++inBlock_ == kFpgaBlockLen) {
        ++blocks_;
        // Past the most blocks a download may have the answer is known: stop reading.
        if (blockAllFF_ || blocks_ > kFpgaMaxBlocks)
            done_ = true;
        inBlock_ = 0;
        blockAllFF_ = true;
    }
}

void FpgaScanner::feed(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n && !done_; ++i)
        take(bytes[i]);
}

// The one 0xFF counts only if it completes an all-0xFF block, such as after 255 trailing 0xFF
// bytes; done is set either way.
void FpgaScanner::finish() {
    if (!done_)
        take(0xFF);
    done_ = true;
}

std::optional<ShortFrame> fpgaBeginFrame(uint32_t blocks) {
    // With 0 blocks, n wraps to 0xFFFF and fails the first test; the second test catches counts
    // whose 16-bit truncation would look small.
    const uint16_t n = static_cast<uint16_t>(blocks - 1);
    if (n > kFpgaMaxBlocks - 1 || blocks > kFpgaMaxBlocks)
        return std::nullopt;
    ShortFrame f = commandFrame(commandCode(kFnFpgaControl, 1));
    putBe16(f.data(), 16, static_cast<uint16_t>(0x8000 | n));
    return f;
}

ShortFrame fpgaEndFrame(uint32_t blocks) {
    ShortFrame f = commandFrame(commandCode(kFnFpgaControl, 1));
    // Takes any count without a check and keeps only the low 15 bits, so the begin flag 0x8000 is
    // never set.
    putBe16(f.data(), 16, static_cast<uint16_t>((blocks - 1) & 0x7FFF));
    return f;
}

ShortFrame fpgaFinishedFrame() {
    return commandFrame(commandCode(kFnFpgaFinished, 1));
}

// Reads exactly kFpgaBlockLen bytes from fileBytes and writes them from byte 16, each with its
// bits reversed.
std::array<uint8_t, kFpgaBlockFrameLen> fpgaBlockFrame(const uint8_t* fileBytes) {
    std::array<uint8_t, kFpgaBlockFrameLen> f{};
    writeHeader(f.data(), commandCode(kFnFpgaBlock, 1));
    for (size_t i = 0; i < kFpgaBlockLen; ++i)
        f[16 + i] = reverseBits(fileBytes[i]);
    return f;
}

} // namespace qx::proto
