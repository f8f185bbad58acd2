// Capture uploads of one tester port: received frames wait in a bounded queue and go to the host
// one upload frame at a time, each only after the host acknowledged the previous one.
//
// One frame (EtherType 0xFFAC), a captured frame of n <= 756 bytes:
//   14-15 code 0x0000 / 0x0100   20-23 n   28- the n bytes
// Two frames, n > 756: a first part of 784 bytes with EtherType 0xFFAD (header, n, the first 756
// bytes), then a continuation (0xFFAC, same code) with the remaining n - 756 bytes from byte 16.
#pragma once

#include "emulator/sim_output.h"
#include "emulator/sim_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx::emu::sim {

inline constexpr size_t kCaptureMaxLen = 2048; // longest frame a port can receive (2032)

class CaptureUploader {
public:
    explicit CaptureUploader(size_t capacity = 64);

    // Turning capture on starts with no acknowledgement outstanding; turning it off throws the
    // queue away.
    void setOn(bool on);
    bool on() const { return on_; }
    // Queues a copy of a received frame (at most kCaptureMaxLen bytes of it), or counts a drop.
    void capture(const uint8_t* frame, size_t len);
    void ack();
    // Appends the next upload frame to out when one may go now; returns whether it did.
    bool next(int port, const std::array<uint8_t, 6>& dst, const std::array<uint8_t, 6>& src,
              SimOutput& out);

    size_t queued() const { return count_; }
    bool awaitingAck() const { return awaiting_; }
    const CaptureStats& stats() const { return stats_; }

private:
    struct Slot {
        uint16_t len = 0;
        std::array<uint8_t, kCaptureMaxLen> bytes{};
    };
    std::vector<Slot> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
    bool on_ = false;
    bool awaiting_ = false;
    bool continuation_ = false; // the head's first part went out; its rest is next
    CaptureStats stats_;
};

} // namespace qx::emu::sim
