// Counter report (codes 0x2010 port A, 0x2110 port B): decoded into the port's PortStat.
//
//   16 rx frames   32 rx bytes   40..215 frame and error counters   328 tx frames  336 tx bytes
//   392 + 32 i  stream i+1: rx frames, +8 rx bytes, +16 latency sum (ticks of 0.4 us)
//   904 + 16 i  stream i+1: tx frames, +8 tx bytes
//   1160        time stamp, 32-bit, ticks of 0.4 us
// Counters are unsigned 64-bit big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/stats/decoder_inputs.h"
#include "core/stats/host_clock.h"
#include "core/stats/port_stat.h"

namespace qx::stats {

inline constexpr size_t kCounterReportLen = 1164; // through the last byte of the time stamp

// Decodes one counter report of port (1 or 2) into r. Debug log lines are appended to lines in
// the order produced: the per-stream transmit rates whenever port is the transmitting port, the
// dated block only while the log is on. Returns false, changing nothing, for a frame shorter
// than kCounterReportLen or another port number.
bool DecodeCounterReport(const uint8_t* frame, size_t length, int port, PortStat& r,
                         const DecoderInputs& in, const HostClock& clock,
                         std::vector<std::string>& lines);

} // namespace qx::stats
