// Thread-safe storage of the per-port statistics records.
#include "stats/port_stat_store.h"

#include "stats/counter_report.h"

namespace qx::stats {

PortStatStore::PortStatStore() {
    for (Slot& s : slots_)
        s.stat = PortStat{};
}

PortStat PortStatStore::snapshot(int port) const {
    PortStat out{};
    snapshot(port, out);
    return out;
}

// An unknown port gives a zeroed record. The copy is made under the slot's mutex, so it never
// mixes two decodes.
void PortStatStore::snapshot(int port, PortStat& out) const {
    if (const Slot* s = slot(port)) {
        std::lock_guard<std::mutex> lock(s->m);
        out = s->stat;
    } else {
        out = PortStat{};
    }
}

void PortStatStore::zero(int port) {
    modify(port, [](PortStat& r) { r = PortStat{}; });
}

// Only ports 1 and 2 are cleared.
void PortStatStore::zeroAll() {
    zero(1);
    zero(2);
}

bool PortStatStore::decode(int port, const uint8_t* frame, size_t length, const DecoderInputs& in,
                           const HostClock& clock, std::vector<std::string>& lines) {
    Slot* s = slot(port);
    if (s == nullptr)
        return false;
    // The lock is held for the whole decode, so a snapshot sees the record before or after a
    // report, never halfway through one.
    std::lock_guard<std::mutex> lock(s->m);
    return DecodeCounterReport(frame, length, port, s->stat, in, clock, lines);
}

} // namespace qx::stats
