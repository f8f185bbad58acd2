// Builds tester frames byte by byte from the report byte tables, independently of the decoder's
// own offsets, for the stats tests and benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/stats/host_clock.h"

namespace qx::stats::testing {

// Holds a zero-filled frame of a fixed length and writes big-endian fields at byte offsets. The
// constructor writes two 16-bit header fields at offsets 12 and 14. Each setter returns the same
// object, so calls chain as in CounterReport::frame.
class FrameBytes {
public:
    FrameBytes(size_t length, uint16_t etherType, uint16_t code) : bytes_(length, 0) {
        put(12, etherType, 2);
        put(14, code, 2);
    }
    FrameBytes& u8(size_t off, uint8_t v) { return put(off, v, 1); }
    FrameBytes& be16(size_t off, uint16_t v) { return put(off, v, 2); }
    FrameBytes& be32(size_t off, uint32_t v) { return put(off, v, 4); }
    FrameBytes& be64(size_t off, uint64_t v) { return put(off, v, 8); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    // Writes the low n bytes of v, most significant first, by shifting right 8*(n-1-i) for byte i.
    // For example, put(off, 0x0102, 2) stores 0x01 then 0x02. A field that would run past the end
    // is skipped whole rather than cut short, so a short length keeps only the fields that fit.
    FrameBytes& put(size_t off, uint64_t v, size_t n) {
        if (off + n > bytes_.size())
            return *this; // fields past a deliberately short frame are left out
        for (size_t i = 0; i < n; ++i)
            bytes_[off + i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
        return *this;
    }
    std::vector<uint8_t> bytes_;
};

// The counters of one counter report, placed at the positions of the byte table.
struct CounterReport {
    uint64_t RxPkt = 0, RxByte = 0, TxPkt = 0, TxByte = 0;
    uint64_t Broadcast = 0, Multicast = 0, Unicast = 0, Pause = 0, Vlan = 0;
    uint64_t TcpChecksumError = 0, IpChecksumError = 0, AlignmentError = 0, DribbleError = 0;
    uint64_t CrcError = 0, ExtraCounter1 = 0, ExtraCounter2 = 0;
    uint64_t BroadcastBytes = 0, MulticastBytes = 0, UnicastBytes = 0;
    uint64_t RxStreamPkt[8] = {}, RxStreamByte[8] = {}, RxStreamLatencySum[8] = {};
    uint64_t TxStreamPkt[8] = {}, TxStreamByte[8] = {};
    uint32_t TimeStamp = 0;

    // The default length of 1164 ends exactly after the 4-byte TimeStamp at 1160; a shorter length
    // drops the trailing fields. Offsets that no counter names stay zero. Receive stream i takes a
    // 32-byte slot from 392, with packets, bytes and latency sum at +0, +8 and +16. Transmit
    // stream i takes a 16-byte slot from 904. For i = 7, the receive packets land at 616 and the
    // transmit bytes at 1024.
    std::vector<uint8_t> frame(int port, size_t length = 1164) const {
        // Port 1 gets one header code; any other port gets the other.
        FrameBytes f(length, 0xFFAC, port == 1 ? 0x2010 : 0x2110);
        f.be64(16, RxPkt).be64(32, RxByte);
        f.be64(40, Broadcast).be64(48, Multicast).be64(56, Unicast).be64(64, Pause).be64(72, Vlan);
        f.be64(96, TcpChecksumError).be64(104, IpChecksumError).be64(112, AlignmentError);
        f.be64(120, DribbleError).be64(128, CrcError).be64(136, ExtraCounter1);
        f.be64(144, ExtraCounter2);
        f.be64(192, BroadcastBytes).be64(200, MulticastBytes).be64(208, UnicastBytes);
        f.be64(328, TxPkt).be64(336, TxByte);
        for (size_t i = 0; i < 8; ++i) {
            f.be64(392 + 32 * i, RxStreamPkt[i]);
            f.be64(400 + 32 * i, RxStreamByte[i]);
            f.be64(408 + 32 * i, RxStreamLatencySum[i]);
            f.be64(904 + 16 * i, TxStreamPkt[i]);
            f.be64(912 + 16 * i, TxStreamByte[i]);
        }
        f.be32(1160, TimeStamp);
        return f.bytes();
    }
};

// Returns constant values, so output that embeds the host's time comes out the same on every run.
class FixedClock final : public HostClock {
public:
    uint32_t calendarSeconds() const override { return 1700000000u; }
    std::string localDateTimeText() const override { return "12/12/2026 13:28:23"; }
};

} // namespace qx::stats::testing
