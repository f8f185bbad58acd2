// Counter report (0x2010 port 1, 0x2110 port 2): what a tester port sends once a second while
// its counters run. Every counter is 64-bit big-endian; the time stamp is 32-bit.
//
//   16 rx frames    32 rx bytes      40 broadcast   48 multicast   56 unicast   64 pause
//   72 VLAN         96 TCP checksum  104 IP checksum  112 alignment  120 dribble  128 CRC
//   136, 144 further counters   192 / 200 / 208 broadcast / multicast / unicast bytes
//   328 tx frames   336 tx bytes
//   392 + 32 i  stream i+1: rx frames, +8 rx bytes, +16 latency sum (0.4 us ticks)
//   904 + 16 i  stream i+1: tx frames, +8 tx bytes
//   1160 time stamp (0.4 us ticks, wraps at 2^32)
#pragma once

#include "emulator/sim_types.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qx::emu::sim {

inline constexpr size_t kCounterReportLen = 1164;

// Writes a whole report of kCounterReportLen bytes into out.
void writeCounterReport(int port, const PortCounters& c, uint32_t timeStamp,
                        const std::array<uint8_t, 6>& dst, const std::array<uint8_t, 6>& src,
                        uint8_t* out);

} // namespace qx::emu::sim
