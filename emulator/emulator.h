// qx::emu::Emulator: the tester emulator as an object. It owns a wire (a TAP interface it creates,
// an interface it attaches to, or any FrameIo), runs its own thread that answers the host's
// commands, and lets a test watch what it was sent, change the link partner, send frames to the
// host and switch faults on and off. Every public member is thread-safe, except that calls that
// send (sendToHost, setLinkPartner, inject*) must not overlap stop(), which closes the wire.
//
//   qx::emu::Options o;                 // TAP "qx0", alias "QX-250VT Ethernet Adapter"
//   qx::emu::Emulator emu(o);
//   std::string err;
//   if (!emu.start(&err)) ...           // needs CAP_NET_ADMIN; use a private network namespace
//   ... the library talks to qx0 ...
//   emu.waitReceived(1, 1s); auto mode = emu.mode();
//
// Traffic is simulated (SimTester): simulated time follows the monotonic clock, scaled by
// timeScale, or moves only through advanceSim() with manualTime. The thread wakes for the next
// simulated event or a frame, whichever comes first, at most once per simQuantumUs while traffic
// flows, and sleeps when nothing is due.
#pragma once

#include "emulator/frame_io.h"
#include "emulator/pcap_recorder.h"
#include "emulator/sim_tester.h"
#include "emulator/state.h"
#include "emulator/tester_core.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qx::emu {

// Faults, settable at run time. "Acks" here are all answers to commands: acknowledgements
// (0x40nn / 0x41nn) and replies (0x6024, 0x6080, ...); reports are never touched.
struct Faults {
    bool dropAllAcks = false;
    uint32_t dropNextAcks = 0;          // the next N are dropped (counts down)
    double dropAckProbability = 0.0;    // 0..1, drawn from the seeded generator
    std::vector<uint16_t> dropAckCodes; // answers with these codes (e.g. 0x4018) are dropped
    uint32_t ackDelayUs = 0;            // every answer goes out this much later
    uint32_t duplicateAcks = 0;         // extra copies of every answer
    // Periodic injection towards the host; 0 = off.
    uint32_t injectForeignEveryMs = 0;
    uint32_t injectTruncatedEveryMs = 0;
    uint32_t injectGarbageEveryMs = 0;
};

struct Options {
    std::string ifname = "qx0"; // TAP interface to create
    std::string attach;         // if set: attach to this existing interface instead
    std::string alias = "QX-250VT Ethernet Adapter";
    std::array<uint8_t, 6> mac{0x02, 0x51, 0x58, 0x32, 0x35, 0x30};
    uint8_t hwMajor = 1;
    uint8_t hwMinor = 2;
    uint16_t debugNumber = 42;
    bool replyBroadcast = false; // answer to FF:FF:FF:FF:FF:FF instead of the host's address
    std::string recordPath;      // pcap file of every frame in both directions
    uint64_t seed = 1;
    uint32_t spinUs = 300; // busy-poll this long after a frame before sleeping
    uint32_t fpgaConfiguredDelayUs = 20000;
    std::array<LinkPartner, 2> partners{};
    size_t receivedLimit = 1000000; // frames kept for received(); later ones are only counted
    Faults faults;
    sim::SimOptions sim;          // DUT, error injection, capture queue (seeded with `seed`)
    double timeScale = 1.0;       // simulated seconds per second of the monotonic clock
    bool manualTime = false;      // simulated time moves only through advanceSim()
    uint32_t simQuantumUs = 1000; // while traffic flows, simulate in steps of at least this
};

struct ReceivedFrame {
    uint16_t code = 0; // bytes 14-15 (0 for a frame too short to have one)
    std::vector<uint8_t> bytes;
};

class Emulator {
public:
    explicit Emulator(Options opts = {});
    // Serves on the given wire instead (e.g. makePipeIo for tests without a network).
    Emulator(Options opts, std::unique_ptr<FrameIo> io);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    bool start(std::string* err = nullptr);
    void stop(); // flushes the record, removes the TAP; the state stays readable
    bool running() const { return running_.load(); }
    std::string interfaceName() const;
    const Options& options() const { return opts_; }

