// Capture queue and upload framing.
#include "emulator/sim_capture.h"

#include "api/proto/codes.h"
#include "emulator/wire.h"

#include <algorithm>
#include <cstring>

namespace qx::emu::sim {

// At least one slot is made, so a capacity of 0 still queues one frame.
CaptureUploader::CaptureUploader(size_t capacity) : slots_(std::max<size_t>(capacity, 1)) {}

void CaptureUploader::setOn(bool on) {
    if (!on) {
        // Turning off counts each still-queued frame as discarded and drops a half-sent two-part
        // upload; awaiting_ is left as it was.
        stats_.discarded += count_;
        head_ = count_ = 0;
        continuation_ = false;
    }
    // Only an off-to-on change clears the outstanding acknowledgement; setOn(true) while already
    // on keeps waiting.
    if (on && !on_)
        awaiting_ = false;
    on_ = on;
}

void CaptureUploader::capture(const uint8_t* frame, size_t len) {
    if (!on_)
        return;
    // A full queue drops the newly received frame; the queued ones are kept.
    if (count_ == slots_.size()) {
        ++stats_.dropped;
        return;
    }
    Slot& s = slots_[(head_ + count_) % slots_.size()];
    // Longer frames are cut to kCaptureMaxLen bytes, and the cut length is the one uploaded.
    s.len = static_cast<uint16_t>(std::min(len, kCaptureMaxLen));
    std::memcpy(s.bytes.data(), frame, s.len);
    ++count_;
    ++stats_.captured;
}

void CaptureUploader::ack() {
    // An acknowledgement with no upload outstanding is only counted.
    if (!awaiting_) {
        ++stats_.strayAcks;
        return;
    }
    awaiting_ = false;
    ++stats_.acks;
}

bool CaptureUploader::next(int port, const std::array<uint8_t, 6>& dst,
                           const std::array<uint8_t, 6>& src, SimOutput& out) {
    if (!on_ || awaiting_ || count_ == 0)
        return false;
    const Slot& s = slots_[head_];
    const uint16_t code =
        static_cast<uint16_t>(proto::kCodeUpload | (port == 1 ? 0 : proto::kPort2));
    auto header = [&](uint8_t* f, uint16_t etherType) {
        std::memcpy(f, dst.data(), 6);
        std::memcpy(f + 6, src.data(), 6);
        putBe16(f + proto::kOffEtherType, etherType);
        putBe16(f + proto::kOffCode, code);
    };
    bool done = true;
    if (continuation_) {
        // The rest starts after the first part's data: with the 756 bytes of the header layout, n
        // = 1000 leaves 244 bytes for the continuation.
        const size_t rest = s.len - proto::kUploadFirstPartData;
        // Padded up to the minimum frame length when the remaining bytes are few.
        uint8_t* f = out.append(std::max(proto::kMinFrameLen, proto::kOffPayload + rest));
        header(f, proto::kEtherTypeControl);
        std::memcpy(f + proto::kOffPayload, s.bytes.data() + proto::kUploadFirstPartData, rest);
        continuation_ = false;
    } else if (s.len <= proto::kUploadFirstPartData) {
        uint8_t* f = out.append(std::max(proto::kMinFrameLen, proto::kUploadDataOffset + s.len));
        header(f, proto::kEtherTypeControl);
        putBe32(f + proto::kUploadLengthOffset, s.len);
        std::memcpy(f + proto::kUploadDataOffset, s.bytes.data(), s.len);
    } else {
        uint8_t* f = out.append(proto::kUploadFirstPartLen);
        header(f, proto::kEtherTypeFirstPart);
        putBe32(f + proto::kUploadLengthOffset, s.len);
        std::memcpy(f + proto::kUploadDataOffset, s.bytes.data(), proto::kUploadFirstPartData);
        continuation_ = true;
        done = false;
        ++stats_.twoPart;
    }
    // The head slot is freed only after its last part goes out, so a two-part frame costs two
    // acknowledgements.
    if (done) {
        head_ = (head_ + 1) % slots_.size();
        --count_;
    }
    ++stats_.uploads;
    awaiting_ = true;
    return true;
}

} // namespace qx::emu::sim
