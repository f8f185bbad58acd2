/*
 * Turns the qx250vt-qos arguments into CliOptions, or into one line of error text, and also
 * supplies the help text. ParseCommandLine first looks for help or version anywhere before "--".
 * It then walks the arguments, collecting positionals and recording each option name in given, and
 * reads each option's value from "--opt=value" or from the next argument. Benchmark options go
 * through takeBenchOption, whose range checks use wholeNumber and number, and DUT profile options
 * are stored by their index in kDutProfileOptions. Only once every argument is read does the
 * command word decide which of the recorded options are allowed.
 */
#include "cli/cli_options.h"

#include "core/benchmark/bench_texts.h"
#include "core/verdict/dut_profile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qx::cli {

namespace {

// The whole string must convert. "12x" fails because from_chars stops at the x, a value too large
// for long fails with result_out_of_range, and a leading '+' or space is refused. A leading '-' is
// accepted, so callers rely on their own lower bound.
std::optional<long> wholeNumber(const std::string& s) {
    long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return v;
}

// Only digits and dots are let through, so signs, exponents, spaces, "inf" and "nan" never reach
// strtod. strtod must then use every character, so "1.2.3" fails at the second dot while ".5"
// gives 0.5 and "5." gives 5. The isfinite check turns away a digit string too long for a double.
std::optional<double> number(const std::string& s) {
    if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

using qx::app::bench::QuotedText;

// Splits at every comma and keeps empty items: "a,,b" gives "a", "", "b", "latency," gives
// "latency", "", and "" gives a single empty item. The caller then rejects the empty ones as
// unknown names.
std::vector<std::string> commaItems(const std::string& text) {
    std::vector<std::string> items;
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        items.push_back(text.substr(from, comma == std::string::npos ? comma : comma - from));
        if (comma == std::string::npos)
            return items;
        from = comma + 1;
    }
}

// Options of the benchmarks only, and of run and verdict only.
constexpr const char* kBenchOptions[] = {"--sizes",           "--tests",          "--trial",
                                         "--resolution",      "--direction",      "--csv",
                                         "--wait-after-stop", "--latency-trials", "--loss-step",
                                         "--b2b-trial",       "--b2b-repeats",    "--no-learning"};

// Compares whole names, so the caller must strip "=value" before asking.
bool isBenchOption(const std::string& arg) {
    return std::find(std::begin(kBenchOptions), std::end(kBenchOptions), arg) !=
           std::end(kBenchOptions);
}

// A benchmark option's value into o.bench; the error when it does not convert.
std::optional<std::string> takeBenchOption(const std::string& arg, const std::string& value,
                                           CliOptions& o) {
    // Reached only for names isBenchOption accepts. Any such name not matched by a branch below
    // falls through to --csv, which is why --no-learning has to be handled as a flag before
    // ParseCommandLine ever calls this.
    qx::app::bench::Settings& b = o.bench;
    // Bounds are inclusive, so --trial 1 and 3600 pass and 0 fails. The error names the option,
    // the quoted value, what was expected and the range.
    auto whole = [&](long lo, long hi, const char* what, int& into) -> std::optional<std::string> {
        const auto v = wholeNumber(value);
        if (!v || *v < lo || *v > hi)
            return arg + " " + QuotedText(value) + " is not " + what + " in " + std::to_string(lo) +
                   ".." + std::to_string(hi);
        into = static_cast<int>(*v);
        return std::nullopt;
    };
    // Accepts values above 0 and up to 100: "0" fails, while "0.01" and "100" pass.
    auto percent = [&](double& into) -> std::optional<std::string> {
        const auto v = number(value);
        if (!v || !(*v > 0) || *v > 100)
            return arg + " " + QuotedText(value) + " is not a percentage above 0 and up to 100";
        into = *v;
        return std::nullopt;
    };
    // ParseSizeList's error already starts with "--sizes: ", so it is returned unchanged.
    if (arg == "--sizes") {
        auto sizes = ParseSizeList(value);
        if (auto* err = std::get_if<std::string>(&sizes))
            return *err;
        b.frameSizes = std::get<std::vector<int>>(sizes);
        return std::nullopt;
    }
    // Replaces all four test switches at once, so tests not named in the list are turned off.
    if (arg == "--tests")
        return ParseTestList(value, b);
    if (arg == "--trial")
        return whole(1, 3600, "a whole number of seconds", b.trialSeconds);
    if (arg == "--resolution")
        return percent(b.resolutionPct);
    if (arg == "--loss-step")
        return percent(b.lossStepPct);
    // The lower bound comes from the core's kMinWaitAfterStopMs, not from a literal here.
    if (arg == "--wait-after-stop")
        return whole(qx::app::bench::kMinWaitAfterStopMs, 60000, "a whole number of milliseconds",
                     b.waitAfterStopMs);
    if (arg == "--latency-trials")
        return whole(1, 1000, "a number of trials", b.latencyTrials);
    if (arg == "--b2b-trial")
        return whole(1, 3600, "a whole number of seconds", b.backToBackSeconds);
    if (arg == "--b2b-repeats")
        return whole(1, 1000, "a number of repeats", b.backToBackRepeats);
    if (arg == "--direction") {
        if (value == "a-b")
            b.directions = qx::app::bench::Directions::AtoB;
        else if (value == "b-a")
            b.directions = qx::app::bench::Directions::BtoA;
        else if (value == "both")
            b.directions = qx::app::bench::Directions::Both;
        else
            return "--direction " + QuotedText(value) + " is not a-b, b-a or both";
        return std::nullopt;
    }
    // Only --csv is left at this point; its value is kept as given, with no check.
    o.csv = value; // --csv
    return std::nullopt;
}

} // namespace