    // Control frames the host sent (EtherType 0xFFAC/0xFFAD), in order, since the last clear.
    std::vector<ReceivedFrame> received() const;
    size_t receivedCount() const;
    void clearReceived();
    bool waitReceived(size_t n, std::chrono::milliseconds timeout) const;

    TesterState state() const;
    ModeRecord mode() const;
    PhyState phy(int port) const;
    std::map<uint32_t, TemplateRecord> templates(int port) const;
    RxConfig rxConfig(int port) const;
    FpgaTransfer fpga() const;
    Stats stats() const;

    // Sends one frame to the host as it is: one write on the wire, nothing allocated.
    bool sendToHost(const uint8_t* frame, size_t len);
    // Changes the partner on a port's wire; a link change is reported to the host.
    void setLinkPartner(int port, bool up, uint16_t abilities = ability::kDefaultPartner);

    // The traffic simulation: counters of a tester port (1 or 2) as they are now, the DUT's
    // statistics, what the simulation could not do as asked, and the simulated time.
    sim::PortCounters counters(int port) const;
    sim::DutStats dutStats() const;
    sim::SimStats simStats() const;
    uint64_t simTimeNs() const;
    // With manualTime: runs the simulation `d` further and sends what it produced. Returns false
    // (and does nothing) when simulated time follows the clock.
    bool advanceSim(std::chrono::nanoseconds d);

    void setFaults(const Faults& f);
    Faults faults() const;
    size_t injectForeign(size_t count = 1);
    size_t injectTruncated(size_t count = 1);
    size_t injectGarbage(size_t count = 1);
    void flushRecord();

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        uint64_t seq;
        uint8_t bytes[kOutFrameLen];
    };
    struct Action {
        uint32_t copies = 1;
        uint32_t delayUs = 0;
    };
    struct LogEntry {
        size_t offset;
        uint32_t len;
        uint16_t code;
    };
    enum Inject { kForeign, kTruncated, kGarbage, kInjectKinds };

    void run();
    void onFrame(const uint8_t* frame, size_t len);
    void decide(const Outbox& out, Action* act);         // under mu_
    void dispatch(const Outbox& out, const Action* act); // outside mu_
    bool sendFrame(const uint8_t* frame, size_t len);
    void schedule(const uint8_t* bytes, uint32_t delayUs);
    void runDue(std::chrono::steady_clock::time_point now);
    void logReceived(const uint8_t* frame, size_t len);
    size_t inject(Inject kind, size_t count);
    void wake();
    uint64_t simNowLocked(std::chrono::steady_clock::time_point real) const; // under mu_
    void runSim(std::chrono::steady_clock::time_point real);
    std::chrono::steady_clock::time_point simWake();
    void sendSimOutput(sim::SimOutput& out);

    Options opts_;
    std::unique_ptr<FrameIo> io_;
    std::string ifname_;
    PcapRecorder recorder_;
    std::atomic<bool> recording_{false};

    mutable std::mutex mu_; // tester_, the time base, faults_, rng_, the received log
    mutable std::condition_variable cv_;
    mutable std::atomic<int> waiters_{0};
    SimTester tester_;
    std::chrono::steady_clock::time_point realBase_{}; // simulated time simBase_ was here
    uint64_t simBase_ = 0;
    Faults faults_;
    std::mt19937_64 rng_;
    std::vector<uint8_t> logBytes_;
    std::vector<LogEntry> log_;
    size_t logTotal_ = 0; // frames since the last clear, kept or not
    uint64_t notKept_ = 0;
    uint64_t dropped_ = 0, delayed_ = 0, duplicated_ = 0;

    // Counters touched outside mu_.
    std::atomic<uint64_t> framesOut_{0}, sendErrors_{0}, injected_{0}, overflows_{0};
    std::atomic<uint32_t> injectEveryMs_[kInjectKinds]{};

    // Owned by the emulator's thread.
    std::vector<Pending> pending_; // min-heap by due time
    uint64_t pendingSeq_ = 0;
    std::vector<uint8_t> rxBuf_;
    sim::SimOutput simOut_;
    std::chrono::steady_clock::time_point lastSim_{};

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    int wakeFd_ = -1;
};

} // namespace qx::emu
