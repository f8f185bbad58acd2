// qx250vt-emu: stands in for the QX-250VT tester on a TAP interface until SIGINT or SIGTERM.
#include "emulator/command_line.h"
#include "emulator/emulator.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace {

// Writes the interface name and a newline. It returns false when the open, the full write or the
// rename fails.
bool writeReadyFile(const std::string& path, const std::string& ifname) {
    // Written aside and renamed, so a script that sees the file sees all of it.
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string text = ifname + "\n";
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    // The temporary file sits next to path, so the rename replaces path in one step.
    return ok && ::rename(tmp.c_str(), path.c_str()) == 0;
}

void printSimStats(const qx::emu::Emulator& emu) {
    const qx::emu::sim::DutStats d = emu.dutStats();
    const qx::emu::sim::SimStats s = emu.simStats();
    // Widens the counters to match %llu.
    auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    // Sums the tail drops over every queue of every port, and the capacity drops over the ports.
    // ports[0] and ports[1] are read directly below.
    uint64_t drops = 0, capacityDrops = 0;
    for (const auto& p : d.ports) {
        for (uint64_t n : p.tailDrops)
            drops += n;
        capacityDrops += p.capacityDrops;
    }
    std::fprintf(stderr,
                 "qx250vt-emu: DUT forwarded %llu to port 1, %llu to port 2, tail drops %llu, "
                 "capacity drops %llu; reports %llu; uploads %llu + %llu, capture drops %llu + "
                 "%llu\n",
                 u(d.ports[0].forwarded), u(d.ports[1].forwarded), u(drops), u(capacityDrops),
                 u(s.reports), u(s.capture[0].uploads), u(s.capture[1].uploads),
                 u(s.capture[0].dropped), u(s.capture[1].dropped));
    // The second line is printed only when a counter for requests that were not met is nonzero.
    if (s.startsWithoutTemplates || s.missingTemplates || s.incompleteTemplates ||
        s.noLastTemplate || s.shortGaps)
        std::fprintf(stderr,
                     "qx250vt-emu: not as asked: starts without templates %llu, missing slots "
                     "%llu, incomplete templates %llu, no last template %llu, short gaps %llu\n",
                     u(s.startsWithoutTemplates), u(s.missingTemplates), u(s.incompleteTemplates),
                     u(s.noLastTemplate), u(s.shortGaps));
}

void printStats(const qx::emu::Stats& s) {
    std::fprintf(stderr,
                 "qx250vt-emu: frames in %llu (control %llu, foreign %llu, bad %llu), out %llu, "
                 "acks dropped %llu, delayed %llu, duplicated %llu, injected %llu\n",
                 static_cast<unsigned long long>(s.framesIn),
                 static_cast<unsigned long long>(s.controlFrames),
                 static_cast<unsigned long long>(s.foreignFrames),
                 static_cast<unsigned long long>(s.badFrames),
                 static_cast<unsigned long long>(s.framesOut),
                 static_cast<unsigned long long>(s.responsesDropped),
                 static_cast<unsigned long long>(s.responsesDelayed),
                 static_cast<unsigned long long>(s.responsesDuplicated),
                 static_cast<unsigned long long>(s.injected));
    // Printed only when a bad frame has recorded its reason.
    if (!s.lastBadReason.empty())
        std::fprintf(stderr, "qx250vt-emu: last bad frame: %s\n", s.lastBadReason.c_str());
}

} // namespace

int main(int argc, char** argv) {
    qx::emu::CommandLine cl;
    cl.options.receivedLimit = 0; // nobody reads the log of a stand-alone emulator
    std::string err;
    // Exit codes: 0 after help or after a signal, 2 for a command-line error, 1 when the emulator
    // fails to start.
    switch (qx::emu::parseCommandLine(argc, argv, cl, err)) {
    case qx::emu::ParseResult::Help:
        std::fputs(qx::emu::helpText().c_str(), stdout);
        return 0;
    case qx::emu::ParseResult::Error:
        std::fprintf(stderr, "qx250vt-emu: %s (see --help)\n", err.c_str());
        return 2;
    case qx::emu::ParseResult::Run:
        break;
    }

    // Signals are taken by sigwait below; every thread started from here on has them blocked.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    // SIGHUP is included, so a hangup also ends the run through sigwait instead of by its default
    // action.
    sigaddset(&sigs, SIGHUP);
    // New threads inherit the signal mask, so this must come before emu.start. Otherwise one of
    // the emulator's threads could take the signal.
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    // A stale ready file is removed before start, so the file exists only while this run is
    // serving.
    if (!cl.readyFile.empty())
        ::unlink(cl.readyFile.c_str());
    qx::emu::Emulator emu(cl.options);
    if (!emu.start(&err)) {
        std::fprintf(stderr, "qx250vt-emu: %s\n", err.c_str());
        return 1;
    }
    std::fprintf(stderr, "qx250vt-emu: serving on %s\n", emu.interfaceName().c_str());
    if (!cl.readyFile.empty() && !writeReadyFile(cl.readyFile, emu.interfaceName()))
        std::fprintf(stderr, "qx250vt-emu: cannot write %s\n", cl.readyFile.c_str());

    int sig = 0;
    // Blocks until SIGINT, SIGTERM or SIGHUP arrives; which one it was is not used.
    sigwait(&sigs, &sig);
    // The emulator is stopped before the ready file is removed and before the statistics are read.
    emu.stop();
    if (!cl.readyFile.empty())
        ::unlink(cl.readyFile.c_str());
    if (cl.printStats) {
        printStats(emu.stats());
        printSimStats(emu);
    }
    return 0;
}
