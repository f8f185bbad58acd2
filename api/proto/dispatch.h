// Handling of one frame received from the adapter: reply-slot wake-ups, report handling by code,
// two-part reassembly of capture uploads, PHY mirrors. Pure: its effects go through a sink.
#pragma once

#include "api/proto/codes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qx::proto {

inline constexpr size_t kRxBufferLen = 1992;   // longest frame the receive side takes
inline constexpr size_t kReassemblyLen = 2228; // first part (784) + largest continuation data

// Per-port receive state. The atomics are written by the receive thread and read by callers;
// the reassembly fields belong to the receive thread alone.
struct PortRxState {
    std::atomic<uint16_t> captureOn{0};
    std::atomic<uint16_t> phy[4] = {}; // mirrors of registers 0, 1, 4, 5
    std::atomic<uint16_t> mediaCode{0};
    std::atomic<bool> twoPartPending{false}; // the receive thread's, but Init clears it
    uint8_t reassembly[kReassemblyLen] = {};

    void reset() { twoPartPending.store(false); }
};

inline constexpr int kPhyIndex0 = 0, kPhyIndex1 = 1, kPhyIndex4 = 2, kPhyIndex5 = 3;

class DispatchSink {
public:
    virtual ~DispatchSink() = default;
    // A control frame with this code arrived: wake every reply slot that awaits it.
    virtual void wakeSlots(uint16_t code) = 0;
    // Hand a frame to the application's callback (dropped when none is registered).
    virtual void passUp(const uint8_t* frame, size_t len, uint32_t seconds, uint32_t micros) = 0;
    // A media report for the application, time-stamped now.
    virtual void deliverMediaReport(unsigned port, uint16_t mediaCode) = 0;
    // The 60-byte capture upload acknowledgement of the port, not awaited.
    virtual void sendUploadAck(unsigned port) = 0;
};

// What became of a frame; tests and counters read it.
enum class RxOutcome {
    Dropped,         // too short, too long, or foreign with capture off
    PassedUp,        // handed to the callback (perhaps modified or reassembled)
    Consumed,        // handled inside the library (acknowledgement, link status, first part)
    UploadDiscarded, // an upload that could not be reassembled; still acknowledged
};

// frame points to the receive buffer (the PHY reply handling edits it in place).
RxOutcome dispatchFrame(uint8_t* frame, size_t len, uint32_t seconds, uint32_t micros,
                        PortRxState (&ports)[2], DispatchSink& sink);

} // namespace qx::proto