// Adds the option name to the core parser's error, so the message says which option was wrong.
std::variant<std::vector<int>, std::string> ParseSizeList(const std::string& text) {
    auto sizes = qx::app::bench::ParseFrameSizeList(text);
    if (auto* e = std::get_if<std::string>(&sizes))
        return "--sizes: " + *e;
    return sizes;
}

// The four switches are set only after every item is accepted, so a bad item leaves s as it was. A
// name given twice does no harm.
std::optional<std::string> ParseTestList(const std::string& text, qx::app::bench::Settings& s) {
    bool t = false, l = false, f = false, b = false;
    for (const std::string& item : commaItems(text)) {
        if (item == "throughput")
            t = true;
        else if (item == "latency")
            l = true;
        else if (item == "loss")
            f = true;
        else if (item == "b2b")
            b = true;
        else
            return "--tests: " + QuotedText(item) + " is not throughput, latency, loss or b2b";
    }
    s.throughput = t;
    s.latency = l;
    s.loss = f;
    s.backToBack = b;
    return std::nullopt;
}

// A repeated option keeps its last value, since each occurrence overwrites the field.
std::variant<CliOptions, std::string> ParseCommandLine(const std::vector<std::string>& args) {
    CliOptions o;
    // Help and version win wherever they stand, so "run --bogus --help" still helps.
    for (const std::string& arg : args) {
        // Arguments after "--" are never taken as help, so "run -- --help" does not print help.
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
        // A positional is anything not starting with "--"; "--" itself ends option parsing.
        if (arg.rfind("--", 0) != 0 || arg == "--") {
            if (arg == "--") {
                // Everything after "--" is positional, including arguments that start with dashes.
                positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1,
                                  args.end());
                break;
            }
            // Any single-dash argument other than a lone "-" is refused ("-h" was already handled
            // above), while "-" alone is kept as a positional.
            if (arg.size() > 1 && arg[0] == '-')
                return "unknown option " + QuotedText(arg);
            positional.push_back(arg);
            continue;
        }
        std::string value;
        bool hasValue = false;
        // The split is at the first '=', so "--json=a=b" names the file "a=b", and "--time=" gives
        // an empty value that is rejected further down.
        if (const size_t eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // Takes the next argument whatever it looks like, so "--json --demo" makes "--demo" the
        // JSON file name.
        auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        // Names are recorded before they are checked; an unknown one returns at once anyway, so
        // given only ever keeps known names.
        given.push_back(arg);
        if (arg == "--demo" || arg == "--diagnose" || arg == "--no-learning") {
            if (hasValue)
                return "option " + arg + " takes no value";
            if (arg == "--no-learning")
                o.bench.learning = false;
            else
                (arg == "--demo" ? o.demo : o.diagnose) = true;
            continue;
        }
        const auto dutOption = std::find(kDutProfileOptions.begin(), kDutProfileOptions.end(), arg);
        if (arg != "--config" && arg != "--report" && arg != "--json" && arg != "--time" &&
            arg != "--tolerance" && arg != "--untagged-cos" && arg != "--dut" &&
            dutOption == kDutProfileOptions.end() && !isBenchOption(arg))
            return "unknown option " + QuotedText(arg);
        if (!takeValue())
            return "option " + arg + " needs a value";
        // An empty value is refused whether it came from "--opt=" or from an empty next argument.
        if (value.empty())
            return "option " + arg + " needs a value";
        if (isBenchOption(arg)) {
            if (auto err = takeBenchOption(arg, value, o))
                return *err;
        } else if (dutOption != kDutProfileOptions.end()) {
            // The index matches kDutProfileOptions, which keeps dutOptions in the same order as
            // those names.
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
            // The range 5..3600 matches what HelpText promises for --time.
            const auto t = wholeNumber(value);
            if (!t || *t < 5 || *t > 3600)
                return "--time " + QuotedText(value) +
                       " is not a whole number of seconds in 5..3600";
            o.testTime = static_cast<uint32_t>(*t);
        } else if (arg == "--tolerance") {
            const auto t = number(value);
            if (!t || !(*t > 0) || *t > 100)
                return "--tolerance " + QuotedText(value) +
                       " is not a percentage above 0 and up to 100";
            o.verdict.tolerancePct = *t;
        } else {
            // Only --untagged-cos can reach this branch, since the name check above admitted just
            // the listed options and every other one has a branch of its own. untaggedGiven
            // records that the option was given even when its value is 0.
            const auto c = wholeNumber(value);
            if (!c || *c < 0 || *c > 7)
                return "--untagged-cos " + QuotedText(value) + " is not a priority in 0..7";
            o.verdict.untaggedPriority = static_cast<int>(*c);
            o.untaggedGiven = true;
        }
    }

    // Options alone with no command word, e.g. "--demo", end up here.
    if (positional.empty())
        return "no command: give run, verdict or rfc2544 (see qx250vt-qos --help)";
    const std::string command = positional.front();
    // rfc2544 accepts benchmark options, --config and --json only, so for example --demo,
    // --tolerance or a DUT option is refused with it.
    if (command == "rfc2544") {
        o.command = Command::Rfc2544;
        if (positional.size() > 1)
            return "unexpected argument " + QuotedText(positional[1]);
        for (const std::string& g : given)
            if (!isBenchOption(g) && g != "--config" && g != "--json")
                return "option " + g + " does not apply to rfc2544";
        return o;
    }
    // This check comes before the command word is checked, so "bogus --sizes 64" reports the
    // benchmark option rather than the unknown command.
    for (const std::string& g : given)
        if (isBenchOption(g))
            return "option " + g + " applies to rfc2544 only";
    // run takes every option that is not a benchmark option.
    if (command == "run") {
        o.command = Command::Run;
        if (positional.size() > 1)
            return "unexpected argument " + QuotedText(positional[1]);
        return o;
    }
    if (command != "verdict")
        return "unknown command " + QuotedText(command) + ": give run, verdict or rfc2544";
    o.command = Command::Verdict;
    // The report file is the second positional, and --config is required because the verdict is
    // computed against the configuration the report was run with.
    for (const char* runOnly : {"--demo", "--report", "--time"})
        for (const std::string& g : given)
            if (g == runOnly)
                return std::string("option ") + runOnly + " applies to run, not to verdict";
    if (positional.size() < 2)
        return "verdict needs a report file";
    if (positional.size() > 2)
        return "unexpected argument " + QuotedText(positional[2]);
    o.reportToJudge = positional[1];
    if (o.config.empty())
        return "verdict needs --config FILE, the configuration the report was run with";
    return o;
}

