// The simulation's event loop, its transmit side and its receive side.
#include "emulator/sim_core.h"

#include "emulator/sim_counter_report.h"

#include <algorithm>

namespace qx::emu::sim {

namespace {
// Remaining count for a template whose frameCount is 0: it is never decremented, so that template
// keeps the port sending until stop.
constexpr uint32_t kWithoutEnd = UINT32_MAX;
constexpr uint64_t kBroadcast = 0xFFFFFFFFFFFFull;
constexpr uint64_t kMulticastBit = 1ull << 40;
constexpr size_t kTrailerFromEnd = 16; // tag at Length - 16, stream number - 1 at Length - 9
constexpr size_t kTrailerStreamAt = 7;
// currentIndex value for a frame from a replaced program, so its send is not counted against the
// new program's templates.
constexpr size_t kOlderProgram = SIZE_MAX;

// Turns a probability into a cut-off for 64-bit draws: 0 or NaN gives 0 (no errors), 1 or more
// gives UINT64_MAX, and 0.25 gives 2^62.
uint64_t threshold(double rate) {
    if (!(rate > 0.0))
        return 0;
    if (rate >= 1.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(rate * 18446744073709551616.0);
}
} // namespace

Simulator::Simulator(const SimOptions& opts)
    : opts_(opts), ports_{Port(opts.captureQueueFrames), Port(opts.captureQueueFrames)},
      dut_(opts.dut), rng_(opts.seed), crcThreshold_(threshold(opts.rxCrcErrorRate)) {}

void Simulator::setAddresses(const std::array<uint8_t, 6>& host,
                             const std::array<uint8_t, 6>& tester) {
    host_ = host;
    tester_ = tester;
}

void Simulator::setLink(int port, bool up, bool speed100) {
    const size_t p = index(port);
    TxPort& tx = ports_[p].tx;
    tx.up = up;
    tx.bitNs = speed100 ? kBitNs100 : kBitNs10;
    dut_.setLink(static_cast<int>(p), tx.bitNs, up, now_);
    // A frame still waiting for its start is dropped when the link goes down; one already on the
    // wire finishes.
    if (tx.current && now_ < tx.start && !up)
        tx.current = nullptr;
    // Picks a frame when none is pending; schedule clears current again if the port cannot send.
    if (!tx.current)
        schedule(p, tx.earliest);
}

void Simulator::startTx(int port, const std::map<uint32_t, TemplateRecord>& templates) {
    const size_t p = index(port);
    TxPort& tx = ports_[p].tx;
    auto program = TxProgram::build(templates, stats_);
    if (program->empty())
        ++stats_.startsWithoutTemplates;
    // A frame already on the wire keeps its pointer into the old program and finishes; the marker
    // keeps frameSent from counting it against the new one.
    if (tx.current && now_ >= tx.start)
        tx.currentIndex = kOlderProgram; // on the wire: it finishes
    else
        tx.current = nullptr;
    // The old program is parked in retired_ while a DUT frame or either port's current frame may
    // still point into it.
    retire(std::move(tx.program));
    tx.program = std::move(program);
    const auto& frames = tx.program->frames();
    tx.remaining.resize(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        tx.remaining[i] = frames[i].frameCount == 0 ? kWithoutEnd : frames[i].frameCount;
    // Every template starts active, since each has either kWithoutEnd or a positive count.
    tx.active = frames.size();
    tx.cursor = 0;
    tx.running = true;
    tx.paused = false;
    if (!tx.current)
        schedule(p, tx.earliest);
}

void Simulator::stopTx(int port) {
    TxPort& tx = ports_[index(port)].tx;
    tx.running = false;
    if (tx.current && now_ < tx.start)
        tx.current = nullptr;
}

void Simulator::pauseTx(int port) {
    TxPort& tx = ports_[index(port)].tx;
    if (!tx.running)
        return;
    tx.paused = true;
    if (tx.current && now_ < tx.start)
        tx.current = nullptr;
}

void Simulator::resumeTx(int port) {
    const size_t p = index(port);
    TxPort& tx = ports_[p].tx;
    if (!tx.running || !tx.paused)
        return;
    tx.paused = false;
    if (!tx.current)
        schedule(p, tx.earliest);
}

bool Simulator::transmitting(int port) const {
    const TxPort& tx = ports_[index(port)].tx;
    return tx.running && tx.current != nullptr;
}

void Simulator::schedule(size_t p, SimNs notBefore) {
    TxPort& tx = ports_[p].tx;
    if (!tx.running || tx.paused || !tx.up || !tx.program || tx.active == 0) {
        tx.current = nullptr;
        return;
    }
    const auto& frames = tx.program->frames();
    const size_t n = frames.size();
    size_t i = tx.cursor;
    // Round robin from cursor, skipping exhausted templates; templates without end never reach 0,
    // so a program with one never finishes.
    while (tx.remaining[i] == 0) // active > 0: some template has frames left
        i = (i + 1) % n;
    tx.current = &frames[i];
    tx.currentIndex = i;
    tx.cursor = (i + 1) % n;
    // The start is never earlier than now; at a bitNs of 10, a frame of 672 wire bits ends 6720 ns
    // after it starts.
    tx.start = std::max(notBefore, now_);
    tx.end = tx.start + SimNs{tx.current->wireBits} * tx.bitNs;
}

void Simulator::frameSent(size_t p, SimOutput& /*out*/) {
    Port& port = ports_[p];
    TxPort& tx = port.tx;
    const FrameInfo& f = *tx.current;
    const uint32_t bytes = frameBytesWithFcs(f);
    PortCounters& c = port.counters;
    ++c.txFrames;
    c.txBytes += bytes;
    // Stream numbers 1 to kStreams count into streams[0] onward; 0 or a larger number counts only
    // in the port totals.
    if (port.streamCounting && f.txStream >= 1 && f.txStream <= kStreams) {
        StreamCounters& s = c.streams[f.txStream - 1u];
        ++s.txFrames;
        s.txBytes += bytes;
    }
    // The DUT keeps a pointer into the program; advanceTo lowers the program's refs once the DUT
    // delivers the frame.
    dut_.arrive(static_cast<int>(p), SimFrame{&f, now_, static_cast<uint8_t>(p)}, now_);
    if (tx.currentIndex != kOlderProgram) {
        uint32_t& left = tx.remaining[tx.currentIndex];
        // Only the send that brings a count to zero lowers active; counts without end never
        // change.
        if (left != kWithoutEnd && left > 0 && --left == 0)
            --tx.active;
    }
    // The next frame may start only after this frame's gap, measured in bit times.
    tx.earliest = now_ + SimNs{f.gapBits} * tx.bitNs;
    tx.current = nullptr;
    schedule(p, tx.earliest);
}

void Simulator::receive(size_t p, const SimFrame& f, SimOutput& out) {
    Port& port = ports_[p];
    PortCounters& c = port.counters;
    const FrameInfo& i = *f.info;
    // A draw below the threshold loses the frame: it counts only as a CRC error, not in rx totals,
    // streams or capture.
    if (crcThreshold_ && rng_() < crcThreshold_) {
        ++c.crcErrors;
        return;
    }
    const uint32_t bytes = frameBytesWithFcs(i);
    ++c.rxFrames;
    c.rxBytes += bytes;
    // Destination all ones is broadcast, a set group bit is multicast, and anything else is
    // unicast.
    if (i.dst == kBroadcast) {
        ++c.broadcast;
        c.broadcastBytes += bytes;
    } else if (i.dst & kMulticastBit) {
        ++c.multicast;
        c.multicastBytes += bytes;
    } else {
        ++c.unicast;
        c.unicastBytes += bytes;
    }
    if (i.pause)
        ++c.pause;
    if (i.vlan)
        ++c.vlan;
    const RxTrailer& t = port.rxTrailer;
    if (port.streamCounting && t.enabled) {
        // Position 0 means the tag sits 16 bytes before the end: a 100-byte frame is checked at
        // byte 84, with the stream byte at 91. A frame shorter than 16 bytes gets SIZE_MAX, which
        // fails the check below.
        const size_t at = t.position != 0               ? t.position
                          : i.length >= kTrailerFromEnd ? i.length - kTrailerFromEnd
                                                        : SIZE_MAX;
        if (at < i.length && i.length - at > kTrailerStreamAt &&
            std::equal(t.tag.begin(), t.tag.end(), i.data + at)) {
            // The byte holds the stream number minus one, so 0 is stream 1.
            const unsigned stream = i.data[at + kTrailerStreamAt] + 1u;
            if (stream <= kStreams) {
                StreamCounters& s = c.streams[stream - 1];
                ++s.rxFrames;
                s.rxBytes += bytes;
                // Both times are truncated to ticks before subtracting, so the latency is whole
                // ticks from the end of transmission to arrival.
                s.rxLatencyTicks += now_ / kTickNs - f.txEnd / kTickNs;
            }
        }
    }
    // A newly captured frame goes up at once unless an acknowledgement is outstanding.
    if (port.capture.on()) {
        port.capture.capture(i.data, i.length);
        upload(p, out);
    }
}

void Simulator::report(size_t p, SimOutput& out) {
    Port& port = ports_[p];
    const auto stamp = static_cast<uint32_t>(now_ / kTickNs);
    writeCounterReport(static_cast<int>(p + 1), port.counters, stamp, host_, tester_,
                       out.append(kCounterReportLen));
    ++stats_.reports;
    // The next report is one second after this one's scheduled time, not after now_, so reports do
    // not drift.
    port.nextReport += kSecondNs;
}

void Simulator::upload(size_t p, SimOutput& out) {
    ports_[p].capture.next(static_cast<int>(p + 1), host_, tester_, out);
}

void Simulator::startCounters(int port) {
    Port& p = ports_[index(port)];
    // A second start keeps the running schedule instead of restarting the second.
    if (p.reporting)
        return;
    p.reporting = true;
    p.nextReport = now_ + kSecondNs;
}

void Simulator::stopCounters(int port) {
    Port& p = ports_[index(port)];
    p.reporting = false;
    p.nextReport = kNever;
}

void Simulator::clearCounters(int port) {
    PortCounters& c = ports_[index(port)].counters;
    // The stream counters are copied out and written back, so they survive the reset.
    const auto streams = c.streams;
    c = PortCounters{};
    c.streams = streams;
}

void Simulator::clearStreamCounters(int port) {
    ports_[index(port)].counters.streams = {};
}

void Simulator::setStreamCounting(int port, bool on) {
    ports_[index(port)].streamCounting = on;
}

void Simulator::setRxTrailer(int port, const RxTrailer& t) {
    ports_[index(port)].rxTrailer = t;
}

void Simulator::setCapture(int port, bool on, SimOutput& out) {
    const size_t p = index(port);
    ports_[p].capture.setOn(on);
    // An upload is tried at once; after turning off, the queue is empty and nothing goes.
    upload(p, out);
}

void Simulator::uploadAck(int port, SimOutput& out) {
    const size_t p = index(port);
    ports_[p].capture.ack();
    upload(p, out);
}

// The earliest of the DUT's next event, each port's pending frame end and each port's next report.
SimNs Simulator::nextEvent() const {
    SimNs t = dut_.nextEvent();
    for (const Port& p : ports_) {
        if (p.tx.current)
            t = std::min(t, p.tx.end);
        t = std::min(t, p.nextReport);
    }
    return t;
}

void Simulator::advanceTo(SimNs t, SimOutput& out) {
    if (t < now_)
        return; // time never goes back
    for (;;) {
        // Ties go in this order: frames reach the DUT before it picks what to send next.
        SimNs best = kNever;
        int which = -1;
        // With strict comparisons, equal times keep the earlier kind: port 1's frame end before
        // port 2's, then the DUT, then reports.
        for (size_t p = 0; p < 2; ++p)
            if (ports_[p].tx.current && ports_[p].tx.end < best) {
                best = ports_[p].tx.end;
                which = static_cast<int>(p);
            }
        if (const SimNs d = dut_.nextEvent(); d < best) {
            best = d;
            which = 2;
        }
        for (size_t p = 0; p < 2; ++p)
            if (ports_[p].nextReport < best) {
                best = ports_[p].nextReport;
                which = 3 + static_cast<int>(p);
            }
        // Events at exactly t still run; the loop ends when nothing is due at or before t.
        if (which < 0 || best > t)
            break;
        now_ = std::max(now_, best); // an egress that could have started earlier starts now
        switch (which) {
        case 0:
        case 1:
            frameSent(static_cast<size_t>(which), out);
            break;
        case 2: {
            SimFrame f;
            int to = 0;
            if (dut_.step(now_, &f, &to)) {
                receive(static_cast<size_t>(to), f, out);
                // After delivery the frame no longer pins its program, so freeRetired may release
                // it.
                --f.info->program->refs;
            }
            break;
        }
        default:
            report(static_cast<size_t>(which - 3), out);
        }
    }
    now_ = t;
}

void Simulator::retire(std::unique_ptr<TxProgram> program) {
    freeRetired();
    // Earlier retired programs no longer in use are freed first; this one is kept while its refs
    // are above zero or either port has a frame pending.
    if (program && (program->refs > 0 || ports_[0].tx.current || ports_[1].tx.current))
        retired_.push_back(std::move(program));
}

void Simulator::freeRetired() {
    auto inUse = [&](const std::unique_ptr<TxProgram>& prog) {
        if (prog->refs > 0)
            return true;
        for (const Port& p : ports_)
            if (p.tx.current && p.tx.current->program == prog.get())
                return true;
        return false;
    };
    // Keeps only programs that still have refs or that a port's pending frame points into.
    retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                  [&](const auto& prog) { return !inUse(prog); }),
                   retired_.end());
}

SimStats Simulator::stats() const {
    SimStats s = stats_;
    // Capture stats are taken from each port's uploader each time, not kept in stats_.
    for (size_t p = 0; p < 2; ++p)
        s.capture[p] = ports_[p].capture.stats();
    return s;
}

} // namespace qx::emu::sim
