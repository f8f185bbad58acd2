// Command-line parsing of qx250vt-emu.
#include "emulator/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace qx::emu {

namespace {

// Rejects an empty string and a leading sign, since strtoull would take "-1" and wrap it to a huge
// value. Base 0 reads decimal, "0x" hex and a leading 0 as octal ("010" is 8). Out is written only
// on success, so callers keep their default on failure.
bool parseUnsigned(const std::string& s, unsigned long long max, unsigned long long& out) {
    if (s.empty() || s[0] == '-' || s[0] == '+')
        return false;
    // Cleared first because strtoull sets errno (ERANGE on overflow) but never clears it.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    // Trailing text such as "12k" leaves end short of the terminator and fails, as does any value
    // above max.
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    out = v;
    return true;
}

// A decimal number with at most `places` digits after a point, as a whole number of
// 10^-places units within [min, max] ("2.5" with 3 places is 2500).
bool parseFixed(std::string_view s, int places, uint64_t min, uint64_t max, uint64_t& out) {
    // A number is accumulated in v, and the scaling happens at the end: "2.5" with 3 places reads
    // 2, then the point, then 5 (v=25, after=1), and the tail loop multiplies twice to give 2500.
    uint64_t v = 0;
    int digits = 0;
    int after = -1; // digits after the point; -1 before it
    for (char c : s) {
        // A point is accepted once and only after a digit, so ".5" and "1.2.3" fall through to the
        // digit check and fail.
        if (c == '.' && after < 0 && digits > 0) {
            after = 0;
            continue;
        }
        // A digit past the allowed places fails; with places 0 any digit after a point does, so
        // integers only. Stopping once v exceeds max keeps v*10+9 from overflowing for the maxima
        // used here.
        if (c < '0' || c > '9' || after == places || v > max)
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        ++digits;
        if (after >= 0)
            ++after;
    }
    // Empty input and a bare trailing point ("5.") are rejected.
    if (digits == 0 || after == 0)
        return false;
    // Pads the missing places; an integer (after still -1) gets all of them, e.g. "2" with 2
    // places gives 200.
    for (int i = std::max(after, 0); i < places; ++i)
        v *= 10;
    // The range is checked in scaled units, so min 1 with 2 places means 0.01.
    if (v < min || v > max)
        return false;
    out = v;
    return true;
}

// At least one character must precede the suffix, so "fps" alone fails; number is set only on
// success.
bool withSuffix(std::string_view s, std::string_view suffix, std::string_view* number) {
    if (s.size() <= suffix.size() || s.substr(s.size() - suffix.size()) != suffix)
        return false;
    *number = s.substr(0, s.size() - suffix.size());
    return true;
}

// The trailing %c makes sscanf return 7 when anything follows the sixth byte, which fails the
// check. Each %2x takes one or two hex digits, so "2:0:..." is accepted.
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
    // The negated range test also rejects NaN, which compares false both ways.
    if (*end != '\0' || !(p >= 0.0 && p <= 1.0))
        return false;
    out = p;
    return true;
}

// Exactly kPriorities values, each 1..255, are required; they are built in w so out stays
// untouched when any value fails.
bool parseWeights(const std::string& s, std::array<uint8_t, sim::kPriorities>& out) {
    std::array<uint8_t, sim::kPriorities> w{};
    size_t at = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const size_t comma = s.find(',', at);
        // Every value but the last must be followed by a comma and the last must not, so too few
        // or too many values both fail here.
        if ((comma == std::string::npos) != (i + 1 == w.size()))
            return false;
        unsigned long long v = 0;
        // When comma is npos, comma - at reaches past the end and substr takes the rest. Zero is
        // refused even though parseUnsigned allows it.
        if (!parseUnsigned(s.substr(at, comma - at), 255, v) || v == 0)
            return false;
        w[i] = static_cast<uint8_t>(v);
        at = comma + 1;
    }
    out = w;
    return true;
}

// What an option's handler works with: the option, its value, where it goes, and the message.
struct Arg {
    // Option and value refer to locals of parseCommandLine, so an Arg lives for one handler call
    // only.
    const std::string& option;
    const std::string& value;
    CommandLine& out;
    std::string& err;

