// A flood of 60-byte frames of a foreign EtherType from the emulator to the host at 100 Mb/s line
// rate (148,810 frames/s: 64 bytes with FCS + 8 preamble + 12 gap = 672 bit times each).
#pragma once

#include "api/qx250vtapi.h"
#include "emulator/emulator.h"

#include <grp.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace qx::bench {

inline constexpr double kLineRate = 148810.0;

// Frames of another EtherType than the tester's that reached the report callback.
inline std::atomic<uint64_t> gForeign{0};
inline void countForeign(const uint8_t* f, uint32_t len, uint32_t, uint32_t) {
    if (len >= 14 && !(f[12] == 0xFF && (f[13] == 0xAC || f[13] == 0xAD)))
        gForeign.fetch_add(1, std::memory_order_relaxed);
}

// QX_BENCH_USER=uid:gid:group: once the emulator has made its TAP (which needs root), the
// benchmark goes on as that user with that one extra group and no capability, so that the library
// captures through the capture helper as an ordinary user's program does (uid 0: root without
// any capability, for comparison). False when it cannot.
inline bool becomeBenchUser(const char* name) {
    const char* wanted = std::getenv("QX_BENCH_USER");
    if (wanted == nullptr || *wanted == '\0')
        return true;
    unsigned uid = 0, gid = 0, group = 0;
    if (std::sscanf(wanted, "%u:%u:%u", &uid, &gid, &group) != 3) {
        std::fprintf(stderr, "%s: QX_BENCH_USER is not uid:gid:group\n", name);
        return false;
    }
    const gid_t groups[1] = {group};
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    // A new user holds for every thread (the emulator's run already). Root keeps its uid but this
    // thread gives up its capabilities, for good, and so do the library's threads it starts.
    const bool ok = uid == 0
                        ? prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED) == 0 &&
                              syscall(SYS_capset, &header, none) == 0
                        : setgroups(1, groups) == 0 && setresgid(gid, gid, gid) == 0 &&
                              setresuid(uid, uid, uid) == 0;
    if (!ok)
        std::perror(name);
    return ok;
}

// Starts the emulator (unless it runs already), connects to it with capture on port 1 and counts
// foreign frames. On failure says why, under the benchmark's name, and returns false.
inline bool connectWithCapture(emu::Emulator& emu, const char* name) {
    std::string err;
    if (!emu.start(&err)) {
        std::fprintf(stderr, "%s: emulator: %s\n", name, err.c_str());
        return false;
    }
    if (!becomeBenchUser(name))
        return false;
    char desc[1024];
    if (!Torvo_SYS_DetectTorvoDevice(desc) || !Torvo_SYS_ConnectToTorvoDevice()) {
        std::fprintf(stderr, "%s: no tester\n", name);
        return false;
    }
    Torvo_SYS_Init(countForeign);
    Torvo_LC_StartRxCapture(1);
    return true;
}

struct FloodResult {
    uint64_t sent = 0;
    uint64_t failed = 0;
    double seconds = 0;
};

// How the flood keeps its rate: in bursts every 100 us, sleeping in between, or frame by frame,
// yielding the CPU between frames as a device interleaves them with its other work (this keeps
// a CPU busy: give it one of its own).
enum class Pacing { Bursts, FrameByFrame };

// Sends at line rate for the given time (or until stop is set).
inline FloodResult floodForeign(emu::Emulator& emu, double seconds,
                                const std::atomic<bool>* stop = nullptr,
                                Pacing pacing = Pacing::Bursts) {
    uint8_t frame[60] = {0x02, 0, 0, 0, 0, 1, 0x02, 0, 0, 0, 0, 2, 0x08, 0x00};
    using Clock = std::chrono::steady_clock;
    FloodResult r;
    const auto t0 = Clock::now();
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        if (elapsed >= seconds || (stop != nullptr && stop->load()))
            break;
        const auto due = static_cast<uint64_t>(elapsed * kLineRate);
        while (r.sent < due) {
            frame[20] = static_cast<uint8_t>(r.sent);
            if (!emu.sendToHost(frame, sizeof frame))
                ++r.failed;
            ++r.sent;
        }
        if (pacing == Pacing::Bursts)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        else
            std::this_thread::yield();
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
}

} // namespace qx::bench
