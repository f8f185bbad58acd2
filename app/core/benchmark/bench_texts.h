// The texts of a benchmark run that the runner and the benchmark window share: the live status
// of a trial, a duration, the CSV of the results, the columns of a trial's row and the frame size
// list as a user types it. Numbers with "." always.
#pragma once

#include "core/benchmark/bench_settings.h"

#include <array>
#include <string>
#include <variant>
#include <vector>

namespace qx::app::bench {

// "throughput a-b 64 B trial 3: 50.00 % of line"
std::string TrialStartText(Test test, int frameSize, Direction dir, int number, double offeredPct);
// The start text and ", sent N, received N, lost N[, latency X us]".
std::string TrialDoneText(const Trial& t);
// "1:02:03"
std::string DurationText(int64_t ms);

// A header line, then a row per result (a loss result: a row per point of its curve).
std::string ResultsCsv(const Results& r);

// A trial as a row of the window's trial table: test and direction, frame size, trial number,
// offered rate in % of line, sent (a back-to-back trial's burst), received, lost, latency in us.
inline constexpr int kTrialColumns = 8;
std::array<std::string, kTrialColumns> TrialRowTexts(const Trial& t, bool withDirection);

// "64, 128 256,1518": whole numbers 1..100000 apart by commas or blanks, each kept once, in the
// order given; the error names the item that is no frame size ("'12x' is not a frame size in
// bytes"). Whether a size suits the tester is Settings::validate's to say.
std::variant<std::vector<int>, std::string> ParseFrameSizeList(const std::string& text);
// "64, 128, 256"
std::string FrameSizeListText(const std::vector<int>& sizes, const char* separator = ", ");
// 'text' in quotes with control characters as \xNN, so that a message quoting what a user gave
// stays one line whatever it held.
std::string QuotedText(const std::string& text);

} // namespace qx::app::bench
