// The simulated switch.
#include "emulator/sim_dut.h"

#include "emulator/sim_tx_program.h"

#include <algorithm>
#include <bit>

namespace qx::emu::sim {

namespace {
constexpr uint64_t kMulticastBit = 1ull << 40; // I/G bit of the first octet
constexpr uint64_t kKeyTag = 1ull << 48;       // keeps every key nonzero; 0 marks a free slot
constexpr uint32_t kMinFrameBytes = 48 + kFcsBytes;
} // namespace

void Dut::Queue::init(size_t capacity) {
    ring_.assign(std::max<size_t>(capacity, 1), SimFrame{});
    head_ = count_ = 0;
}

void Dut::Queue::push(const SimFrame& f) {
    if (count_ == ring_.size()) {
        std::vector<SimFrame> grown(ring_.size() * 2);
        for (size_t i = 0; i < count_; ++i)
            grown[i] = ring_[(head_ + i) % ring_.size()];
        ring_ = std::move(grown);
        head_ = 0;
    }
    ring_[(head_ + count_) % ring_.size()] = f;
    ++count_;
}

SimFrame Dut::Queue::pop() {
    const SimFrame f = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return f;
}

namespace {

// The older scheduler options as a profile: eight queues by PCP, strict or WRR, or one queue.
proto::EgressQueues profileOf(const DutOptions& o) {
    if (o.queues)
        return *o.queues;
    proto::EgressQueues p;
    if (o.scheduler == Scheduler::Fifo) {
        p.queues = 1;
        p.map.fill(0);
        p.strict = 1;
    } else if (o.scheduler == Scheduler::WeightedRoundRobin) {
        p.strict = 0;
        for (size_t q = 0; q < kPriorities; ++q)
            p.weights[q] = std::max<uint32_t>(1, o.wrrWeights[q]);
    }
    return p;
}

} // namespace

Dut::Dut(const DutOptions& opts) : opts_(opts), profile_(profileOf(opts)) {
    const auto queues = static_cast<uint32_t>(profile_.queues);
    // Counted in frames, each queue may hold that many and its ring grows to what it holds;
    // counted in bytes, each queue has its share and a ring of its most frames.
    const uint32_t limit = opts_.bufferFrames ? UINT32_MAX : opts_.bufferBytes / queues;
    const size_t ring =
        opts_.bufferFrames ? std::min<size_t>(opts_.bufferFrames, 64) : limit / kMinFrameBytes + 1;
    for (Egress& e : egress_) {
        e.queueLimit = limit;
        for (size_t q = 0; q < queues; ++q)
            e.queues[q].init(ring);
        if (profile_.weighted() > 0) {
            e.wrrQueue = static_cast<uint8_t>(profile_.weighted() - 1);
            e.wrrCredit = profile_.weights[e.wrrQueue];
            e.deficit[e.wrrQueue] =
                uint64_t{profile_.weights[e.wrrQueue]} * proto::kDwrrQuantumBytes;
        }
    }
    opts_.macTableSize = std::clamp<uint32_t>(opts_.macTableSize, 1, 1u << 24);
    const uint32_t entries = opts_.macTableSize;
    tableBits_ = std::bit_width(std::bit_ceil(entries * 2u) - 1u);
    keys_.assign(size_t{1} << tableBits_, 0);
    ports_.assign(keys_.size(), 0);
}

void Dut::setLink(int port, SimNs bitNs, bool up, SimNs /*now*/) {
    Egress& e = egress_[static_cast<size_t>(port)];
    e.bitNs = bitNs;
    e.up = up;
    refresh(port);
}

void Dut::arrive(int port, const SimFrame& f, SimNs now) {
    const FrameInfo& info = *f.info;
    DutPortStats& s = stats_[static_cast<size_t>(port)];
    ++s.received;
    // MAC control ends at the MAC it reaches; PAUSE acts on our sending towards that port.
    if (info.macControl) {
        if (info.pause && !opts_.ignorePause) {
            ++s.pauseHonoured;
            pause(port, info.pauseQuanta, now);
        } else if (info.pause) {
            ++s.pauseIgnored;
        } else {
            ++s.macControl;
        }
        return;
    }
    ++info.program->refs;
    ++inside_;
    if (opts_.capacity.limited())
        admit(port, f, now);
    else
        pass(port, f, now);
}

void Dut::admit(int port, const SimFrame& f, SimNs now) {
    Ingress& in = ingress_[static_cast<size_t>(port)];
    // A frame due to go now leaves the buffer before this one is counted, as the known answers
    // assume (the simulation runs arrivals before the DUT's own events at the same instant).
    if (in.due(now))
        release(port, in.take(), now);
    if (in.waiting.empty() && in.next <= now) {
        release(port, f, now);
        return;
    }
    const uint32_t bytes = frameBytesWithFcs(*f.info);
    if (opts_.bufferFrames ? in.waiting.size() >= opts_.bufferFrames
                           : in.waitingBytes + bytes > opts_.bufferBytes) {
        ++stats_[static_cast<size_t>(port)].capacityDrops;
        drop(f);
        return;
    }
    in.waiting.push_back(f);
    in.waitingBytes += bytes;
}

void Dut::release(int port, const SimFrame& f, SimNs now) {
    // Percent of line goes by the frame's size on the link it came in on.
    Ingress& in = ingress_[static_cast<size_t>(port)];
    const ForwardTime t =
        forwardTime(opts_.capacity, lineSlotNs(frameBytesWithFcs(*f.info),
                                               egress_[static_cast<size_t>(port)].bitNs));
    if (now > in.next) { // idle since the last frame: a new busy period
        in.from = now;
        in.work = 0;
    }
    in.work += t.num;
    in.from += in.work / t.den;
    in.work %= t.den;
    in.next = in.from + (in.work ? 1 : 0);
    pass(port, f, now);
}

void Dut::pass(int port, const SimFrame& f, SimNs now) {
    if (opts_.latencyNs == 0)
        forward(port, f, now);
    else
        pipeline_.push_back({now + opts_.latencyNs, f, static_cast<uint8_t>(port)});
}

void Dut::drop(const SimFrame& f) {
    --f.info->program->refs;
    --inside_;
}

void Dut::forward(int port, const SimFrame& f, SimNs now) {
    const FrameInfo& info = *f.info;
    DutPortStats& s = stats_[static_cast<size_t>(port)];
    if (!(info.src & kMulticastBit))
        learn(info.src, static_cast<uint8_t>(port));
    const int other = 1 - port;
    if (info.dst & kMulticastBit) {
        ++s.flooded;
        enqueue(other, f, now);
        return;
    }
    const int to = lookup(info.dst);
    if (to < 0) {
        ++s.flooded;
        enqueue(other, f, now);
    } else if (to == port) {
        ++s.filtered;
        drop(f);
    } else {
        enqueue(to, f, now);
    }
}

bool Dut::full(const Egress& e, size_t q, uint32_t bytes) const {
    if (opts_.bufferFrames)
        return e.queues[q].size() >= opts_.bufferFrames;
    return e.bytes[q] + bytes > e.queueLimit || e.queues[q].size() == e.queues[q].capacity();
}

void Dut::enqueue(int port, const SimFrame& f, SimNs /*now*/) {
    Egress& e = egress_[static_cast<size_t>(port)];
    DutPortStats& s = stats_[static_cast<size_t>(port)];
    const uint8_t pcp = f.info->pcp;
    const size_t q = profile_.map[pcp];
    const uint32_t bytes = frameBytesWithFcs(*f.info);
    if (full(e, q, bytes)) {
        ++s.tailDrops[pcp];
        drop(f);
        return;
    }
    e.queues[q].push(f);
    e.bytes[q] += bytes;
    e.nonEmpty = static_cast<uint8_t>(e.nonEmpty | 1u << q);
    s.queuedBytes += bytes;
    s.maxQueuedBytes = std::max(s.maxQueuedBytes, s.queuedBytes);
    ++s.enqueued[pcp];
    if (!e.busy)
        refresh(port);
}

bool Dut::pick(Egress& e, SimFrame* f) {
    if (!e.nonEmpty)
        return false;
    // Strict queues (the top ones) first, the highest that has frames; else the weighted ones.
    const auto weighted = static_cast<unsigned>(profile_.weighted());
    const unsigned strict = e.nonEmpty >> weighted;
    const size_t q =
        strict ? weighted + static_cast<size_t>(std::bit_width(strict) - 1) : pickWeighted(e);
    *f = e.queues[q].pop();
    const uint32_t bytes = frameBytesWithFcs(*f->info);
    e.bytes[q] -= bytes;
    if (q < weighted && profile_.unit == proto::WeightUnit::Bytes)
        e.deficit[q] -= bytes;
    if (e.queues[q].empty()) {
        e.nonEmpty = static_cast<uint8_t>(e.nonEmpty & ~(1u << q));
        e.deficit[q] = 0; // an idle queue saves up no bytes
    }
    return true;
}

size_t Dut::pickWeighted(Egress& e) {
    // Queues take turns from the highest weighted one down, wrapping. WRR: a visit sends up to
    // the queue's weight in frames. DWRR: a visit adds the weight's bytes to the queue's
    // deficit, and the queue sends while its deficit covers its next frame; a quantum is at
    // least a full frame, so every visit to a queue with frames sends one.
    const auto weighted = static_cast<size_t>(profile_.weighted());
    const bool bytes = profile_.unit == proto::WeightUnit::Bytes;
    auto ready = [&](size_t q) {
        if (!((e.nonEmpty >> q) & 1u))
            return false;
        return bytes ? e.deficit[q] >= frameBytesWithFcs(*e.queues[q].front().info)
                     : e.wrrCredit > 0;
    };
    while (!ready(e.wrrQueue)) {
        e.wrrQueue = static_cast<uint8_t>((e.wrrQueue + weighted - 1) % weighted);
        e.wrrCredit = profile_.weights[e.wrrQueue];
        if ((e.nonEmpty >> e.wrrQueue) & 1u)
            e.deficit[e.wrrQueue] +=
                uint64_t{profile_.weights[e.wrrQueue]} * proto::kDwrrQuantumBytes;
    }
    if (!bytes)
        --e.wrrCredit;
    return e.wrrQueue;
}

void Dut::refresh(int port) {
    Egress& e = egress_[static_cast<size_t>(port)];
    if (e.busy)
        e.next = e.busyUntil;
    else if (e.nonEmpty && e.up)
        e.next = std::max(e.readyAt, e.pausedUntil);
    else
        e.next = kNever;
}

void Dut::pause(int port, uint16_t quanta, SimNs now) {
    Egress& e = egress_[static_cast<size_t>(port)];
    const SimNs end = std::min(now, e.pausedUntil);
    if (end > e.holdSince)
        stats_[static_cast<size_t>(port)].pausedNs += end - e.holdSince;
    e.holdSince = now;
    // A new pause time replaces what was left of the old one; 0 releases at once.
    e.pausedUntil = now + SimNs{quanta} * kPauseQuantumBits * e.bitNs;
    refresh(port);
}

SimNs Dut::nextEvent() const {
    SimNs t = std::min(egress_[0].next, egress_[1].next);
    if (!pipeline_.empty())
        t = std::min(t, pipeline_.front().due);
    for (const Ingress& in : ingress_)
        if (!in.waiting.empty())
            t = std::min(t, in.next);
    return t;
}

bool Dut::step(SimNs now, SimFrame* delivered, int* toPort) {
    for (size_t p = 0; p < 2; ++p) {
        if (ingress_[p].due(now)) {
            release(static_cast<int>(p), ingress_[p].take(), now);
            return false;
        }
    }
    if (!pipeline_.empty() && pipeline_.front().due <= now) {
        const Pending p = pipeline_.front();
        pipeline_.pop_front();
        forward(p.port, p.frame, now);
        return false;
    }
    for (int port = 0; port < 2; ++port) {
        Egress& e = egress_[static_cast<size_t>(port)];
        if (e.next > now)
            continue;
        if (e.busy) {
            e.busy = false;
            e.readyAt = e.busyUntil + SimNs{kMinGapBits} * e.bitNs;
            DutPortStats& s = stats_[static_cast<size_t>(port)];
            s.queuedBytes -= frameBytesWithFcs(*e.current.info);
            ++s.forwarded;
            --inside_;
            *delivered = e.current;
            *toPort = port;
            refresh(port);
            return true;
        }
        if (pick(e, &e.current)) {
            e.busy = true;
            e.busyUntil = now + SimNs{e.current.info->wireBits} * e.bitNs;
        }
        refresh(port);
        return false;
    }
    return false;
}

bool Dut::learn(uint64_t mac, uint8_t port) {
    const uint64_t key = mac | kKeyTag;
    const size_t mask = keys_.size() - 1;
    for (size_t i = (key * 0x9E3779B97F4A7C15ull) >> (64 - tableBits_);; i = (i + 1) & mask) {
        if (keys_[i] == key) {
            ports_[i] = port; // a station that moved is found where it spoke last
            return true;
        }
        if (keys_[i] == 0) {
            if (learned_ >= opts_.macTableSize) {
                ++tableFull_;
                return false;
            }
            keys_[i] = key;
            ports_[i] = port;
            ++learned_;
            return true;
        }
    }
}

int Dut::lookup(uint64_t mac) const {
    const uint64_t key = mac | kKeyTag;
    const size_t mask = keys_.size() - 1;
    for (size_t i = (key * 0x9E3779B97F4A7C15ull) >> (64 - tableBits_);; i = (i + 1) & mask) {
        if (keys_[i] == key)
            return ports_[i];
        if (keys_[i] == 0)
            return -1;
    }
}

DutStats Dut::stats(SimNs now) const {
    DutStats s;
    s.ports = stats_;
    for (size_t p = 0; p < 2; ++p) {
        const Egress& e = egress_[p];
        const SimNs end = std::min(now, e.pausedUntil);
        if (end > e.holdSince)
            s.ports[p].pausedNs += end - e.holdSince;
    }
    s.learned = learned_;
    s.tableFull = tableFull_;
    s.inPipeline = pipeline_.size();
    return s;
}

} // namespace qx::emu::sim
