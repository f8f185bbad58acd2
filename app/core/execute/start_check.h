// Whether a configuration gives a run anything to measure. The test panel and the runner ask
// before they start the run engine, so neither sets the tester up for a run whose report could
// only be empty. (The engine itself runs what it is given: its tests use short test times.)
#pragma once

#include "core/config/test_config.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qx::app {

struct NothingToMeasure {
    enum class Kind { NoStream, ShortTestTime } kind;
    std::string problem; // what is wrong: "the configuration enables no stream"
    std::string remedy;  // what to set, in the configuration window's words
};

std::optional<NothingToMeasure> CheckMeasurable(const TestConfig& cfg);

// The question the program asks with it: the problem, the remedy, and whether to open the
// configuration window.
std::string RefusedStartText(const NothingToMeasure& why);

} // namespace qx::app
