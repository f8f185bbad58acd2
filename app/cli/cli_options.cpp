#include "cli/cli_options.h"

#include "core/verdict/dut_profile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qx::cli {

namespace {

std::optional<long> wholeNumber(const std::string& s) {
    long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return v;
}

std::optional<double> number(const std::string& s) {
    if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

std::variant<CliOptions, std::string> ParseCommandLine(const std::vector<std::string>& args) {
    CliOptions o;
    // Help and version win wherever they stand, so "run --bogus --help" still helps.
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help") {
            o.command = Command::Help;
            return o;
        }
        if (arg == "--version") {
            o.command = Command::Version;
            return o;
        }
    }
    std::vector<std::string> positional;
    std::vector<std::string> given; // options met, for the checks by command
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg.rfind("--", 0) != 0 || arg == "--") {
            if (arg == "--") {
                positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1,
                                  args.end());
                break;
            }
            if (arg.size() > 1 && arg[0] == '-')
                return "unknown option " + quoted(arg);
            positional.push_back(arg);
            continue;
        }
        std::string value;
        bool hasValue = false;
        if (const size_t eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        given.push_back(arg);
        if (arg == "--demo" || arg == "--diagnose") {
            if (hasValue)
                return "option " + arg + " takes no value";
            (arg == "--demo" ? o.demo : o.diagnose) = true;
            continue;
        }
        const auto dutOption = std::find(kDutProfileOptions.begin(), kDutProfileOptions.end(), arg);
        if (arg != "--config" && arg != "--report" && arg != "--json" && arg != "--time" &&
            arg != "--tolerance" && arg != "--untagged-cos" && arg != "--dut" &&
            dutOption == kDutProfileOptions.end())
            return "unknown option " + quoted(arg);
        if (!takeValue())
            return "option " + arg + " needs a value";
        if (value.empty())
            return "option " + arg + " needs a value";
        if (dutOption != kDutProfileOptions.end()) {
            o.dutOptions[static_cast<size_t>(dutOption - kDutProfileOptions.begin())] = value;
        } else if (arg == "--dut") {
            o.dut = value;
        } else if (arg == "--config") {
            o.config = value;
        } else if (arg == "--report") {
            o.report = value;
        } else if (arg == "--json") {
            o.json = value;
        } else if (arg == "--time") {
            const auto t = wholeNumber(value);
            if (!t || *t < 5 || *t > 3600)
                return "--time " + quoted(value) + " is not a whole number of seconds in 5..3600";
            o.testTime = static_cast<uint32_t>(*t);
        } else if (arg == "--tolerance") {
            const auto t = number(value);
            if (!t || !(*t > 0) || *t > 100)
                return "--tolerance " + quoted(value) +
                       " is not a percentage above 0 and up to 100";
            o.verdict.tolerancePct = *t;
        } else {
            const auto c = wholeNumber(value);
            if (!c || *c < 0 || *c > 7)
                return "--untagged-cos " + quoted(value) + " is not a priority in 0..7";
            o.verdict.untaggedPriority = static_cast<int>(*c);
            o.untaggedGiven = true;
        }
    }

    if (positional.empty())
        return "no command: give run or verdict (see qx250vt-qos --help)";
    const std::string command = positional.front();
    if (command == "run") {
        o.command = Command::Run;
        if (positional.size() > 1)
            return "unexpected argument " + quoted(positional[1]);
        return o;
    }
    if (command != "verdict")
        return "unknown command " + quoted(command) + ": give run or verdict";
    o.command = Command::Verdict;
    for (const char* runOnly : {"--demo", "--report", "--time"})
        for (const std::string& g : given)
            if (g == runOnly)
                return std::string("option ") + runOnly + " applies to run, not to verdict";
    if (positional.size() < 2)
        return "verdict needs a report file";
    if (positional.size() > 2)
        return "unexpected argument " + quoted(positional[2]);
    o.reportToJudge = positional[1];
    if (o.config.empty())
        return "verdict needs --config FILE, the configuration the report was run with";
    return o;
}

