// Records shared by the parts of the traffic simulation: simulated time, options, the counters
// a tester port keeps, the DUT's statistics, and the frames in flight.
//
// Time is a plain count of nanoseconds since the simulated tester started: a bit lasts 10 ns at
// 100 Mb/s and 100 ns at 10 Mb/s, and the tester's time stamp ticks every 400 ns, so every
// instant the simulation needs is a whole number.
#pragma once

#include "api/proto/egress_queues.h"
#include "emulator/dut_limits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace qx::emu::sim {

using SimNs = uint64_t;
inline constexpr SimNs kNever = std::numeric_limits<SimNs>::max();
inline constexpr SimNs kTickNs = 400; // one time stamp tick, 0.4 us
inline constexpr SimNs kSecondNs = 1'000'000'000;
inline constexpr SimNs kBitNs100 = 10;
inline constexpr SimNs kBitNs10 = 100;

inline constexpr uint32_t kPreambleBytes = 8; // preamble and start delimiter
inline constexpr uint32_t kFcsBytes = 4;
inline constexpr uint32_t kMinGapBits = 96;
inline constexpr uint32_t kPauseQuantumBits = 512;
inline constexpr size_t kStreams = 8;    // stream counters a report carries
inline constexpr size_t kPriorities = 8; // PCP values, one DUT queue each

enum class Scheduler : uint8_t {
    StrictPriority,     // the highest non-empty queue always goes first
    WeightedRoundRobin, // queues take turns, each sending up to its weight in frames
    Fifo,               // one queue for everything: a switch that ignores CoS
};

struct DutOptions {
    Scheduler scheduler = Scheduler::StrictPriority;
    // Frame memory per egress port (frame bytes with FCS). Each of the eight priority queues may
    // hold an eighth of it, so low priorities cannot crowd out high ones; FIFO has one queue.
    uint32_t bufferBytes = 128 * 1024;
    std::array<uint8_t, kPriorities> wrrWeights{1, 2, 3, 4, 5, 6, 7, 8}; // by PCP 0..7; 0 = 1
    // A DUT profile (queues, priority map, strict top queues, WRR or DWRR weights); when set it
    // replaces `scheduler` and `wrrWeights`.
    std::optional<proto::EgressQueues> queues;
    // The limits a benchmark measures (emulator/dut_limits.h has the model): forwarding capacity
    // per ingress port; the buffer in frames, in place of `bufferBytes` when nonzero, for the
    // frames waiting for the capacity and for each egress queue; and the fixed forwarding delay,
    // `latencyNs`.
    DutCapacity capacity;
    uint32_t bufferFrames = 0;
    bool ignorePause = false;
    uint32_t latencyNs = 0;       // from a frame's last bit in to its being queued for egress
    uint32_t macTableSize = 4096; // addresses learned at most
};

struct SimOptions {
    DutOptions dut;
    // Probability that a frame reaching a tester port arrives with a bad FCS (counted as a CRC
    // error, otherwise not received). Drawn from a generator seeded with `seed`.
    double rxCrcErrorRate = 0.0;
    uint64_t seed = 1;
    uint32_t captureQueueFrames = 64; // captured frames waiting for upload, per port
};

struct StreamCounters {
    uint64_t rxFrames = 0;
    uint64_t rxBytes = 0;
    uint64_t rxLatencyTicks = 0; // sum over the frames, end of transmission to end of reception
    uint64_t txFrames = 0;
    uint64_t txBytes = 0;
};

// What a tester port counts; bytes include the FCS, as a MAC counts them.
struct PortCounters {
    uint64_t rxFrames = 0;
    uint64_t rxBytes = 0;
    uint64_t broadcast = 0;
    uint64_t multicast = 0;
    uint64_t unicast = 0;
    uint64_t pause = 0;
    uint64_t vlan = 0;
    uint64_t tcpChecksumErrors = 0;
    uint64_t ipChecksumErrors = 0;
    uint64_t alignmentErrors = 0;
    uint64_t dribbleErrors = 0;
    uint64_t crcErrors = 0;
    uint64_t extra1 = 0;
    uint64_t extra2 = 0;
    uint64_t broadcastBytes = 0;
    uint64_t multicastBytes = 0;
    uint64_t unicastBytes = 0;
    uint64_t txFrames = 0;
    uint64_t txBytes = 0;
    std::array<StreamCounters, kStreams> streams{};
};

