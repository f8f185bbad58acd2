// The command line of qx250vt-qos: commands, options, help text.
#pragma once

#include "core/benchmark/bench_settings.h"
#include "core/verdict/qos_verdict.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qx::cli {

inline constexpr const char* kProgramName = "qx250vt-qos";

// Exit codes.
inline constexpr int kExitPass = 0;
inline constexpr int kExitFail = 1;
inline constexpr int kExitCannotRun = 2;

enum class Command { Help, Version, Run, Verdict, Rfc2544 };

struct CliOptions {
    Command command = Command::Help;
    std::string config;               // empty: the default file (run) or none (demo)
    bool demo = false;                // run without a tester, on made-up values
    std::string report;               // run: where the report goes instead of Log/hhnnss.csv
    std::string json;                 // the JSON summary; "-" for standard output
    std::optional<uint32_t> testTime; // run: overrides TestTime
    std::string reportToJudge;        // verdict: the saved report
    VerdictOptions verdict;
    bool untaggedGiven = false;            // --untagged-cos, which wins over the DUT profile's
    std::string dut;                       // --dut: a profile file or a built-in name
    std::array<std::string, 5> dutOptions; // --dut-queues .. --dut-strict; empty: not given
    bool diagnose = false;                 // diagnose also when the verdict passes
    qx::app::bench::Settings bench;        // rfc2544: the benchmarks' settings
    std::string csv;                       // rfc2544: the results as CSV
};

// "64,128,1518": the frame size list as the benchmark window reads it, errors after "--sizes: "
// (the range is checked with the configuration).
std::variant<std::vector<int>, std::string> ParseSizeList(const std::string& text);
// "throughput,latency,loss,b2b" (any of them, any order) into the settings' choice.
std::optional<std::string> ParseTestList(const std::string& text, qx::app::bench::Settings& s);

// args without the program name. An error is one line for stderr (exit 2).
std::variant<CliOptions, std::string> ParseCommandLine(const std::vector<std::string>& args);

std::string HelpText();

} // namespace qx::cli
