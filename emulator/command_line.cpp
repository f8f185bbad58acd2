// Command-line parsing of qx250vt-emu.
#include "emulator/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qx::emu {

namespace {

bool parseUnsigned(const std::string& s, unsigned long long max, unsigned long long& out) {
    if (s.empty() || s[0] == '-' || s[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    out = v;
    return true;
}

bool parseMac(const std::string& s, std::array<uint8_t, 6>& mac) {
    unsigned b[6];
    char tail;
    if (std::sscanf(s.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4],
                    &b[5], &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        mac[static_cast<size_t>(i)] = static_cast<uint8_t>(b[i]);
    return true;
}

bool parseProbability(const std::string& s, double& out) {
    if (s.empty())
        return false;
    char* end = nullptr;
    const double p = std::strtod(s.c_str(), &end);
    if (*end != '\0' || !(p >= 0.0 && p <= 1.0))
        return false;
    out = p;
    return true;
}

bool parseWeights(const std::string& s, std::array<uint8_t, sim::kPriorities>& out) {
    std::array<uint8_t, sim::kPriorities> w{};
    size_t at = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const size_t comma = s.find(',', at);
        if ((comma == std::string::npos) != (i + 1 == w.size()))
            return false;
        unsigned long long v = 0;
        if (!parseUnsigned(s.substr(at, comma - at), 255, v) || v == 0)
            return false;
        w[i] = static_cast<uint8_t>(v);
        at = comma + 1;
    }
    out = w;
    return true;
}

} // namespace

std::string helpText() {
    return R"(Usage: qx250vt-emu [OPTION]...
Stands in for the QX-250VT tester: answers its control protocol on a TAP interface (or on an
existing interface) until SIGINT or SIGTERM, and runs the test it is programmed for through a
simulated DUT: the ports send their templates, the DUT queues and forwards by priority and
honours PAUSE, the ports count per stream and report their counters once a second, and Rx
capture uploads received frames. Simulated time follows the monotonic clock.
Needs CAP_NET_ADMIN; run it in a private network namespace, e.g.
  ip netns add t; ip netns exec t qx250vt-emu; ip netns del t

Wire:
  --ifname NAME            TAP interface to create (default qx0); removed on exit
  --attach IF              attach to existing interface IF (AF_PACKET, e.g. a veth end)
                           instead of creating a TAP
  --alias TEXT             alias set on the TAP (default "QX-250VT Ethernet Adapter")
  --mac XX:XX:XX:XX:XX:XX  the tester's source address (default 02:51:58:32:35:30)
  --reply-broadcast        answer to FF:FF:FF:FF:FF:FF instead of the host's source address
  --spin-us N              after each frame look for the next one for N microseconds before
                           sleeping (default 300; 0 = always sleep)

Tester:
  --hw-version M.N         board version in the board status reply (default 1.2)
  --debug-number N         debug number in the board status reply (default 42)
  --partner PORT:WHAT      link partner on port 1 or 2: its abilities as register-4 bits
                           (0x0020 10 half, 0x0040 10 full, 0x0080 100 half, 0x0100 100 full,
                           0x0400 PAUSE; default 0x05E1), or "down" for no partner
  --fpga-delay-ms N        from the FPGA "finished" frame to "FPGA configured" (default 20)

Faults ("acks": every answer to a command, acknowledgements and replies):
  --drop-acks all|N|P      drop every ack, the next N acks, or each with probability P
                           (a number with a point, e.g. 0.1)
  --drop-ack-code CODE     drop acks with this code (e.g. 0x4018); may be repeated
  --delay-acks-us N        send every ack N microseconds late
  --duplicate-acks N       send N extra copies of every ack
  --inject-foreign-ms N    every N ms send the host a frame of a foreign EtherType
  --inject-truncated-ms N  every N ms send a control frame cut short (under 16 bytes)
  --inject-garbage-ms N    every N ms send a control frame of random bytes and unknown code
  --rx-crc-error-rate P    each frame reaching a tester port arrives with a bad FCS with
                           probability P (counted as a CRC error, otherwise not received)
  --seed N                 seed of everything random (default 1): same seed, same run

Traffic (the test runs through a simulated DUT between the two ports):
  --dut-scheduler S        sp (strict priority by PCP, default), wrr (weighted round robin)
                           or fifo (one queue: a switch that ignores CoS)
  --dut-buffer BYTES       frame memory per egress port (default 131072); each of the eight
                           priority queues may hold an eighth of it, FIFO all of it; tail drop
  --dut-wrr-weights LIST   eight weights 1..255 for PCP 0..7, frames per round
                           (default 1,2,3,4,5,6,7,8)
  --dut-ignore-pause       the DUT ignores PAUSE frames (by default it honours them on its
                           egress towards the port that sent them)
  --dut-latency-ns N       switching latency from a frame's last bit in to its queueing
                           (default 0: store and forward only)
  --dut-mac-table N        addresses the DUT learns at most (default 4096)
  --capture-queue N        captured frames waiting for upload per port (default 64, max 4096);
                           beyond it frames are dropped and counted
  --time-scale X           simulated seconds per real second (default 1; e.g. 10 for counter
                           reports every 100 ms)
  --sim-quantum-us N       while traffic flows, simulate in steps of at least N microseconds
                           (default 1000)

Output:
  --record FILE            write every frame, both directions, to a pcap file
  --ready-file PATH        create PATH once the interface is up and serving (removed on exit)
  --stats                  print the emulator's counters on exit
  -h, --help               show this text
)";
}

ParseResult parseCommandLine(int argc, const char* const* argv, CommandLine& out,
                             std::string& err) {
    Options& o = out.options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help")
            return ParseResult::Help;
        if (arg == "--reply-broadcast") {
            o.replyBroadcast = true;
            continue;
        }
        if (arg == "--stats") {
            out.printStats = true;
            continue;
        }
        if (arg == "--dut-ignore-pause") {
            o.sim.dut.ignorePause = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0 || i + 1 >= argc) {
            err = arg.rfind("--", 0) == 0 ? "option " + arg + " needs a value"
                                          : "unexpected argument " + arg;
            return ParseResult::Error;
        }
        const std::string v = argv[++i];
        unsigned long long n = 0;
        auto number = [&](unsigned long long max) {
            if (parseUnsigned(v, max, n))
                return true;
            err = "bad value for " + arg + ": " + v;
            return false;
        };
        if (arg == "--ifname") {
            o.ifname = v;
        } else if (arg == "--attach") {
            o.attach = v;
        } else if (arg == "--alias") {
            o.alias = v;
        } else if (arg == "--mac") {
            if (!parseMac(v, o.mac)) {
                err = "bad value for --mac: " + v;
                return ParseResult::Error;
            }
        } else if (arg == "--spin-us") {
            if (!number(10000000))
                return ParseResult::Error;
            o.spinUs = static_cast<uint32_t>(n);
        } else if (arg == "--hw-version") {
            const size_t dot = v.find('.');
            unsigned long long major = 0, minor = 0;
            if (dot == std::string::npos || !parseUnsigned(v.substr(0, dot), 255, major) ||
                !parseUnsigned(v.substr(dot + 1), 255, minor)) {
                err = "bad value for --hw-version (M.N, each 0..255): " + v;
                return ParseResult::Error;
            }
            o.hwMajor = static_cast<uint8_t>(major);
            o.hwMinor = static_cast<uint8_t>(minor);
        } else if (arg == "--debug-number") {
            if (!number(0xFFFF))
                return ParseResult::Error;
            o.debugNumber = static_cast<uint16_t>(n);
        } else if (arg == "--partner") {
            const size_t colon = v.find(':');
            const std::string port = v.substr(0, colon == std::string::npos ? 0 : colon);
            const std::string what = colon == std::string::npos ? "" : v.substr(colon + 1);
            unsigned long long abilities = 0;
            if ((port != "1" && port != "2") ||
                (what != "down" && !parseUnsigned(what, 0xFFFF, abilities))) {
                err = "bad value for --partner (PORT:ABILITIES or PORT:down): " + v;
                return ParseResult::Error;
            }
            LinkPartner& p = o.partners[port == "1" ? 0 : 1];
            p.connected = what != "down";
            if (p.connected)
                p.abilities = static_cast<uint16_t>(abilities);
        } else if (arg == "--fpga-delay-ms") {
            if (!number(600000))
                return ParseResult::Error;
            o.fpgaConfiguredDelayUs = static_cast<uint32_t>(n * 1000);
        } else if (arg == "--drop-acks") {
            if (v == "all") {
                o.faults.dropAllAcks = true;
            } else if (v.find('.') != std::string::npos) {
                if (!parseProbability(v, o.faults.dropAckProbability)) {
                    err = "bad probability for --drop-acks: " + v;
                    return ParseResult::Error;
                }
            } else {
                if (!number(0xFFFFFFFF))
                    return ParseResult::Error;
                o.faults.dropNextAcks = static_cast<uint32_t>(n);
            }
        } else if (arg == "--drop-ack-code") {
            if (!number(0xFFFF))
                return ParseResult::Error;
            o.faults.dropAckCodes.push_back(static_cast<uint16_t>(n));
        } else if (arg == "--delay-acks-us") {
            if (!number(60000000))
                return ParseResult::Error;
            o.faults.ackDelayUs = static_cast<uint32_t>(n);
        } else if (arg == "--duplicate-acks") {
            if (!number(16))
                return ParseResult::Error;
            o.faults.duplicateAcks = static_cast<uint32_t>(n);
        } else if (arg == "--inject-foreign-ms" || arg == "--inject-truncated-ms" ||
                   arg == "--inject-garbage-ms") {
            if (!number(86400000))
                return ParseResult::Error;
            const auto ms = static_cast<uint32_t>(n);
            (arg == "--inject-foreign-ms"     ? o.faults.injectForeignEveryMs
             : arg == "--inject-truncated-ms" ? o.faults.injectTruncatedEveryMs
                                              : o.faults.injectGarbageEveryMs) = ms;
        } else if (arg == "--seed") {
            if (!number(~0ULL))
                return ParseResult::Error;
            o.seed = n;
        } else if (arg == "--rx-crc-error-rate") {
            if (!parseProbability(v, o.sim.rxCrcErrorRate)) {
                err = "bad probability for --rx-crc-error-rate: " + v;
                return ParseResult::Error;
            }
        } else if (arg == "--dut-scheduler") {
            if (v == "sp")
                o.sim.dut.scheduler = sim::Scheduler::StrictPriority;
            else if (v == "wrr")
                o.sim.dut.scheduler = sim::Scheduler::WeightedRoundRobin;
            else if (v == "fifo")
                o.sim.dut.scheduler = sim::Scheduler::Fifo;
            else {
                err = "bad value for --dut-scheduler (sp, wrr or fifo): " + v;
                return ParseResult::Error;
            }
        } else if (arg == "--dut-buffer") {
            if (!number(64u * 1024 * 1024) || n < 2048) {
                err = "bad value for --dut-buffer (2048 to 67108864 bytes): " + v;
                return ParseResult::Error;
            }
            o.sim.dut.bufferBytes = static_cast<uint32_t>(n);
        } else if (arg == "--dut-wrr-weights") {
            if (!parseWeights(v, o.sim.dut.wrrWeights)) {
                err =
                    "bad value for --dut-wrr-weights (eight weights 1..255, comma separated): " + v;
                return ParseResult::Error;
            }
        } else if (arg == "--dut-latency-ns") {
            if (!number(1000000000))
                return ParseResult::Error;
            o.sim.dut.latencyNs = static_cast<uint32_t>(n);
        } else if (arg == "--dut-mac-table") {
            if (!number(1u << 20) || n == 0) {
                err = "bad value for --dut-mac-table (1 to 1048576): " + v;
                return ParseResult::Error;
            }
            o.sim.dut.macTableSize = static_cast<uint32_t>(n);
        } else if (arg == "--capture-queue") {
            if (!number(4096) || n == 0) {
                err = "bad value for --capture-queue (1 to 4096): " + v;
                return ParseResult::Error;
            }
            o.sim.captureQueueFrames = static_cast<uint32_t>(n);
        } else if (arg == "--time-scale") {
            char* end = nullptr;
            const double x = std::strtod(v.c_str(), &end);
            if (v.empty() || *end != '\0' || !(x >= 0.001 && x <= 1000.0)) {
                err = "bad value for --time-scale (0.001 to 1000): " + v;
                return ParseResult::Error;
            }
            o.timeScale = x;
        } else if (arg == "--sim-quantum-us") {
            if (!number(1000000))
                return ParseResult::Error;
            o.simQuantumUs = static_cast<uint32_t>(n);
        } else if (arg == "--record") {
            o.recordPath = v;
        } else if (arg == "--ready-file") {
            out.readyFile = v;
        } else {
            err = "unknown option " + arg;
            return ParseResult::Error;
        }
    }
    return ParseResult::Run;
}

} // namespace qx::emu
