// The emulator's thread, its fault handling and its observation interface.
#include "emulator/emulator.h"

#include "api/proto/codes.h"
#include "emulator/wire.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace qx::emu {

namespace {

using Clock = std::chrono::steady_clock;

// One buffer, sized once in the constructor, is reused for every read from the wire, and its whole
// length is offered to receive() each time.
constexpr size_t kRxBufLen = 65536;
// Bound on answers held back by ackDelayUs: schedule() drops and counts in overflows_ any beyond
// it, and the constructor reserves this many so the heap never reallocates.
constexpr size_t kPendingMax = 4096;
constexpr uint16_t kForeignEtherType = 0x88B5; // local experimental EtherType

// Copies out of Options only the fields the protocol core takes; the simulation's options are
// built separately by simOptions().
CoreOptions coreOptions(const Options& o) {
    CoreOptions c;
    c.mac = o.mac;
    c.hwMajor = o.hwMajor;
    c.hwMinor = o.hwMinor;
    c.debugNumber = o.debugNumber;
    c.replyBroadcast = o.replyBroadcast;
    c.fpgaConfiguredDelayUs = o.fpgaConfiguredDelayUs;
    c.partners = o.partners;
    return c;
}

// The top-level seed replaces whatever seed o.sim carried, so one value seeds both the simulation
// and rng_.
sim::SimOptions simOptions(const Options& o) {
    sim::SimOptions s = o.sim;
    s.seed = o.seed;
    return s;
}

// Comparator for pending_ as a heap: with "later" as the ordering, std heap functions keep the
// earliest due entry at front(); seq breaks ties so answers due at the same instant leave in the
// order they were scheduled (seq 3 before seq 4).
bool laterDue(const auto& a, const auto& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}

// A spinning thread must not hold back the threads our answer just woke: on a small machine
// they are often queued on this very core.
inline void cpuRelax() {
    sched_yield();
}

} // namespace

// With no wire given, start() builds one from the options.
Emulator::Emulator(Options opts) : Emulator(std::move(opts), nullptr) {}

// tester_ and rng_ read opts_, which is declared, and so initialized, before them.
Emulator::Emulator(Options opts, std::unique_ptr<FrameIo> io)
    : opts_(std::move(opts)), io_(std::move(io)), tester_(coreOptions(opts_), simOptions(opts_)),
      rng_(opts_.seed) {
    // Loads the periodic injection intervals from the start; its wake() does nothing yet, as
    // wakeFd_ is still -1.
    setFaults(opts_.faults);
    // Reserved up front so the thread's usual paths do not allocate.
    pending_.reserve(kPendingMax);
    rxBuf_.resize(kRxBufLen);
    log_.reserve(1024);
    logBytes_.reserve(64 * 1024);
}

Emulator::~Emulator() {
    stop();
}

// Already running: returns true at once and leaves err untouched.
bool Emulator::start(std::string* err) {
    if (running_)
        return true;
    // A wire passed to the constructor is used as it is; otherwise a non-empty attach chooses
    // makePacketIo on that interface over creating a TAP.
    if (!io_)
        io_ = opts_.attach.empty() ? makeTapIo(opts_.ifname, opts_.alias)
                                   : makePacketIo(opts_.attach);
    // The failed wire is destroyed, so a later start() builds a new one from the options, even if
    // this one came from the constructor.
    if (!io_->open(err)) {
        io_.reset();
        return false;
    }
    ifname_ = io_->name();
    if (!opts_.recordPath.empty()) {
        // A recording that cannot be opened also discards the wire just opened, so start() leaves
        // nothing half set up.
        if (!recorder_.open(opts_.recordPath, err)) {
            io_.reset();
            return false;
        }
        recording_ = true;
    }
    // If eventfd fails, wakeFd_ is -1: wake() becomes a no-op and ppoll ignores the negative
    // descriptor, so the thread only notices stop_ at its next timeout.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Delayed answers from a previous run are dropped rather than sent late.
    pending_.clear();
    {
        // Simulated time goes on from where it stood, now following the clock.
        std::lock_guard lock(mu_);
        realBase_ = Clock::now();
        simBase_ = tester_.now();
    }
    stop_ = false;
    running_ = true;
    thread_ = std::thread(&Emulator::run, this);
    return true;
}

// Never started (or already stopped): nothing to do. stop_ is set before wake() so the woken
// thread sees it, and the join comes before closing the recorder and wire so no send from the
// thread overlaps them.
void Emulator::stop() {
    if (!thread_.joinable())
        return;
    stop_ = true;
    wake();
    thread_.join();
    running_ = false;
    recording_ = false;
    recorder_.close();
    io_.reset();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    wakeFd_ = -1;
}

