// What the rfc2544 command writes: the live status of a trial, the result tables in the form
// RFC 2544 section 26 reports them, and the JSON and CSV files. Numbers with "." always.
#pragma once

#include "core/benchmark/bench_settings.h"
#include "core/benchmark/bench_texts.h"

#include <QByteArray>

#include <string>

namespace qx::cli {

// The trial status, duration and CSV texts are the core's, which the benchmark window shares.
using qx::app::bench::DurationText;
using qx::app::bench::ResultsCsv;
using qx::app::bench::TrialDoneText;
using qx::app::bench::TrialStartText;

// The tables of every test that has results, per direction.
std::string ResultTables(const qx::app::bench::Results& r);

// outcome: "completed", "stopped" or "failed"; reason empty unless failed.
QByteArray ResultsJson(const qx::app::bench::Results& r, const std::string& outcome,
                       const std::string& reason, int64_t estimatedMs, int64_t elapsedMs);

} // namespace qx::cli
