// Device report dispatch.
#include "stats/report_dispatcher.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "stats/byte_order.h"
#include "stats/counter_report.h"

namespace qx::stats {

namespace {

// Byte offsets from the start of the Ethernet frame: the EtherType at 12 follows the two six-byte
// MAC addresses, and the report code at 14 comes right after it, ahead of the report's own fields.
constexpr size_t kOffEtherType = 12;
constexpr size_t kOffCode = 14;
constexpr size_t kOffMediaCode = 16;
constexpr size_t kOffDebugVersion = 20;
constexpr size_t kOffMajor = 22;
constexpr size_t kOffMinor = 23;

// The dispatcher that RxPktCallback hands frames to; until installReportDispatcher stores one, and
// again after it stores nullptr, received frames are dropped.
std::atomic<ReportDispatcher*> gDispatcher{nullptr};

} // namespace

ReportDispatcher::ReportDispatcher(DeviceState& device, PortStatStore& stats,
                                   const DecoderInputSource& inputs, DebugLogSink& log,
                                   const HostClock& clock, ReportObserver* observer)
    : device_(device), stats_(stats), inputs_(inputs), log_(log), clock_(clock),
      observer_(observer) {}

// Only frames carrying the tester's EtherType reach DispatchReport; when f.ok() reports false
// after the read, the frame is dropped whatever the comparison gave.
void ReportDispatcher::handleFrame(const uint8_t* frame, size_t length) {
    FrameReader f(frame, length);
    if (f.be16(kOffEtherType) != kEtherTypeTester || !f.ok())
        return;
    DispatchReport(frame, length);
}

void ReportDispatcher::DispatchReport(const uint8_t* frame, size_t length) {
    FrameReader f(frame, length);
    const uint16_t code = f.be16(kOffCode);
    if (!f.ok())
        return;

    switch (code) {
    case kCodeMediaReportA:
    case kCodeMediaReportB: {
        // The A code stands for port 1 and the B code for port 2; the counter reports below use
        // the same mapping, so a port's counters are decoded with the media its own media report
        // set.
        const int port = code == kCodeMediaReportA ? 1 : 2;
        const uint16_t media = f.be16(kOffMediaCode);
        if (!f.ok())
            return;
        device_.setMediaType(port, media);
        if (observer_ != nullptr)
            observer_->portMediaReported(port);
        return;
    }
    case kCodeCounterReportA:
    case kCodeCounterReportB: {
        const int port = code == kCodeCounterReportA ? 1 : 2;
        DecoderInputs in = inputs_.decoderInputs();
        // The decoder inputs are copied for each frame, and the media type is replaced by the
        // value the latest media report stored for this port through setMediaType.
        in.MediaType = device_.mediaType(port);
        std::vector<std::string> lines;
        // Lines go to the log only when decode succeeds and yields at least one line.
        if (stats_.decode(port, frame, length, in, clock_, lines) && !lines.empty())
            log_.appendLines(lines);
        return;
    }
    case kCodeBoardStatusReply: {
        const uint16_t debug = f.be16(kOffDebugVersion);
        const uint8_t major = f.u8(kOffMajor);
        const uint8_t minor = f.u8(kOffMinor);
        if (!f.ok())
            return;
        BoardVersions v;
        // std::to_string takes the uint8_t fields as numbers, not characters, so major 3 and minor
        // 7 give "3.7" and a debug version of 258 gives "258".
        v.HWVersion = std::to_string(major) + "." + std::to_string(minor);
        v.HWDebugVersion = std::to_string(debug);
        device_.setVersions(std::move(v));
        return;
    }
    default:
        return;
    }
}

void installReportDispatcher(ReportDispatcher* dispatcher) {
    // The release store pairs with the acquire load in RxPktCallback, so a callback that sees the
    // pointer also sees everything written to the dispatcher before it was installed.
    gDispatcher.store(dispatcher, std::memory_order_release);
}

// The receive timestamps are ignored; a frame is dispatched only while a dispatcher is installed.
void RxPktCallback(const uint8_t* frame, uint32_t length, uint32_t /*seconds*/,
                   uint32_t /*microseconds*/) {
    if (ReportDispatcher* d = gDispatcher.load(std::memory_order_acquire))
        d->handleFrame(frame, length);
}

} // namespace qx::stats
