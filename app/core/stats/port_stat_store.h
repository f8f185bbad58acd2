// The two per-port statistics records, shared between the receive thread (decoder) and GUI
// timers (test panel, counter window).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/stats/decoder_inputs.h"
#include "core/stats/host_clock.h"
#include "core/stats/port_stat.h"

namespace qx::stats {

// Each record has its own short lock, held only to copy. A report is decoded into a copy of the
// decoder's fields outside the lock (rates, debug text, the host's date and time) and the copy is
// put back under it, unless the record was written meanwhile: then the decode starts again from
// the new record. So a snapshot, a zeroing or a modify() falls wholly before or after a report,
// never inside one, and a reader waits at most for a copy of about a kilobyte.
// Port numbers other than 1 and 2 read as a zero record and change nothing.
class PortStatStore {
public:
    PortStatStore();
    PortStatStore(const PortStatStore&) = delete;
    PortStatStore& operator=(const PortStatStore&) = delete;

    PortStat snapshot(int port) const;
    void snapshot(int port, PortStat& out) const;

    void zero(int port);
    void zeroAll();

    // Runs f(PortStat&) under the record's lock: for the test panel's own fields and its
    // demo-mode values.
    template <typename F> void modify(int port, F&& f) {
        if (Slot* s = slot(port)) {
            std::lock_guard<std::mutex> lock(s->m);
            ++s->writes;
            f(s->stat);
        }
    }

    // DecodeCounterReport on the record of port, as if under its lock. Lines are appended only
    // by the decode that took effect.
    bool decode(int port, const uint8_t* frame, size_t length, const DecoderInputs& in,
                const HostClock& clock, std::vector<std::string>& lines);

private:
    struct Slot {
        mutable std::mutex m;
        PortStat stat;
        uint64_t writes = 0; // changes by anything else than a decode
    };
    Slot* slot(int port) { return port == 1 || port == 2 ? &slots_[port - 1] : nullptr; }
    const Slot* slot(int port) const {
        return port == 1 || port == 2 ? &slots_[port - 1] : nullptr;
    }

    Slot slots_[2];
};

} // namespace qx::stats
