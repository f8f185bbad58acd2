// The runner's once-a-second output: on a terminal a table redrawn in place under a progress
// bar, otherwise plain lines that a log or a pipe keeps (a header once, a line per stream and
// sample). Numbers are written as in the report: "." and no grouping.
#pragma once

#include "core/config/test_config.h"

#include <array>
#include <cstdint>
#include <string>

namespace qx::cli {

// The values of one sample the table shows, per stream 1..8.
struct LiveSample {
    std::string elapsedText; // H:M:S as in the report
    uint32_t elapsed = 0;    // seconds
    std::array<uint64_t, qx::app::kStreamCount> txPacketRate{};
    std::array<uint64_t, qx::app::kStreamCount> rxPacketRate{};
    std::array<float, qx::app::kStreamCount> txLineRate{};
    std::array<float, qx::app::kStreamCount> rxLineRate{};
    std::array<float, qx::app::kStreamCount> lossRate{};
    std::array<float, qx::app::kStreamCount> latency{};
    std::array<bool, qx::app::kStreamCount> latencyValid{};
};

// What the runner is doing until its table starts: on a terminal one line written over in place
// (the step, then the seconds its wait still lasts), otherwise a line per step for a log.
class StatusLine {
public:
    explicit StatusLine(bool terminal) : terminal_(terminal) {}
    std::string step(const std::string& text);
    std::string secondsLeft(int seconds); // nothing outside a terminal
    // Erases the terminal's status line, so that what follows starts on a clean line.
    std::string clear();

private:
    bool terminal_;
    bool shown_ = false;
    std::string text_;
};

class LiveTable {
public:
    LiveTable(const qx::app::TestConfig& cfg, bool terminal) : cfg_(cfg), terminal_(terminal) {}

    // What to write for a new sample: on a terminal it first moves back over the previous
    // table; plain output starts with its header line once.
    std::string update(const LiveSample& s);
    // Progress bar for the terminal: "[#####.....]  5/10 s".
    static std::string progressBar(uint32_t elapsed, uint32_t total, int width = 40);

private:
    std::string table(const LiveSample& s) const;
    std::string plainLines(const LiveSample& s);

    qx::app::TestConfig cfg_;
    bool terminal_;
    bool headerDone_ = false;
    int linesDrawn_ = 0;
};

} // namespace qx::cli
