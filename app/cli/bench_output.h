// What the rfc2544 command writes: the live status of a trial, the result tables in the form
// RFC 2544 section 26 reports them, and the JSON and CSV files. Numbers with "." always.
#pragma once

#include "core/benchmark/bench_settings.h"

#include <QByteArray>

#include <string>

namespace qx::cli {

// "throughput a-b 64 B trial 3: 50.00 % (74404.8 fps)"
std::string TrialStartText(qx::app::bench::Test test, int frameSize, qx::app::bench::Direction dir,
                           int number, double offeredPct);
// The start text and ", sent N, received N, lost N[, latency X us]".
std::string TrialDoneText(const qx::app::bench::Trial& t);
// "1:02:03"
std::string DurationText(int64_t ms);

// The tables of every test that has results, per direction.
std::string ResultTables(const qx::app::bench::Results& r);

// outcome: "completed", "stopped" or "failed"; reason empty unless failed.
QByteArray ResultsJson(const qx::app::bench::Results& r, const std::string& outcome,
                       const std::string& reason, int64_t estimatedMs, int64_t elapsedMs);
// A header line, then a row per result (a loss result: a row per point of its curve).
std::string ResultsCsv(const qx::app::bench::Results& r);

} // namespace qx::cli