    Options& o() { return out.options; }
    // Always returns false, which lets handlers write "parse(...) || a.fail(...)". For example,
    // "bad value for --dut-mac-table (1 to 1048576): x".
    bool fail(const std::string& expected = "") {
        err = "bad value for " + option + (expected.empty() ? "" : " (" + expected + ")") + ": " +
              value;
        return false;
    }
    // An unsigned number within [min, max] (decimal, or hexadecimal with 0x).
    template <typename T> bool number(T& to, unsigned long long max, unsigned long long min = 0) {
        // The range is spelled out in the message only when a minimum above zero was given; on
        // failure the target keeps its old value.
        unsigned long long n = 0;
        if (!parseUnsigned(value, max, n) || n < min)
            return fail(min > 0 ? std::to_string(min) + " to " + std::to_string(max) : "");
        to = static_cast<T>(n);
        return true;
    }
};

bool hwVersion(Arg& a) {
    // Splits at the first point, so "1.2.3" leaves "2.3" as the minor part, which fails. A missing
    // point or an empty side fails too.
    const size_t dot = a.value.find('.');
    unsigned long long major = 0, minor = 0;
    if (dot == std::string::npos || !parseUnsigned(a.value.substr(0, dot), 255, major) ||
        !parseUnsigned(a.value.substr(dot + 1), 255, minor))
        return a.fail("M.N, each 0..255");
    a.o().hwMajor = static_cast<uint8_t>(major);
    a.o().hwMinor = static_cast<uint8_t>(minor);
    return true;
}

bool partner(Arg& a) {
    const size_t colon = a.value.find(':');
    // Without a colon the port is empty and the check below fails, so a bare "1" is refused.
    const std::string port = a.value.substr(0, colon == std::string::npos ? 0 : colon);
    const std::string what = colon == std::string::npos ? "" : a.value.substr(colon + 1);
    unsigned long long abilities = 0;
    if ((port != "1" && port != "2") || (what != "down" && !parseUnsigned(what, 0xFFFF, abilities)))
        return a.fail("PORT:ABILITIES or PORT:down");
    LinkPartner& p = a.o().partners[port == "1" ? 0 : 1];
    // "down" clears the connection and leaves any abilities stored earlier as they were.
    p.connected = what != "down";
    if (p.connected)
        p.abilities = static_cast<uint16_t>(abilities);
    return true;
}

bool dropAcks(Arg& a) {
    Faults& f = a.o().faults;
    // Three forms are told apart by shape: "all", a value with a point as a probability, and
    // otherwise a count. So "1" drops the next ack, while "1.0" drops every one with probability
    // 1.
    if (a.value == "all") {
        f.dropAllAcks = true;
        return true;
    }
    if (a.value.find('.') != std::string::npos)
        return parseProbability(a.value, f.dropAckProbability) || a.fail("a probability");
    return a.number(f.dropNextAcks, 0xFFFFFFFF);
}

// Indexed by a builder error's field when building, so its order must follow
// EgressQueuesBuilder::Field.
constexpr const char* kQueueOptions[] = {"--dut-queues", "--dut-map", "--dut-scheduler",
                                         "--dut-weights", "--dut-strict"};

// Profile options go to the shared profile reader; parseCommandLine builds the profile.
bool queueOption(Arg& a, proto::EgressQueuesBuilder::Field field) {
    // The builder keeps the raw text and reports a per-field error at once; the whole profile is
    // built after all arguments are read.
    if (auto e = a.out.dutQueues.set(field, a.value)) {
        a.err = a.option + " '" + a.value + "': " + e->text;
        return false;
    }
    return true;
}

bool scheduler(Arg& a) {
    // A name outside this table (such as "dwrr") leaves the older scheduler as it was; the value
    // still goes to the builder, which judges it.
    static constexpr std::pair<const char*, sim::Scheduler> kNames[] = {
        {"sp", sim::Scheduler::StrictPriority},
        {"wrr", sim::Scheduler::WeightedRoundRobin},
        {"fifo", sim::Scheduler::Fifo}};
    for (const auto& [name, s] : kNames)
        if (a.value == name)
            a.o().sim.dut.scheduler = s;
    return queueOption(a, proto::EgressQueuesBuilder::Scheduler);
}

// These maxima also bound parseFixed's accumulation, so its early stop keeps the value from
// overflowing.
constexpr uint64_t kMaxCapacityFps = 1'000'000;
constexpr uint64_t kMaxBufferFrames = 1u << 20;
constexpr uint64_t kMaxDelayNs = 1'000'000'000;

