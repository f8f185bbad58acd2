// Frames the simulation sends to the host (counter reports, capture uploads), collected in one
// reusable buffer: the caller sends them on, then clears it; its memory is kept for next time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qx::emu::sim {

class SimOutput {
public:
    struct Frame {
        const uint8_t* bytes;
        size_t len;
    };

    // Room for one frame of len bytes, zeroed.
    uint8_t* append(size_t len) {
        const size_t at = bytes_.size();
        bytes_.resize(at + len);
        index_.push_back({at, len});
        std::memset(bytes_.data() + at, 0, len);
        return bytes_.data() + at;
    }
    size_t count() const { return index_.size(); }
    Frame frame(size_t i) const { return {bytes_.data() + index_[i].at, index_[i].len}; }
    void clear() {
        bytes_.clear();
        index_.clear();
    }

private:
    struct Entry {
        size_t at;
        size_t len;
    };
    std::vector<uint8_t> bytes_;
    std::vector<Entry> index_;
};

} // namespace qx::emu::sim
