// Commands the endpoint accepted, carried out by the simulation.
#include "emulator/sim_tester.h"

#include "api/proto/codes.h"
#include "emulator/wire.h"

namespace qx::emu {

// Copies the PHY state of both ports from the endpoint into the simulation, so links start as the
// endpoint reports them.
SimTester::SimTester(const CoreOptions& core, const sim::SimOptions& sim) : core_(core), sim_(sim) {
    syncLink(1);
    syncLink(2);
}

void SimTester::syncLink(int port) {
    const PhyState phy = core_.phy(port);
    sim_.setLink(port, phy.linkUp, phy.speed100);
}

// Addresses are refreshed before every advance, so reports produced during it carry the endpoint's
// current report address and MAC.
void SimTester::advanceTo(sim::SimNs now, sim::SimOutput& out) {
    sim_.setAddresses(core_.reportAddress(), core_.options().mac);
    sim_.advanceTo(now, out);
}

void SimTester::handleFrame(const uint8_t* frame, size_t len, sim::SimNs now, Outbox& answers,
                            sim::SimOutput& out) {
    // Events due before `now` run under the old state, before the command can change it.
    advanceTo(now, out);
    // Counter snapshots: afterwards the command counts as accepted only when badFrames stayed the
    // same and controlFrames rose.
    const uint64_t bad = core_.stats().badFrames;
    const uint64_t control = core_.stats().controlFrames;
    core_.handleFrame(frame, len, answers);
    // Only what the endpoint accepted as a command reaches the simulation.
    if (core_.stats().badFrames != bad || core_.stats().controlFrames == control)
        return;
    // A frame too short to hold the code leaves the reader not ok, and nothing is applied.
    WireReader r(frame, len);
    const uint16_t code = r.be16(proto::kOffCode);
    if (!r.ok())
        return;
    // Set again because the command just handled may have changed the report address.
    sim_.setAddresses(core_.reportAddress(), core_.options().mac);
    // The code's low byte selects the function; the kPort2 bit selects port 2, otherwise port 1.
    apply(static_cast<uint8_t>(code & 0xFF), (code & proto::kPort2) ? 2 : 1, out);
}

void SimTester::apply(uint8_t fn, int port, sim::SimOutput& out) {
    switch (fn) {
    case proto::kFnStopTx:
        sim_.stopTx(port);
        break;
    case proto::kFnStartTx:
        sim_.startTx(port, core_.templates(port));
        break;
    case proto::kFnPauseTx:
        sim_.pauseTx(port);
        break;
    case proto::kFnResumeTx:
        sim_.resumeTx(port);
        break;
    case proto::kFnStopRxCapture:
        sim_.setCapture(port, false, out);
        break;
    case proto::kFnRxConfig:
        // Capture follows whatever the endpoint now holds after the RX config.
        sim_.setCapture(port, core_.rxConfig(port).captureOn, out);
        break;
    case proto::kFnStopCounters:
        sim_.stopCounters(port);
        break;
    case proto::kFnStartCounters:
        sim_.startCounters(port);
        break;
    case proto::kFnClearCounters:
        sim_.clearCounters(port);
        break;
    case proto::kFnClearStreamCounters:
        sim_.clearStreamCounters(port);
        break;
    case proto::kFnRxXTrailer:
        sim_.setRxTrailer(port, core_.rxTrailer(port));
        break;
    // Mode carries both ports' stream counting, so both are applied whichever port the code named.
    case proto::kFnMode:
        sim_.setStreamCounting(1, core_.mode().streamCounter1);
        sim_.setStreamCounting(2, core_.mode().streamCounter2);
        break;
    case proto::kFnUploadAck:
        sim_.uploadAck(port, out);
        break;
    case proto::kFnPhyWrite:
        // A PHY write may change link or speed, so the link is copied again.
        syncLink(port);
        break;
    default:
        break;
    }
}

void SimTester::setLinkPartner(int port, const LinkPartner& partner, sim::SimNs now,
                               Outbox& reports, sim::SimOutput& out) {
    advanceTo(now, out);
    core_.setLinkPartner(port, partner, reports);
    // Only ports 1 and 2 have links in the simulation to resync.
    if (port == 1 || port == 2)
        syncLink(port);
}

} // namespace qx::emu