// "80" or "80%" (0.01 to 100, two decimals at most): percent of line; "120000fps": frames/s.
bool capacity(Arg& a) {
    // "120000fps" gives 120000 frames per second. "80", "80%" or "80.5" are read in hundredths of
    // a percent: 8000 or 8050.
    const std::string_view v = a.value;
    std::string_view n;
    uint64_t x = 0;
    DutCapacity& c = a.o().sim.dut.capacity;
    if (withSuffix(v, "fps", &n)) {
        if (!parseFixed(n, 0, 1, kMaxCapacityFps, x))
            return a.fail("frames per second 1 to 1000000, e.g. 120000fps");
        c = {DutCapacity::Unit::FramesPerSecond, static_cast<uint32_t>(x)};
        return true;
    }
    // Without a "%" the whole value is taken as the percentage.
    if (!withSuffix(v, "%", &n))
        n = v;
    if (!parseFixed(n, 2, 1, 100 * kPercentScale, x))
        return a.fail("percent of line 0.01 to 100, or frames per second as in 120000fps");
    c = {DutCapacity::Unit::PercentOfLine, static_cast<uint32_t>(x)};
    return true;
}

// "131072": bytes, as ever; "200frames": frames.
bool buffer(Arg& a) {
    // The frames form sets only bufferFrames. The bytes form sets bufferBytes and zeroes
    // bufferFrames, so a later bytes value undoes an earlier frames value.
    std::string_view n;
    sim::DutOptions& d = a.o().sim.dut;
    if (withSuffix(a.value, "frames", &n)) {
        uint64_t x = 0;
        if (!parseFixed(n, 0, 1, kMaxBufferFrames, x))
            return a.fail("1 to 1048576 frames, e.g. 200frames");
        d.bufferFrames = static_cast<uint32_t>(x);
        return true;
    }
    unsigned long long bytes = 0;
    if (!parseUnsigned(a.value, 64u * 1024 * 1024, bytes) || bytes < 2048)
        return a.fail("2048 to 67108864 bytes, or frames as in 200frames");
    d.bufferBytes = static_cast<uint32_t>(bytes);
    d.bufferFrames = 0;
    return true;
}

bool delay(Arg& a) {
    uint64_t ns = 0;
    // Microseconds with three places come out as nanoseconds: "0.4" is 400 and "50" is 50000. This
    // writes the same field as --dut-latency-ns, so the last of the two wins.
    if (!parseFixed(a.value, 3, 0, kMaxDelayNs, ns))
        return a.fail("microseconds 0 to 1000000, three decimals at most");
    a.o().sim.dut.latencyNs = static_cast<uint32_t>(ns);
    return true;
}

bool timeScale(Arg& a) {
    char* end = nullptr;
    const double x = std::strtod(a.value.c_str(), &end);
    // An empty value leaves end at the terminator, hence the explicit empty check; the negated
    // range test also rejects NaN.
    if (a.value.empty() || *end != '\0' || !(x >= 0.001 && x <= 1000.0))
        return a.fail("0.001 to 1000");
    a.o().timeScale = x;
    return true;
}

// One option: its name, the name of its value (none for a switch), its help, and what it sets.
// A heading (name null) starts a group of the help. The help and the parser both read this.
struct OptionEntry {
    // A null name marks a heading whose help is printed as a group title; a null value marks a
    // switch, which consumes no argument.
    const char* name;
    const char* value;
    const char* help;
    bool (*apply)(Arg&);
};

