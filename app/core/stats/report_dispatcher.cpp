// Device report dispatch.
#include "core/stats/report_dispatcher.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "api/proto/bytes.h"
#include "api/proto/codes.h"
#include "core/stats/counter_report.h"
#include "platform/call_gate.h"

namespace qx::stats {

namespace {

// Holds the dispatcher that RxPktCallback forwards to; while it holds null, every frame is
// dropped.
platform::CallGate<ReportDispatcher*> gDispatcher;

} // namespace

ReportDispatcher::ReportDispatcher(DeviceState& device, PortStatStore& stats,
                                   const DecoderInputSource& inputs, DebugLogSink& log,
                                   const HostClock& clock, ReportObserver* observer)
    : device_(device), stats_(stats), inputs_(inputs), log_(log), clock_(clock),
      observer_(observer) {}

void ReportDispatcher::handleFrame(const uint8_t* frame, size_t length) {
    proto::FrameReader f(frame, length);
    // Both the EtherType and the reader's state are checked, so a frame too short for the header
    // is ignored even if the bytes read happen to match.
    if (f.be16(proto::kOffEtherType) != proto::kEtherTypeControl || !f.ok())
        return;
    DispatchReport(frame, length);
}

void ReportDispatcher::DispatchReport(const uint8_t* frame, size_t length) {
    proto::FrameReader f(frame, length);
    // The code is read again here because DispatchReport can also be called directly, without
    // handleFrame's check.
    const uint16_t code = f.be16(proto::kOffCode);
    if (!f.ok())
        return;
    switch (code) {
    case proto::mediaReportCode(1):
    case proto::mediaReportCode(2):
        // Only the two media report codes reach this case, so anything other than the first one is
        // port 2.
        return storeMedia(code == proto::mediaReportCode(1) ? 1 : 2, frame, length);
    case proto::portCode(proto::kCodeCounterReport, 1):
    case proto::portCode(proto::kCodeCounterReport, 2):
        // Only the counter report codes of ports 1 and 2 reach this case, so portOfCode yields 1
        // or 2.
        return decodeCounters(static_cast<int>(proto::portOfCode(code)), frame, length);
    case proto::kCodeBoardStatusReply:
        return storeVersions(frame, length);
    default:
        return;
    }
}

void ReportDispatcher::storeMedia(int port, const uint8_t* frame, size_t length) {
    proto::FrameReader f(frame, length);
    const uint16_t media = f.be16(proto::kOffMediaCode);
    if (!f.ok())
        return;
    device_.setMediaType(port, media);
    if (observer_ != nullptr)
        observer_->portMediaReported(port);
}

void ReportDispatcher::decodeCounters(int port, const uint8_t* frame, size_t length) {
    // The shared inputs leave MediaType to the dispatcher, which adds the stored code of this
    // report's port.
    DecoderInputs in = inputs_.decoderInputs();
    in.MediaType = device_.mediaType(port);
    std::vector<std::string> lines;
    // Lines are sent to the log only when the decode took effect, so lines from a failed decode
    // never reach the log.
    if (stats_.decode(port, frame, length, in, clock_, lines) && !lines.empty())
        log_.appendLines(lines);
}

void ReportDispatcher::storeVersions(const uint8_t* frame, size_t length) {
    proto::FrameReader f(frame, length);
    const uint16_t debug = f.be16(proto::kOffBoardDebugNumber);
    const uint8_t major = f.u8(proto::kOffBoardMajor);
    const uint8_t minor = f.u8(proto::kOffBoardMinor);
    if (!f.ok())
        return;
    BoardVersions v;
    // std::to_string takes the bytes as integers, so major 3 and minor 7 give "3.7", not two
    // characters.
    v.HWVersion = std::to_string(major) + "." + std::to_string(minor);
    v.HWDebugVersion = std::to_string(debug);
    device_.setVersions(std::move(v));
}

void installReportDispatcher(ReportDispatcher* dispatcher) {
    gDispatcher.replace(dispatcher);
}

void RxPktCallback(const uint8_t* frame, uint32_t length, uint32_t /*seconds*/,
                   uint32_t /*microseconds*/) {
    // The frame is handed on only when a dispatcher is installed; the capture time arguments are
    // ignored.
    gDispatcher.call([&](ReportDispatcher* d) { d->handleFrame(frame, length); });
}

} // namespace qx::stats
