// The QoS verdict: what a DUT that honours strict priority must forward per stream under the
// run's configuration, and whether the measured receive line rates show it did.
//
// The model follows what a run programs:
// - The transmitting port sends its templates in turn, one frame each, every frame followed by
//   its own gap (rounded up to whole 4-bit-time units, at least 96), so every enabled stream
//   sends the same frame rate: the port's line rate over the sum of the templates' frame and gap
//   bit times. A stream's offered line rate is that frame rate times its frame's line bits
//   ((PktLen + FCS 4 + preamble 8 + minimum gap 12) x 8), the figure the counter decoder
//   reports as a line rate.
// - The receiving port lets the DUT send for a share of the time: at 100 % always, at 0 % never,
//   in between by the PAUSE pair (hold 0xFFFF, gap 65535; release, gap PauseGap). The DUT stops
//   at the end of the holding PAUSE frame and starts again at the end of the releasing one, so
//   it is free for PauseGap + one PAUSE frame out of a cycle of both gaps and two PAUSE frames.
//   A frame that it started before the hold still ends, which adds up to one frame per cycle.
// - A stream's priority is its CoS when tagged, else the port's default priority (0, as a
//   switch without a priority map gives it); the DUT profile maps the priority to an egress
//   queue. The top queues the profile calls strict are served in order, highest first; the
//   queues below share what is left by weight, max-min fair: a queue that offers less than its
//   share gets its offer and the rest goes to the others in proportion to their weights. A
//   weight counts frames (WRR: a queue's share is its weight times its mean frame's line bits)
//   or bytes (DWRR: its weight times the line bits per frame byte). Streams of one queue share
//   its rate in proportion to what they offer. The default profile is eight strict queues with
//   priority p in queue p.
//
// Only the queues at the boundary, those that get part of their offer, depend on the frame that
// overhangs each free window; their accepted range spans the window with and without one
// largest frame. Queueing says nothing about how streams of one queue share what is left (a
// switch's tail drop favours short frames), so the expected figures share it in proportion but
// the verdict judges such a queue by its total. Every other stream must be within the
// tolerance of its expected rate. WRR and DWRR shares hold over whole rounds; a round is at most
// a few frames per queue, far below a sample's second, so they need no tolerance of their own.
#pragma once

#include "api/proto/egress_queues.h"
#include "core/config/test_config.h"

#include <array>
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace qx::cli {

// Default tolerance: 1 % of the receiving port's line rate (1 Mb/s at 100 Mb/s).
inline constexpr double kDefaultTolerancePct = 1.0;
// Priority of untagged frames: a port's default priority.
inline constexpr int kDefaultUntaggedPriority = 0;
// The verdict needs a sample between the first and the last, which it skips.
inline constexpr size_t kMinSamples = 3;

struct VerdictOptions {
    double tolerancePct = kDefaultTolerancePct; // of the receive line rate
    int untaggedPriority = kDefaultUntaggedPriority;
    qx::proto::EgressQueues dut; // the DUT's queues and scheduler
};

// What the DUT profile forwards of one enabled stream, in Mb/s of line rate.
struct StreamExpectation {
    int stream = 0;   // 1..8
    int priority = 0; // CoS when tagged, else the untagged priority
    int queue = 0;    // the DUT's egress queue for the priority
    bool tagged = false;
    double offered = 0;  // transmit line rate
    double expected = 0; // receive line rate
    double low = 0;      // accepted range before the tolerance: low..high
    double high = 0;
    bool boundary = false; // its queue gets part of what it offers
    // A boundary queue with several streams: the range of their total, which is judged.
    bool shared = false;
    double sharedLow = 0;
    double sharedHigh = 0;
};

struct QosExpectation {
    double txLineMbps = 0;
    double rxLineMbps = 0;
    double freeShare = 0;    // share of time the receiving port leaves the DUT free
    double capacityMbps = 0; // expected receive bandwidth, the overhanging frame included
    int pauseGap = 0;        // as the run programs it (1..19 only)
    std::vector<StreamExpectation> streams; // enabled streams in stream order
};

// Why a verdict cannot be given; the caller prints the text and exits with "could not run".
struct VerdictError {
    std::string text;
};

// Checks that the configuration is one a run can be judged on and computes the expectation.
std::variant<QosExpectation, VerdictError> ExpectQos(const qx::app::TestConfig& cfg,
                                                     const VerdictOptions& opts = {});

// One sample of a run (a live tick or a report row): per stream whether it has figures (a
// disabled stream has none, "N/A" in a report) and its line rates in Mb/s.
struct MeasuredSample {
    std::array<bool, qx::app::kStreamCount> present{};
    std::array<double, qx::app::kStreamCount> txLineRate{};
    std::array<double, qx::app::kStreamCount> rxLineRate{};
};

struct StreamVerdict {
    StreamExpectation expectation;
    double measuredTx = 0; // means over the samples used
    double measuredRx = 0;
    double deviation = 0; // measuredRx outside low..high: below negative, above positive, else 0
    bool pass = false;
    std::string note; // why it failed; empty when it passed
};

struct QosVerdict {
    QosExpectation expectation;
    VerdictOptions options;
    double toleranceMbps = 0;
    size_t samplesTotal = 0;
    size_t samplesUsed = 0; // without the first and the last
    std::vector<StreamVerdict> streams;
    bool honoured = false; // every stream passed
};

// The verdict of measured mean line rates (per enabled stream, in stream order) against an
// expectation: what JudgeQos does once it has the means.
QosVerdict JudgeMeans(const QosExpectation& e, const std::vector<double>& measuredTx,
                      const std::vector<double>& measuredRx, const VerdictOptions& opts);

// Judges the samples of a run of `cfg`. Fails (never passes) when the configuration cannot be
// judged, when there are too few samples, or when the samples' streams are not the enabled
// streams of the configuration (a report of another configuration).
std::variant<QosVerdict, VerdictError> JudgeQos(const qx::app::TestConfig& cfg,
                                                const std::vector<MeasuredSample>& samples,
                                                const VerdictOptions& opts = {});

} // namespace qx::cli