// clang-format off
constexpr OptionEntry kOptions[] = {
    {nullptr, nullptr, "Wire:", nullptr},
    {"--ifname", "NAME", "TAP interface to create (default qx0); removed on exit",
     [](Arg& a) { a.o().ifname = a.value; return true; }},
    {"--attach", "IF", "attach to existing interface IF (AF_PACKET, e.g. a veth end)\n"
                       "instead of creating a TAP",
     [](Arg& a) { a.o().attach = a.value; return true; }},
    {"--alias", "TEXT", "alias set on the TAP (default \"QX-250VT Ethernet Adapter\")",
     [](Arg& a) { a.o().alias = a.value; return true; }},
    {"--mac", "XX:XX:XX:XX:XX:XX", "the tester's source address (default 02:51:58:32:35:30)",
     [](Arg& a) { return parseMac(a.value, a.o().mac) || a.fail(); }},
    {"--reply-broadcast", nullptr,
     "answer to FF:FF:FF:FF:FF:FF instead of the host's source address",
     [](Arg& a) { a.o().replyBroadcast = true; return true; }},
    {"--spin-us", "N", "after each frame look for the next one for N microseconds before\n"
                       "sleeping (default 300; 0 = always sleep)",
     [](Arg& a) { return a.number(a.o().spinUs, 10000000); }},

    {nullptr, nullptr, "Tester:", nullptr},
    {"--hw-version", "M.N", "board version in the board status reply (default 1.2)", hwVersion},
    {"--debug-number", "N", "debug number in the board status reply (default 42)",
     [](Arg& a) { return a.number(a.o().debugNumber, 0xFFFF); }},
    {"--partner", "PORT:WHAT",
     "link partner on port 1 or 2: its abilities as register-4 bits\n"
     "(0x0020 10 half, 0x0040 10 full, 0x0080 100 half, 0x0100 100 full,\n"
     "0x0400 PAUSE; default 0x05E1), or \"down\" for no partner",
     partner},
    {"--fpga-delay-ms", "N", "from the FPGA \"finished\" frame to \"FPGA configured\" (default 20)",
     [](Arg& a) {
         uint32_t ms = 0;
         if (!a.number(ms, 600000))
             return false;
         // Stored in microseconds; the 600000 ms cap keeps ms * 1000 within uint32_t.
         a.o().fpgaConfiguredDelayUs = ms * 1000;
         return true;
     }},

    {nullptr, nullptr,
     "Faults (\"acks\": every answer to a command, acknowledgements and replies):", nullptr},
    {"--drop-acks", "all|N|P", "drop every ack, the next N acks, or each with probability P\n"
                               "(a number with a point, e.g. 0.1)",
     dropAcks},
    {"--drop-ack-code", "CODE", "drop acks with this code (e.g. 0x4018); may be repeated",
     [](Arg& a) {
         uint16_t code = 0;
         if (!a.number(code, 0xFFFF))
             return false;
         // Each occurrence appends, so repeating the option collects several codes, duplicates
         // included.
         a.o().faults.dropAckCodes.push_back(code);
         return true;
     }},
    {"--delay-acks-us", "N", "send every ack N microseconds late",
     [](Arg& a) { return a.number(a.o().faults.ackDelayUs, 60000000); }},
    {"--duplicate-acks", "N", "send N extra copies of every ack",
     [](Arg& a) { return a.number(a.o().faults.duplicateAcks, 16); }},
    {"--inject-foreign-ms", "N", "every N ms send the host a frame of a foreign EtherType",
     [](Arg& a) { return a.number(a.o().faults.injectForeignEveryMs, 86400000); }},
    {"--inject-truncated-ms", "N", "every N ms send a control frame cut short (under 16 bytes)",
     [](Arg& a) { return a.number(a.o().faults.injectTruncatedEveryMs, 86400000); }},
    {"--inject-garbage-ms", "N", "every N ms send a control frame of random bytes and unknown code",
     [](Arg& a) { return a.number(a.o().faults.injectGarbageEveryMs, 86400000); }},
    {"--rx-crc-error-rate", "P", "each frame reaching a tester port arrives with a bad FCS with\n"
                                 "probability P (counted as a CRC error, otherwise not received)",
     [](Arg& a) {
         // Same probability rules as --drop-acks: 0 to 1, no trailing text.
         return parseProbability(a.value, a.o().sim.rxCrcErrorRate) || a.fail("0 to 1");
     }},
    {"--seed", "N", "seed of everything random (default 1): same seed, same run",
     [](Arg& a) { return a.number(a.o().seed, ~0ULL); }},

    {nullptr, nullptr,
     "Traffic (the test runs through a simulated DUT between the two ports):", nullptr},
    {"--dut-scheduler", "S", "sp (strict priority by PCP, default), wrr (weighted round robin),\n"
                             "dwrr (deficit round robin, weights in bytes) or fifo (one\n"
                             "queue: a switch that ignores CoS). Alone, sp and wrr mean eight\n"
                             "queues by PCP",
     scheduler},
    {"--dut-queues", "N", "egress queues, 1..8; the priority map defaults to the one IEEE\n"
                          "802.1D recommends for N queues",
     [](Arg& a) { return queueOption(a, proto::EgressQueuesBuilder::Queues); }},
    {"--dut-map", "P0,...,P7", "queue of each priority 0..7, or standard or identity",
     [](Arg& a) { return queueOption(a, proto::EgressQueuesBuilder::Map); }},
    {"--dut-weights", "W0,...", "weights of the queues from queue 0 up, 1..65535 (all queues or\n"
                                "the weighted ones; default 1 each): frames per round for wrr,\n"
                                "bytes (in units of 1522) for dwrr",
     [](Arg& a) { return queueOption(a, proto::EgressQueuesBuilder::Weights); }},
    {"--dut-strict", "S", "with wrr or dwrr: the top S queues are strict (default 0)",
     [](Arg& a) { return queueOption(a, proto::EgressQueuesBuilder::Strict); }},
    {"--dut-buffer", "SIZE",
     "frame memory per egress port, tail drop: BYTES (default 131072), of\n"
     "which each priority queue may hold its share, FIFO all; or N frames\n"
     "as in 200frames, in each queue. Frames waiting for --dut-capacity\n"
     "may take the whole of it",
     buffer},
    {"--dut-capacity", "PCT|Nfps",
     "forwarding capacity of each ingress port: percent of the line rate\n"
     "of the link a frame came in on, for its size (e.g. 80), or frames\n"
     "per second (e.g. 120000fps); faster frames wait in arrival order in\n"
     "a buffer of --dut-buffer (default: line rate)",
     capacity},
    {"--dut-delay", "US", "fixed forwarding delay in microseconds (e.g. 50 or 0.4); the same\n"
                          "as --dut-latency-ns in microseconds (default 0)",
     delay},
    {"--dut-wrr-weights", "LIST", "eight weights 1..255 for PCP 0..7, frames per round\n"
                                  "(default 1,2,3,4,5,6,7,8)",
     [](Arg& a) {
         // The weights are all-or-nothing: on any bad entry the previous eight stay.
         return parseWeights(a.value, a.o().sim.dut.wrrWeights) ||
                a.fail("eight weights 1..255, comma separated");
     }},
    {"--dut-ignore-pause", nullptr,
     "the DUT ignores PAUSE frames (by default it honours them on its\n"
     "egress towards the port that sent them)",
     [](Arg& a) { a.o().sim.dut.ignorePause = true; return true; }},
    {"--dut-latency-ns", "N", "switching latency from a frame's last bit in to its queueing\n"
                              "(default 0: store and forward only); --dut-delay in ns",
     [](Arg& a) { return a.number(a.o().sim.dut.latencyNs, 1000000000); }},
    {"--dut-mac-table", "N", "addresses the DUT learns at most (default 4096)",
     [](Arg& a) { return a.number(a.o().sim.dut.macTableSize, 1u << 20, 1); }},
    {"--capture-queue", "N", "captured frames waiting for upload per port (default 64, max 4096);\n"
                             "beyond it frames are dropped and counted",
     [](Arg& a) { return a.number(a.o().sim.captureQueueFrames, 4096, 1); }},
    {"--time-scale", "X", "simulated seconds per real second (default 1; e.g. 10 for counter\n"
                          "reports every 100 ms)",
     timeScale},
    {"--sim-quantum-us", "N", "while traffic flows, simulate in steps of at least N microseconds\n"
                              "(default 1000)",
     [](Arg& a) { return a.number(a.o().simQuantumUs, 1000000); }},

    {nullptr, nullptr, "Output:", nullptr},
    {"--record", "FILE", "write every frame, both directions, to a pcap file",
     [](Arg& a) { a.o().recordPath = a.value; return true; }},
    {"--ready-file", "PATH", "create PATH once the interface is up and serving (removed on exit)",
     [](Arg& a) { a.out.readyFile = a.value; return true; }},
    {"--stats", nullptr, "print the emulator's counters on exit",
     [](Arg& a) { a.out.printStats = true; return true; }},
};
// clang-format on

