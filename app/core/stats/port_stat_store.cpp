// Thread-safe storage of the per-port statistics records.
#include "core/stats/port_stat_store.h"

#include "core/stats/counter_report.h"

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

void PortStatStore::zeroAll() {
    zero(1);
    zero(2);
}

bool PortStatStore::decode(int port, const uint8_t* frame, size_t length, const DecoderInputs& in,
                           const HostClock& clock, std::vector<std::string>& lines) {
    Slot* s = slot(port);
    if (s == nullptr)
        return false;
    // Only the decoder's fields of the work copy are read or written.
    PortStat work;
    const size_t firstLine = lines.size();
    // A record written during a decode is decoded again; zeroings come once per test, so the
    // second pass nearly always takes. Should writes keep coming, the last pass holds the lock.
    constexpr int kPasses = 4;
    for (int pass = 1; pass <= kPasses; ++pass) {
        std::unique_lock<std::mutex> lock(s->m);
        CopyDecoderFields(s->stat, work);
        const uint64_t writes = s->writes;
        if (pass < kPasses)
            lock.unlock();
        lines.resize(firstLine);
        if (!DecodeCounterReport(frame, length, port, work, in, clock, lines))
            return false;
        if (!lock.owns_lock())
            lock.lock();
        if (s->writes == writes) {
            CopyDecoderFields(work, s->stat);
            return true;
        }
    }
    return false; // not reached: the last pass kept the lock
}

} // namespace qx::stats
