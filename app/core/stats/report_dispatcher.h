// Device report dispatch: keeps the tester's own frames, sorts them by code, stores media codes
// and board versions, and hands counter reports to the decoder.
//
//   0      6      12      14     16
//   +------+------+-------+------+---------
//   | DA   | SA   | FFAC  | code | payload
//   +------+------+-------+------+---------
//   0x0400 / 0x0410  media report port A / B: 16-17 media code
//   0x2010 / 0x2110  counter report port A / B (counter_report.h)
//   0x6080           board status reply: 20-21 debug number, 22 major, 23 minor
// The codes and offsets are the protocol's (api/proto/codes.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/stats/debug_log_queue.h"
#include "core/stats/decoder_inputs.h"
#include "core/stats/device_state.h"
#include "core/stats/host_clock.h"
#include "core/stats/port_stat_store.h"

namespace qx::stats {

// Told about what the GUI has to show. Called on the thread that dispatches (usually the
// receive thread): an implementation posts to the GUI thread and touches no widget itself.
class ReportObserver {
public:
    virtual ~ReportObserver() = default;
    // A media report stored the code of port: time for ShowPortMedia(port).
    virtual void portMediaReported(int port) = 0;
};

class ReportDispatcher {
public:
    ReportDispatcher(DeviceState& device, PortStatStore& stats, const DecoderInputSource& inputs,
                     DebugLogSink& log, const HostClock& clock, ReportObserver* observer = nullptr);

    // The callback's work: frames of another EtherType or shorter than a header are ignored.
    void handleFrame(const uint8_t* frame, size_t length);

    // Sorts one tester frame by code. A frame shorter than the last byte its handler reads, and
    // a code not handled here, change nothing.
    void DispatchReport(const uint8_t* frame, size_t length);

private:
    void storeMedia(int port, const uint8_t* frame, size_t length);
    void decodeCounters(int port, const uint8_t* frame, size_t length);
    void storeVersions(const uint8_t* frame, size_t length);

    DeviceState& device_;
    PortStatStore& stats_;
    const DecoderInputSource& inputs_;
    DebugLogSink& log_;
    const HostClock& clock_;
    ReportObserver* observer_;
};

// The dispatcher that RxPktCallback forwards to; null (the start) drops every frame. Returns
// once no call into the previous dispatcher is running on another thread, so it may be freed
// then; may be called from inside a dispatch.
void installReportDispatcher(ReportDispatcher* dispatcher);

// The program's report callback, registered with Torvo_SYS_Init. The capture time stamp is not
// used: reports carry the tester's own.
void RxPktCallback(const uint8_t* frame, uint32_t length, uint32_t seconds, uint32_t microseconds);

} // namespace qx::stats
