// Whether a configuration gives a run anything to measure. The test panel (through the run
// engine) and the runner ask before a start, so neither sets the tester up for a run whose
// report could only be empty.
#pragma once

#include "core/config/test_config.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qx::app {

// The shortest test the configuration window accepts.
inline constexpr uint32_t kMinTestTime = 5;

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
