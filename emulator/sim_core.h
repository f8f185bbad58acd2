// qx::emu::sim::Simulator: the traffic a QoS test runs, simulated frame by frame. Two tester
// ports transmit their templates through a DUT to each other, count what they send and receive,
// report their counters once a second and upload captured frames.
//
// No wire, no threads and no clock: simulated time moves only through advanceTo(), from event to
// event (the next frame end, egress start, report...), so a test can run a minute of traffic in
// a moment and a server can follow the monotonic clock. Commands act at the current time now().
// Ports are numbered 1 and 2.
#pragma once

#include "emulator/sim_capture.h"
#include "emulator/sim_dut.h"
#include "emulator/sim_output.h"
#include "emulator/sim_tx_program.h"
#include "emulator/sim_types.h"
#include "emulator/state.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace qx::emu::sim {

class Simulator {
public:
    explicit Simulator(const SimOptions& opts = {});

    // Addresses of the frames sent to the host: its address and the tester's own.
    void setAddresses(const std::array<uint8_t, 6>& host, const std::array<uint8_t, 6>& tester);
    void setLink(int port, bool up, bool speed100);

    // Transmit: start takes the templates as they are now and begins with template 1;
    // stop and pause let a frame already on the wire finish; resume goes on where pause left.
    void startTx(int port, const std::map<uint32_t, TemplateRecord>& templates);
    void stopTx(int port);
    void pauseTx(int port);
    void resumeTx(int port);
    bool transmitting(int port) const;

    // Counters always count; reports go out once a second from start until stop.
    void startCounters(int port);
    void stopCounters(int port);
    void clearCounters(int port);       // everything but the stream counters
    void clearStreamCounters(int port); // the stream counters
    void setStreamCounting(int port, bool on);
    void setRxTrailer(int port, const RxTrailer& t);

    void setCapture(int port, bool on, SimOutput& out);
    void uploadAck(int port, SimOutput& out);

    // Runs every event up to and including t; frames for the host are appended to out.
    void advanceTo(SimNs t, SimOutput& out);
    SimNs now() const { return now_; }
    SimNs nextEvent() const;

    const PortCounters& counters(int port) const { return ports_[index(port)].counters; }
    DutStats dutStats() const { return dut_.stats(now_); }
    SimStats stats() const;
    const SimOptions& options() const { return opts_; }

private:
    struct TxPort {
        std::unique_ptr<TxProgram> program;
        std::vector<uint32_t> remaining; // frames left per template; UINT32_MAX: without end
        size_t cursor = 0;               // template of the next frame
        size_t active = 0;               // templates with frames left
        bool running = false;
        bool paused = false;
        bool up = true;
        SimNs bitNs = kBitNs100;
        const FrameInfo* current = nullptr; // frame on the wire or waiting for its start
        size_t currentIndex = 0;            // its template, SIZE_MAX when from an older program
        SimNs start = 0;
        SimNs end = kNever;
        SimNs earliest = 0; // the gap after the last frame ends here
    };

    struct Port {
        TxPort tx;
        PortCounters counters;
        bool streamCounting = false;
        RxTrailer rxTrailer;
        bool reporting = false;
        SimNs nextReport = kNever;
        CaptureUploader capture;
        explicit Port(size_t captureFrames) : capture(captureFrames) {}
    };

    static size_t index(int port) { return port == 2 ? 1 : 0; }
    void schedule(size_t p, SimNs notBefore);
    void frameSent(size_t p, SimOutput& out);
    void receive(size_t p, const SimFrame& f, SimOutput& out);
    void report(size_t p, SimOutput& out);
    void upload(size_t p, SimOutput& out);
    void retire(std::unique_ptr<TxProgram> program);
    void freeRetired();

    SimOptions opts_;
    SimNs now_ = 0;
    std::array<Port, 2> ports_;
    Dut dut_;
    std::vector<std::unique_ptr<TxProgram>> retired_;
    SimStats stats_;
    std::mt19937_64 rng_;
    uint64_t crcThreshold_ = 0; // a draw below it is a CRC error
    std::array<uint8_t, 6> host_{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::array<uint8_t, 6> tester_{};
};

} // namespace qx::emu::sim