const OptionEntry* findOption(const std::string& name) {
    // Exact match only, so "--seed=5" and abbreviations are unknown; headings are skipped by their
    // null name.
    for (const OptionEntry& option : kOptions)
        if (option.name != nullptr && name == option.name)
            return &option;
    return nullptr;
}

// "  --name VALUE" padded to the help column, then the help, continuation lines indented.
void appendOption(std::string& text, const char* name, const char* value, const char* help) {
    // The left part is padded to column 27, or two spaces past its end when longer, so the help
    // always starts on the same line. For example, "  --ifname NAME" (15 characters) gets 12
    // spaces.
    constexpr size_t kHelpColumn = 27;
    std::string left =
        std::string("  ") + name + (value != nullptr ? std::string(" ") + value : "");
    left.resize(std::max(kHelpColumn, left.size() + 2), ' ');
    text += left;
    // Each newline in the help is followed by 27 spaces, so wrapped lines line up under the first.
    for (const char* p = help; *p != '\0'; ++p) {
        text += *p;
        if (*p == '\n')
            text.append(kHelpColumn, ' ');
    }
    text += '\n';
}

} // namespace

std::string helpText() {
    std::string text = R"(Usage: qx250vt-emu [OPTION]...
Stands in for the QX-250VT tester: answers its control protocol on a TAP interface (or on an
existing interface) until SIGINT or SIGTERM, and runs the test it is programmed for through a
simulated DUT: the ports send their templates, the DUT queues and forwards by priority and
honours PAUSE, the ports count per stream and report their counters once a second, and Rx
capture uploads received frames. Simulated time follows the monotonic clock.
Needs CAP_NET_ADMIN; run it in a private network namespace, e.g.
  ip netns add t; ip netns exec t qx250vt-emu; ip netns del t
)";
    // Headings get a blank line before them; -h is added by hand because it has no table entry.
    for (const OptionEntry& option : kOptions) {
        if (option.name == nullptr)
            text += std::string("\n") + option.help + "\n";
        else
            appendOption(text, option.name, option.value, option.help);
    }
    appendOption(text, "-h, --help", nullptr, "show this text");
    return text;
}