std::string HelpText() {
    return R"(Usage: qx250vt-qos run [--config FILE] [--demo] [--report FILE] [--json FILE]
                       [--time S] [--tolerance PCT] [--untagged-cos N] [DUT OPTIONS]
       qx250vt-qos verdict REPORT.csv --config FILE [--json FILE] [--tolerance PCT]
                       [--untagged-cos N] [DUT OPTIONS]
       qx250vt-qos --help | --version

Runs a QoS test on the QX-250VT tester without windows, exactly as the program's test panel
runs it, and tells whether the DUT honoured the VLAN priorities.

Commands:
  run      detect and connect the tester (or, with --demo, run on made-up values), program
           it from the test configuration, show the per-stream rates once a second (a table
           with a progress bar on a terminal, plain lines otherwise), write the CSV test
           report to Log/hhnnss.csv under the current folder, and end with the verdict
  verdict  the verdict of a saved report, for the configuration it was run with

Options:
  --config FILE     test configuration (.cfg); for run the default is cfg/testcfg.cfg under
                    the current folder, or the demo configuration with --demo
  --demo            no tester: the program's demo values (a verdict on them says nothing
                    about a DUT)
  --report FILE     also write a copy of the report to FILE (Log/hhnnss.csv is written
                    as always)
  --json FILE       also write the verdict as JSON to FILE ("-" for standard output)
  --time S          test time in seconds, 5..3600, instead of the configuration's
  --tolerance PCT   allowed deviation in percent of the receive line rate (default 1)
  --untagged-cos N  priority the DUT gives untagged frames (default 0, a port's default)
  --diagnose        also when the verdict passes: which candidate DUT profile explains
                    the measured rates best (a FAIL always gets this diagnosis)
  -h, --help        show this text
  --version         show the version

DUT options (the switch's egress queueing; without them eight strict queues, priority p in
queue p):
  --dut FILE|NAME   a DUT profile file (Key=Value lines: Queues, Map, Scheduler, Weights,
                    Strict, UntaggedPriority) or a name: default, fifo, Nq-sp, Nq-wrr,
                    Nq-dwrr (N = 1..8 queues, standard map, equal weights)
  --dut-queues N    egress queues, 1..8; the map then defaults to the IEEE 802.1D one
  --dut-map LIST    queue of each priority 0..7 (P0,...,P7), or standard or identity
  --dut-scheduler S sp (strict), wrr (weights in frames), dwrr (weights in bytes) or fifo
  --dut-weights L   weights from queue 0 up, 1..65535 (default 1 each)
  --dut-strict S    with wrr or dwrr: the top S queues are strict (default 0)
The options override what the --dut file says.

The verdict: from the configuration (streams, CoS, VLAN tag on or off, frame lengths and
gaps, media of both ports, Available Utilization and the PAUSE pattern it programs) it
computes what the DUT profile forwards: each stream's priority (its CoS, untagged streams at
priority 0) goes to a queue by the map; the receive bandwidth left free is filled from the
strict queues, highest first, and what is left is shared by the weighted queues max-min fair
by weight (a queue that offers less than its share hands the rest on); streams of one queue
share in proportion. Each stream's mean receive line rate over the run (without the first
and the last sample) must be within the tolerance of that. The queues at the boundary, which
get part of what they offer, may also get up to one frame more per PAUSE cycle, and when one
has several streams only their total is judged. The table shows per stream the measured transmit rate, the
offered and expected receive rates, the measured receive rate, the deviation and PASS or
FAIL, then "Priorities honoured: PASS" or "FAIL".

Exit status: 0 priorities honoured (PASS), 1 not honoured (FAIL), 2 no verdict: bad options
or files, no tester, a run stopped early, or a report that does not fit the configuration.
The reason is printed on standard error.

Ctrl+C or SIGTERM stops a run as the stop button does: the tester is left neutral and the
report is written; the exit status is then 2.

Talking to the tester needs root, or membership of the group qx250vt, whose members
may run the capture helper (join it once: sudo adduser $USER qx250vt, then log in
again). The tester is found by the alias of its network
interface: ip link set dev IF alias "QX-250VT Ethernet Adapter".
)";
}

} // namespace qx::cli