struct DutPortStats {
    uint64_t received = 0;   // frames that came in on this port
    uint64_t forwarded = 0;  // frames sent out of this port
    uint64_t filtered = 0;   // destination learned on the port it came in on
    uint64_t flooded = 0;    // unknown, broadcast or multicast destination
    uint64_t macControl = 0; // consumed: MAC control and other link-local frames
    uint64_t pauseHonoured = 0;
    uint64_t pauseIgnored = 0;
    uint64_t capacityDrops = 0; // came in on this port, dropped waiting for the capacity
    std::array<uint64_t, kPriorities> enqueued{};
    std::array<uint64_t, kPriorities> tailDrops{};
    uint64_t queuedBytes = 0; // now, in the queues of this egress port
    uint64_t maxQueuedBytes = 0;
    SimNs pausedNs = 0; // time this egress was held by PAUSE frames received on its port
};

struct DutStats {
    std::array<DutPortStats, 2> ports{};
    uint64_t learned = 0;    // addresses in the table
    uint64_t tableFull = 0;  // addresses not learned for want of room
    uint64_t inPipeline = 0; // frames within the switching latency
};

struct CaptureStats {
    uint64_t captured = 0;  // frames queued for upload
    uint64_t dropped = 0;   // frames not captured: the queue was full
    uint64_t discarded = 0; // queued frames thrown away when capture was turned off
    uint64_t uploads = 0;   // upload frames sent (first parts and continuations count one each)
    uint64_t twoPart = 0;   // captured frames sent in two parts
    uint64_t acks = 0;      // acknowledgements that released the next upload frame
    uint64_t strayAcks = 0; // acknowledgements while none was awaited
};

// Requests the simulation could not carry out as asked; it goes on with what makes sense.
struct SimStats {
    uint64_t startsWithoutTemplates = 0; // start transmit with no usable template loaded
    uint64_t missingTemplates = 0;       // slots below the last template that were never loaded
    uint64_t incompleteTemplates = 0;    // long templates whose second data frame never came
    uint64_t noLastTemplate = 0;         // starts where no loaded template was marked last
    uint64_t shortGaps = 0;              // templates with a gap below 96 bit times (sent with 96)
    uint64_t reports = 0;                // counter reports sent
    std::array<CaptureStats, 2> capture{};
};

class TxProgram;

// One frame a port sends, derived once from its template.
struct FrameInfo {
    const uint8_t* data = nullptr; // the frame without FCS; owned by `program`
    TxProgram* program = nullptr;
    uint16_t length = 0;     // bytes without FCS
    uint32_t wireBits = 0;   // preamble, frame and FCS
    uint32_t gapBits = 0;    // after the frame
    uint32_t frameCount = 0; // frames to send from this template; 0 = without end
    uint64_t dst = 0;        // addresses as 48-bit numbers, first octet highest
    uint64_t src = 0;
    uint8_t pcp = 0;
    bool vlan = false;
    bool macControl = false; // link-local destination 01-80-C2-00-00-0x: never forwarded
    bool pause = false;      // MAC control PAUSE (EtherType 0x8808, opcode 1)
    uint16_t pauseQuanta = 0;
    uint8_t txStream = 0; // 1..15 when the template carries a test trailer, else 0
};

// A frame on its way: which template, and when its sender finished sending it.
struct SimFrame {
    const FrameInfo* info = nullptr;
    SimNs txEnd = 0;
    uint8_t fromPort = 0; // 0 or 1
};

inline uint32_t frameBytesWithFcs(const FrameInfo& f) {
    return f.length + kFcsBytes;
}

} // namespace qx::emu::sim
