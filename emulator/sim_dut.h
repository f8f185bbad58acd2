// The device under test between the two tester ports: a VLAN-aware learning switch with one to
// eight priority queues per egress port (a priority map puts each PCP in one), a finite buffer
// with tail drop, strict priority for the top queues and WRR or DWRR below, and 802.3x PAUSE
// honoured on the egress towards the port that sent it.
//
// DUT port p faces tester port p. A frame that came in whole on one port is learned (its source
// address), then either consumed (MAC control, link-local), filtered (destination learned on the
// same port) or queued by PCP on the other port. Each egress sends one frame at a time at its
// link's speed, with the minimum gap between frames, unless PAUSE holds it. Optional limits
// (emulator/dut_limits.h): a forwarding capacity per ingress port, ahead of which frames wait in
// arrival order; a buffer counted in frames; and a fixed forwarding delay.
#pragma once

#include "emulator/sim_types.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace qx::emu::sim {

class Dut {
public:
    explicit Dut(const DutOptions& opts = {});

    // Speed and state of the link between DUT port `port` (0 or 1) and its tester port.
    void setLink(int port, SimNs bitNs, bool up, SimNs now);

    // A frame's last bit reached DUT port `port` at `now`.
    void arrive(int port, const SimFrame& f, SimNs now);

    // Next thing the DUT does on its own: a frame leaving the switching pipeline of a port, or an
    // egress starting or finishing a frame. kNever when idle.
    SimNs nextEvent() const;
    // Does what is due at `now` (== nextEvent()). Returns true when a frame finished on the link
    // towards tester port *toPort; it is then in *delivered.
    bool step(SimNs now, SimFrame* delivered, int* toPort);

    // Frames held anywhere in the DUT.
    uint64_t framesInside() const { return inside_; }
    DutStats stats(SimNs now) const;
    const DutOptions& options() const { return opts_; }

private:
    class Queue {
    public:
        void init(size_t capacity);
        bool empty() const { return count_ == 0; }
        void push(const SimFrame& f); // grows when full
        SimFrame pop();
        const SimFrame& front() const { return ring_[head_]; }
        size_t capacity() const { return ring_.size(); }
        size_t size() const { return count_; }

    private:
        std::vector<SimFrame> ring_;
        size_t head_ = 0;
        size_t count_ = 0;
    };

    struct Egress {
        SimNs bitNs = kBitNs100;
        bool up = true;
        std::array<Queue, kPriorities> queues;
        std::array<uint32_t, kPriorities> bytes{}; // queued, by queue
        uint32_t queueLimit = 0;                   // bytes per queue
        uint8_t nonEmpty = 0;                      // bit q: queue q has frames
        bool busy = false;
        SimFrame current;
        SimNs busyUntil = 0;
        SimNs readyAt = 0;     // the gap after the last frame ends here
        SimNs pausedUntil = 0; // PAUSE holds the egress until here
        SimNs holdSince = 0;   // start of the current PAUSE hold, for the statistics
        uint8_t wrrQueue = kPriorities - 1;
        uint32_t wrrCredit = 0;                      // WRR: frames left in this visit
        std::array<uint64_t, kPriorities> deficit{}; // DWRR: bytes each queue may still send
        SimNs next = kNever;
    };

    // Frames waiting for the forwarding capacity of their ingress port. The forwarding times of
    // the frames of a busy period add up exactly: the period's frames so far end `work` / den
    // ns after `from`, so the next frame may go at `next`.
    struct Ingress {
        std::deque<SimFrame> waiting;
        uint64_t waitingBytes = 0;
        SimNs from = 0;
        uint64_t work = 0;
        SimNs next = 0;

        bool due(SimNs now) const { return !waiting.empty() && next <= now; }
        SimFrame take() {
            const SimFrame f = waiting.front();
            waiting.pop_front();
            waitingBytes -= frameBytesWithFcs(*f.info);
            return f;
        }
    };

    struct Pending {
        SimNs due;
        SimFrame frame;
        uint8_t port;
    };

    void admit(int port, const SimFrame& f, SimNs now);
    void release(int port, const SimFrame& f, SimNs now);
    void pass(int port, const SimFrame& f, SimNs now);
    void forward(int port, const SimFrame& f, SimNs now);
    void enqueue(int egress, const SimFrame& f, SimNs now);
    void drop(const SimFrame& f);
    bool pick(Egress& e, SimFrame* f);
    bool full(const Egress& e, size_t queue, uint32_t bytes) const;
    void refresh(int port);
    void pause(int port, uint16_t quanta, SimNs now);
    bool learn(uint64_t mac, uint8_t port);
    int lookup(uint64_t mac) const; // -1 when unknown

    size_t pickWeighted(Egress& e);

    DutOptions opts_;
    proto::EgressQueues profile_; // what `opts_` asks for, as one profile
    std::array<Ingress, 2> ingress_;
    std::array<Egress, 2> egress_;
    std::array<DutPortStats, 2> stats_{};
    std::deque<Pending> pipeline_; // in arrival order: a fixed latency keeps it sorted
    uint64_t inside_ = 0;
    // Learned addresses (shared VLAN learning): open addressing, key 0 = empty slot.
    std::vector<uint64_t> keys_;
    std::vector<uint8_t> ports_;
    uint64_t learned_ = 0;
    uint64_t tableFull_ = 0;
    int tableBits_ = 0;
};

} // namespace qx::emu::sim