void Emulator::wake() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(wakeFd_, &one, sizeof one);
    }
}

std::string Emulator::interfaceName() const {
    return ifname_.empty() ? opts_.ifname : ifname_;
}

// Each pass reads the wire first and goes straight back for more while frames keep coming, then
// runs due answers, the simulation and periodic injection, and finally either spins or sleeps in
// ppoll until the earliest deadline.
void Emulator::run() {
    auto lastFrame = Clock::now();
    const auto spin = std::chrono::microseconds(opts_.spinUs);
    Clock::time_point nextInject[kInjectKinds]{};
    uint32_t lastEvery[kInjectKinds]{};
    bool wireOk = true;
    while (!stop_.load(std::memory_order_relaxed)) {
        if (wireOk) {
            const ssize_t n = io_->receive(rxBuf_.data(), rxBuf_.size());
            if (n > 0) {
                onFrame(rxBuf_.data(), static_cast<size_t>(n));
                lastFrame = Clock::now();
                continue;
            }
            // Once false, wireOk stays false for the rest of this run: the wire is neither read
            // nor polled again.
            if (n < 0)
                wireOk = false; // e.g. the other end of a pipe closed; keep serving timers
        }
        auto now = Clock::now();
        runDue(now);
        // With manualTime the simulation runs only through advanceSim().
        if (!opts_.manualTime && now >= simWake())
            runSim(now);
        for (int k = 0; k < kInjectKinds; ++k) {
            const uint32_t every = injectEveryMs_[k].load(std::memory_order_relaxed);
            // A changed interval restarts that kind's timer one interval from now instead of
            // firing at once.
            if (every != lastEvery[k]) {
                lastEvery[k] = every;
                nextInject[k] = now + std::chrono::milliseconds(every);
            }
            if (every && now >= nextInject[k]) {
                inject(static_cast<Inject>(k), 1);
                // Advances by one interval; if the loop fell more than an interval behind, the
                // timer is reset from now so no burst is sent to catch up (every 100 ms, due at 0
                // ms, seen at 350 ms: one frame, next due at 450 ms).
                nextInject[k] += std::chrono::milliseconds(every);
                if (nextInject[k] < now)
                    nextInject[k] = now + std::chrono::milliseconds(every);
            }
        }
        // Right after a frame the host is likely to send the next one soon: waking from poll()
        // on the other core costs far more than the answer itself, so look again for a while.
        if (wireOk && now - lastFrame < spin) {
            cpuRelax();
            continue;
        }
        // Sleeps a second at most, so deadlines further off are looked at again each second.
        Clock::time_point until = now + std::chrono::seconds(1);
        if (!pending_.empty())
            until = std::min(until, pending_.front().due);
        if (!opts_.manualTime)
            until = std::min(until, simWake());
        for (int k = 0; k < kInjectKinds; ++k)
            if (lastEvery[k])
                until = std::min(until, nextInject[k]);
        // A deadline already passed gives a zero timeout, so ppoll only checks the descriptors.
        const auto wait = std::max<Clock::duration>(until - now, Clock::duration::zero());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        // A descriptor of -1 is ignored by ppoll, so after a wire failure only the eventfd and the
        // timeout wake the thread.
        pollfd fds[2] = {{wireOk ? io_->fd() : -1, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // Reading resets the eventfd counter; left set, every later ppoll would return at once.
        if (::ppoll(fds, 2, &ts, nullptr) > 0 && (fds[1].revents & POLLIN)) {
            uint64_t v;
            [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &v, sizeof v);
        }
    }
}

// Maps a clock instant to simulated time from the base set in start(): timeScale 2 and 1.5 ms of
// clock after realBase_ give simBase_ + 3,000,000 ns. A stopped emulator and manualTime both
// report the simulation's own time.
uint64_t Emulator::simNowLocked(Clock::time_point real) const {
    if (opts_.manualTime || !running_.load(std::memory_order_relaxed))
        return tester_.now();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(real - realBase_).count();
    // An instant before the base is clamped to the base, so simulated time never moves back.
    if (ns <= 0)
        return simBase_;
    return simBase_ + static_cast<uint64_t>(static_cast<double>(ns) * opts_.timeScale);
}

// Inverse of simNowLocked: the clock instant at which the next simulated event falls due.
Clock::time_point Emulator::simWake() {
    uint64_t next;
    {
        std::lock_guard lock(mu_);
        next = tester_.nextEvent();
    }
    if (next == sim::kNever)
        return Clock::time_point::max();
    Clock::time_point at = realBase_;
    // An event at or before simBase_ is due at realBase_, so at once.
    if (next > simBase_) {
        const double ns = static_cast<double>(next - simBase_) / opts_.timeScale;
        // Anything further than a day is as good as never; it is looked at again each second.
        if (ns > 86400e9)
            return Clock::time_point::max();
        // The extra nanosecond keeps truncation from waking just before the event, when it would
        // not yet be due (3,000,000 ns ahead at scale 2 gives realBase_ + 1,500,001 ns).
        at += std::chrono::nanoseconds(static_cast<int64_t>(ns) + 1);
    }
    // Frames follow each other every few microseconds: simulate them in batches.
    return std::max(at, lastSim_ + std::chrono::microseconds(opts_.simQuantumUs));
}

void Emulator::runSim(Clock::time_point real) {
    {
        std::lock_guard lock(mu_);
        // The simulation writes into simOut_, which only this thread uses; its frames are sent
        // after the lock is released.
        tester_.advanceTo(simNowLocked(real), simOut_);
    }
    lastSim_ = real;
    sendSimOutput(simOut_);
}

void Emulator::sendSimOutput(sim::SimOutput& out) {
    for (size_t i = 0; i < out.count(); ++i) {
        const auto f = out.frame(i);
        sendFrame(f.bytes, f.len);
    }
    // Cleared so the same buffer collects the next batch.
    out.clear();
}

// The incoming frame is recorded before any answer so the pcap keeps their order. The protocol
// core, the received log and the fault decisions share one lock hold, so a waiter woken afterwards
// sees the frame logged, while the sends happen outside the lock.
void Emulator::onFrame(const uint8_t* frame, size_t len) {
    if (recording_.load(std::memory_order_relaxed))
        recorder_.record(frame, len);
    Outbox out;
    Action act[Outbox::kCapacity];
    {
        std::lock_guard lock(mu_);
        logReceived(frame, len);
        tester_.handleFrame(frame, len, simNowLocked(Clock::now()), out, simOut_);
        decide(out, act);
    }
    // waiters_ lets the common case, with nobody in waitReceived(), skip the notification.
    if (waiters_.load() > 0)
        cv_.notify_all();
    dispatch(out, act);
    sendSimOutput(simOut_);
}

void Emulator::logReceived(const uint8_t* frame, size_t len) {
    WireReader r(frame, len);
    const uint16_t type = r.be16(proto::kOffEtherType);
    // Only the two control EtherTypes are logged; anything else, or a frame too short for its
    // EtherType, is neither kept nor counted.
    if (!r.ok() || (type != proto::kEtherTypeControl && type != proto::kEtherTypeFirstPart))
        return;
    const uint16_t code = r.be16(proto::kOffCode);
    ++logTotal_;
    // Beyond receivedLimit, frames still count in logTotal_, so waitReceived() keeps seeing
    // progress although received() stops growing.
    if (log_.size() >= opts_.receivedLimit) {
        ++notKept_;
        return;
    }
    log_.push_back({logBytes_.size(), static_cast<uint32_t>(len), code});
    logBytes_.insert(logBytes_.end(), frame, frame + len);
}

// Frames that are not answers go out once with their own delay. Answers meet the drop rules in
// order: drop all, then the count-down, then the code list, then a random draw. A later rule is
// checked only if no earlier one dropped the answer, so dropNextAcks counts down only while
// dropAllAcks is off.
void Emulator::decide(const Outbox& out, Action* act) {
    for (size_t i = 0; i < out.count; ++i) {
        const OutFrame& f = out.frames[i];
        act[i] = Action{1, f.delayUs};
        if (f.kind != OutKind::Response)
            continue;
        bool drop = faults_.dropAllAcks;
        if (!drop && faults_.dropNextAcks > 0) {
            --faults_.dropNextAcks;
            drop = true;
        }
        if (!drop)
            drop = std::find(faults_.dropAckCodes.begin(), faults_.dropAckCodes.end(), f.code) !=
                   faults_.dropAckCodes.end();
        if (!drop && faults_.dropAckProbability > 0.0)
            drop =
                std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < faults_.dropAckProbability;
        if (drop) {
            act[i].copies = 0;
            ++dropped_;
            continue;
        }
        // A kept answer takes ackDelayUs in place of its own delay, and every copy, duplicates
        // included, gets that delay.
        act[i].copies = 1 + faults_.duplicateAcks;
        duplicated_ += faults_.duplicateAcks;
        act[i].delayUs = faults_.ackDelayUs;
        if (act[i].delayUs)
            ++delayed_;
    }
}

// Each copy is sent now or queued as its own heap entry; every copy is kOutFrameLen bytes.
void Emulator::dispatch(const Outbox& out, const Action* act) {
    for (size_t i = 0; i < out.count; ++i)
        for (uint32_t c = 0; c < act[i].copies; ++c) {
            if (act[i].delayUs == 0)
                sendFrame(out.frames[i].bytes, kOutFrameLen);
            else
                schedule(out.frames[i].bytes, act[i].delayUs);
        }
}

// Outgoing frames are recorded even when the send then fails; the outcome goes to framesOut_ or
// sendErrors_.
bool Emulator::sendFrame(const uint8_t* frame, size_t len) {
    if (recording_.load(std::memory_order_relaxed))
        recorder_.record(frame, len);
    const bool ok = io_->send(frame, len);
    (ok ? framesOut_ : sendErrors_).fetch_add(1, std::memory_order_relaxed);
    return ok;
}

// The bytes are copied, so the caller's outbox need not outlive the delay; the due time counts
// from now, not from when the command arrived.
void Emulator::schedule(const uint8_t* bytes, uint32_t delayUs) {
    if (pending_.size() >= kPendingMax) {
        ++overflows_;
        return;
    }
    Pending p;
    p.due = Clock::now() + std::chrono::microseconds(delayUs);
    p.seq = pendingSeq_++;
    std::memcpy(p.bytes, bytes, kOutFrameLen);
    pending_.push_back(p);
    std::push_heap(pending_.begin(), pending_.end(),
                   [](const Pending& a, const Pending& b) { return laterDue(a, b); });
}

// Sends every entry due by now, earliest first, and equal due times in scheduling order.
void Emulator::runDue(Clock::time_point now) {
    const auto later = [](const Pending& a, const Pending& b) { return laterDue(a, b); };
    while (!pending_.empty() && pending_.front().due <= now) {
        std::pop_heap(pending_.begin(), pending_.end(), later);
        sendFrame(pending_.back().bytes, kOutFrameLen);
        pending_.pop_back();
    }
}

// Deep copies, so the result stays valid after clearReceived() or further traffic.
std::vector<ReceivedFrame> Emulator::received() const {
    std::lock_guard lock(mu_);
    std::vector<ReceivedFrame> v;
    v.reserve(log_.size());
    for (const LogEntry& e : log_) {
        const auto* p = logBytes_.data() + e.offset;
        v.push_back({e.code, std::vector<uint8_t>(p, p + e.len)});
    }
    return v;
}

size_t Emulator::receivedCount() const {
    std::lock_guard lock(mu_);
    return logTotal_;
}

// notKept_ is not reset here; it keeps counting across clears.
void Emulator::clearReceived() {
    std::lock_guard lock(mu_);
    log_.clear();
    logBytes_.clear();
    logTotal_ = 0;
}

// Returns false if the timeout passes with fewer than n frames counted since the last clear;
// frames not kept count too.
bool Emulator::waitReceived(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mu_);
    ++waiters_;
    const bool ok = cv_.wait_for(lock, timeout, [&] { return logTotal_ >= n; });
    --waiters_;
    return ok;
}

// stats() takes mu_ itself, so it is called only after the lock above is released; std::mutex is
// not recursive.
TesterState Emulator::state() const {
    TesterState s;
    {
        std::lock_guard lock(mu_);
        s = tester_.core().state();
    }
    s.stats = stats();
    return s;
}

ModeRecord Emulator::mode() const {
    std::lock_guard lock(mu_);
    return tester_.core().mode();
}

PhyState Emulator::phy(int port) const {
    std::lock_guard lock(mu_);
    return tester_.core().phy(port);
}

std::map<uint32_t, TemplateRecord> Emulator::templates(int port) const {
    std::lock_guard lock(mu_);
    // Port 2 selects the second entry; any other value selects the first.
    return tester_.core().state().ports[port == 2 ? 1 : 0].templates;
}

RxConfig Emulator::rxConfig(int port) const {
    std::lock_guard lock(mu_);
    return tester_.core().state().ports[port == 2 ? 1 : 0].rx;
}

FpgaTransfer Emulator::fpga() const {
    std::lock_guard lock(mu_);
    return tester_.core().state().fpga;
}

// Counters kept under mu_ are read in one lock hold; the atomics are read after it, so the two
// groups may be from slightly different instants.
Stats Emulator::stats() const {
    Stats s;
    {
        std::lock_guard lock(mu_);
        s = tester_.core().stats();
        s.responsesDropped = dropped_;
        s.responsesDelayed = delayed_;
        s.responsesDuplicated = duplicated_;
        s.receivedNotKept = notKept_;
    }
    s.framesOut = framesOut_.load();
    s.sendErrors = sendErrors_.load();
    s.injected = injected_.load();
    s.scheduleOverflows = overflows_.load();
    return s;
}

sim::PortCounters Emulator::counters(int port) const {
    std::lock_guard lock(mu_);
    return tester_.sim().counters(port);
}

sim::DutStats Emulator::dutStats() const {
    std::lock_guard lock(mu_);
    return tester_.sim().dutStats();
}

sim::SimStats Emulator::simStats() const {
    std::lock_guard lock(mu_);
    return tester_.sim().stats();
}

uint64_t Emulator::simTimeNs() const {
    std::lock_guard lock(mu_);
    return tester_.now();
}

// Refused when simulated time follows the clock, or for a negative step. A stopped emulator still
// advances, but what the simulation produced is discarded rather than sent.
bool Emulator::advanceSim(std::chrono::nanoseconds d) {
    if (!opts_.manualTime || d.count() < 0)
        return false;
    sim::SimOutput out;
    {
        std::lock_guard lock(mu_);
        tester_.advanceTo(tester_.now() + static_cast<uint64_t>(d.count()), out);
    }
    if (running_)
        sendSimOutput(out);
    return true;
}

bool Emulator::sendToHost(const uint8_t* frame, size_t len) {
    if (!running_.load(std::memory_order_relaxed) || !frame)
        return false;
    return sendFrame(frame, len);
}

// Frames this change produces go out once and at once: the answer faults are not applied to them.
void Emulator::setLinkPartner(int port, bool up, uint16_t abilities) {
    Outbox out;
    sim::SimOutput simOut;
    Action act[Outbox::kCapacity];
    {
        std::lock_guard lock(mu_);
        tester_.setLinkPartner(port, LinkPartner{up, abilities}, simNowLocked(Clock::now()), out,
                               simOut);
        for (size_t i = 0; i < out.count; ++i)
            act[i] = Action{1, 0};
    }
    if (running_) {
        dispatch(out, act);
        sendSimOutput(simOut);
    }
}

// The intervals are copied into atomics so the thread reads them without the lock; wake() makes it
// start the new timers at once instead of after its current sleep.
void Emulator::setFaults(const Faults& f) {
    {
        std::lock_guard lock(mu_);
        faults_ = f;
    }
    injectEveryMs_[kForeign] = f.injectForeignEveryMs;
    injectEveryMs_[kTruncated] = f.injectTruncatedEveryMs;
    injectEveryMs_[kGarbage] = f.injectGarbageEveryMs;
    wake();
}

Faults Emulator::faults() const {
    std::lock_guard lock(mu_);
    return faults_;
}

size_t Emulator::injectForeign(size_t count) {
    return inject(kForeign, count);
}
size_t Emulator::injectTruncated(size_t count) {
    return inject(kTruncated, count);
}
size_t Emulator::injectGarbage(size_t count) {
    return inject(kGarbage, count);
}

// Every injected frame goes to the broadcast address from the emulator's own MAC and is
// zero-filled to at least 60 bytes. The lock is held only while rng_ is drawn from. Each frame
// counts in injected_ whether or not its send succeeds, and the return value counts only the
// successful sends.
size_t Emulator::inject(Inject kind, size_t count) {
    if (!running_)
        return 0;
    size_t sent = 0;
    for (size_t i = 0; i < count; ++i) {
        uint8_t f[256] = {};
        size_t len = 60;
        {
            std::lock_guard lock(mu_);
            std::memset(f, 0xFF, 6);
            std::memcpy(f + 6, opts_.mac.data(), 6);
            switch (kind) {
            case kForeign:
                putBe16(f + 12, kForeignEtherType);
                putBe32(f + 14, static_cast<uint32_t>(rng_()));
                break;
            case kTruncated:
                // A control frame cut inside its header: it has no complete code.
                len = 1 + rng_() % 15;
                putBe16(f + 12, proto::kEtherTypeControl);
                f[14] = 0x40;
                break;
            default:
                // Random bytes behind the control EtherType, with a code of no known kind.
                len = 16 + rng_() % (sizeof f - 16);
                for (size_t b = 16; b < len; ++b)
                    f[b] = static_cast<uint8_t>(rng_());
                putBe16(f + 12, proto::kEtherTypeControl);
                putBe16(f + 14, static_cast<uint16_t>(0x9000 + rng_() % 0x7000));
            }
        }
        injected_.fetch_add(1, std::memory_order_relaxed);
        if (sendFrame(f, len))
            ++sent;
    }
    return sent;
}

// Writes out what the recorder holds without closing it; stop() closes it.
void Emulator::flushRecord() {
    recorder_.flush();
}

} // namespace qx::emu