std::string HelpText() {
    // Returned as it stands. The ranges it gives for --trial and --time match the checks above, so
    // changing one means changing the other.
    return R"(Usage: qx250vt-qos run [--config FILE] [--demo] [--report FILE] [--json FILE]
                       [--time S] [--tolerance PCT] [--untagged-cos N] [DUT OPTIONS]
       qx250vt-qos verdict REPORT.csv --config FILE [--json FILE] [--tolerance PCT]
                       [--untagged-cos N] [DUT OPTIONS]
       qx250vt-qos rfc2544 [--config FILE] [--sizes LIST] [--tests LIST] [--trial S]
                       [--resolution PCT] [--direction a-b|b-a|both] [--json FILE]
                       [--csv FILE] [BENCHMARK OPTIONS]
       qx250vt-qos --help | --version

Runs a QoS test on the QX-250VT tester without windows, exactly as the program's test panel
runs it, and tells whether the DUT honoured the VLAN priorities; or runs the device
benchmarks of RFC 2544 on it.

Commands:
  run      detect and connect the tester (or, with --demo, run on made-up values), program
           it from the test configuration, show the per-stream rates once a second (a table
           with a progress bar on a terminal, plain lines otherwise), write the CSV test
           report to Log/hhnnss.csv under the current folder, and end with the verdict
  verdict  the verdict of a saved report, for the configuration it was run with
  rfc2544  the benchmarks of RFC 2544 (throughput, latency, frame loss rate, back-to-back
           frames) with the first enabled stream of the configuration (its addresses, VLAN
           and priority): a line per trial, then the result tables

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

Benchmarks (rfc2544; defaults are RFC 2544's values; --config and --json as above):
  --sizes LIST      frame sizes in bytes with the FCS, 64..1518 (1522 tagged); default
                    64,128,256,512,1024,1280,1518, each 4 more for a tagged stream
  --tests LIST      any of throughput,latency,loss,b2b (default all four); latency is
                    measured at the throughput rate, so it runs the throughput search too
  --trial S         seconds of each throughput, latency and loss trial, 1..3600 (default 60)
  --resolution PCT  throughput search resolution, 0.01..100 % of line (default 0.5)
  --direction D     a-b, b-a or both (default a-b: Port A sends to Port B)
  --csv FILE        also write the results as CSV
  --wait-after-stop MS  wait for the last counters after a trial, 0..60000 (default 2000)
  --latency-trials N    latency trials per frame size, 1..1000 (default 20)
  --loss-step PCT   frame loss rate: from 100 % of line down in these steps (default 10)
  --b2b-trial S     longest burst: S seconds at line rate, 1..3600 (default 2)
  --b2b-repeats N   back-to-back searches per frame size, 1..1000 (default 50)
  --no-learning     no learning frames before the first trial
Throughput is the highest rate with no frame lost, by a binary search on the tester's gap
steps; latency the average, min and max of the trials' mean latencies at that rate; frame
loss from 100 % of line down until two trials in a row lose nothing; back-to-back the
longest burst at line rate without loss. Before the first trial the runner prints the
estimated duration: at most (every search on its longest path), for a DUT that loses no
frame, and for one that loses frames above 80 % of line. --json writes per direction, test
and frame size its figures (throughput_pct, throughput_fps, ...), the settings and every
trial; a stopped run keeps the results so far, the cut trial marked "stopped".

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
rfc2544: 0 when the benchmarks completed, 2 when they could not run or were stopped.
The reason is printed on standard error.

Ctrl+C or SIGTERM stops a run as the stop button does: the tester is left neutral and the
report (for rfc2544 the tables, JSON and CSV so far) is written; the exit status is then 2.

Talking to the tester needs root, or membership of the group qx250vt, whose members
may run the capture helper (join it once: sudo adduser $USER qx250vt, then log in
again). The tester is found by the alias of its network
interface: ip link set dev IF alias "QX-250VT Ethernet Adapter".
)";
}

} // namespace qx::cli
