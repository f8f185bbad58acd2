// Counter report layout.
#include "emulator/sim_counter_report.h"

#include "api/proto/codes.h"
#include "emulator/wire.h"

#include <cstring>

namespace qx::emu::sim {

namespace {
// Writes the high 32 bits first, then the low ones, so the 8 bytes come out big-endian through
// putBe32.
void putBe64(uint8_t* p, uint64_t v) {
    putBe32(p, static_cast<uint32_t>(v >> 32));
    putBe32(p + 4, static_cast<uint32_t>(v));
}
} // namespace

void writeCounterReport(int port, const PortCounters& c, uint32_t timeStamp,
                        const std::array<uint8_t, 6>& dst, const std::array<uint8_t, 6>& src,
                        uint8_t* out) {
    // Zeroing first leaves every byte not written below at zero, such as 24..31, 80..95, 152..191
    // and the last 8 bytes of each 32-byte stream slot.
    std::memset(out, 0, kCounterReportLen);
    std::memcpy(out, dst.data(), 6);
    std::memcpy(out + 6, src.data(), 6);
    putBe16(out + proto::kOffEtherType, proto::kEtherTypeControl);
    // Port 1 gives the plain report code; any other value, 2 included, adds the kPort2 bit.
    putBe16(out + proto::kOffCode,
            static_cast<uint16_t>(proto::kCodeCounterReport | (port == 1 ? 0 : proto::kPort2)));
    // Fixed offsets of the port counters, each an 8-byte big-endian value.
    const struct {
        size_t at;
        uint64_t value;
    } fields[] = {
        {16, c.rxFrames},
        {32, c.rxBytes},
        {40, c.broadcast},
        {48, c.multicast},
        {56, c.unicast},
        {64, c.pause},
        {72, c.vlan},
        {96, c.tcpChecksumErrors},
        {104, c.ipChecksumErrors},
        {112, c.alignmentErrors},
        {120, c.dribbleErrors},
        {128, c.crcErrors},
        {136, c.extra1},
        {144, c.extra2},
        {192, c.broadcastBytes},
        {200, c.multicastBytes},
        {208, c.unicastBytes},
        {328, c.txFrames},
        {336, c.txBytes},
    };
    for (const auto& f : fields)
        putBe64(out + f.at, f.value);
    // Stream i has its rx slot at 392 + 32 i and its tx slot at 904 + 16 i; for i = 7 these are
    // 616..639 and 1016..1031.
    for (size_t i = 0; i < kStreams; ++i) {
        const StreamCounters& s = c.streams[i];
        putBe64(out + 392 + 32 * i, s.rxFrames);
        putBe64(out + 400 + 32 * i, s.rxBytes);
        putBe64(out + 408 + 32 * i, s.rxLatencyTicks);
        putBe64(out + 904 + 16 * i, s.txFrames);
        putBe64(out + 912 + 16 * i, s.txBytes);
    }
    // The 32-bit time stamp fills the last 4 bytes: 1160 + 4 = kCounterReportLen.
    putBe32(out + 1160, timeStamp);
}

} // namespace qx::emu::sim