ParseResult parseCommandLine(int argc, const char* const* argv, CommandLine& out,
                             std::string& err) {
    // Options are applied in order as they come, so a repeated option's last value wins. On an
    // error, out may already hold the earlier ones.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help returns at once, even after options already applied.
        if (arg == "-h" || arg == "--help")
            return ParseResult::Help;
        const OptionEntry* option = findOption(arg);
        if (option == nullptr) {
            // Only arguments starting with "--" are called unknown options; "-x" or a bare word is
            // an unexpected argument.
            err = arg.rfind("--", 0) == 0 ? "unknown option " + arg : "unexpected argument " + arg;
            return ParseResult::Error;
        }
        if (option->value != nullptr && i + 1 >= argc) {
            err = "option " + arg + " needs a value";
            return ParseResult::Error;
        }
        // The next argument is taken as the value whatever it looks like: "--ifname --stats" sets
        // the interface name to "--stats".
        const std::string value = option->value != nullptr ? argv[++i] : "";
        Arg a{arg, value, out, err};
        if (!option->apply(a))
            return ParseResult::Error;
    }
    // The older --dut-scheduler wrr|fifo alone keeps its meaning (with --dut-wrr-weights); sp
    // and dwrr leave the older scheduler at strict priority, which the profile covers.
    const proto::EgressQueuesBuilder& q = out.dutQueues;
    using F = proto::EgressQueuesBuilder;
    // With only --dut-scheduler wrr or fifo given, the profile is not built and the older
    // scheduler stands. Any profile field, or a strict-priority scheduler, builds it, and a build
    // error names the option through kQueueOptions.
    if (q.given(F::Queues) || q.given(F::Map) || q.given(F::Weights) || q.given(F::Strict) ||
        out.options.sim.dut.scheduler == sim::Scheduler::StrictPriority) {
        const auto built = q.build();
        if (const auto* e = std::get_if<F::Error>(&built)) {
            err = std::string(kQueueOptions[e->field]) + " '" + e->value + "': " + e->text;
            return ParseResult::Error;
        }
        // The built profile replaces the queues only when the builder was given something;
        // otherwise the build only validates.
        if (q.any())
            out.options.sim.dut.queues = std::get<proto::EgressQueues>(built);
    }
    return ParseResult::Run;
}

} // namespace qx::emu
