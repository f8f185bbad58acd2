// qx::emu::SimTester: the whole emulated tester without wire, thread or clock: the protocol
// endpoint (TesterCore) decodes and answers the host's commands, and the traffic simulation
// (sim::Simulator) does what they ask. The caller gives every frame its simulated time; a test
// can run a QoS test from the host's frames alone, faster than real time.
//
//   SimTester t;
//   Outbox answers; sim::SimOutput out;
//   t.handleFrame(frame, len, nowNs, answers, out);  // answers: acks and replies (60 bytes)
//   t.advanceTo(nowNs + sim::kSecondNs, out);        // out: counter reports, capture uploads
#pragma once

#include "emulator/sim_core.h"
#include "emulator/tester_core.h"

namespace qx::emu {

class SimTester {
public:
    explicit SimTester(const CoreOptions& core = {}, const sim::SimOptions& sim = {});

    // Runs the simulation up to `now` (never backwards), then handles the frame at `now`.
    void handleFrame(const uint8_t* frame, size_t len, sim::SimNs now, Outbox& answers,
                     sim::SimOutput& out);
    void setLinkPartner(int port, const LinkPartner& partner, sim::SimNs now, Outbox& reports,
                        sim::SimOutput& out);
    void advanceTo(sim::SimNs now, sim::SimOutput& out);
    sim::SimNs nextEvent() const { return sim_.nextEvent(); }
    sim::SimNs now() const { return sim_.now(); }

    const TesterCore& core() const { return core_; }
    const sim::Simulator& sim() const { return sim_; }

private:
    void apply(uint8_t fn, int port, sim::SimOutput& out);
    void syncLink(int port);

    TesterCore core_;
    sim::Simulator sim_;
};

} // namespace qx::emu
