/*
 * Builds the text the runner writes once a second and the status line shown before it, returning
 * strings that the caller writes itself. On a terminal, update redraws a table of the enabled
 * streams with a totals row and a progress bar, moving the cursor back over the previous table by
 * the number of lines it drew. Otherwise each sample becomes one line per enabled stream, with a
 * header before the first sample only. StatusLine rewrites one terminal line in place and keeps
 * its text so that a countdown can be added to it.
 */
#include "cli/live_table.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace qx::cli {

namespace {

constexpr const char* kHeader =
    "Stream  CoS     Tx pkt/s     Rx pkt/s   Tx Mb/s   Rx Mb/s  Loss Mb/s  Latency ms\n";

// A stream without a VLAN tag has no CoS to show, so its column gets "-".
std::string cosText(const qx::app::TestConfig& cfg, int i) {
    return cfg.EnableVLAN[i] ? std::to_string(cfg.CoS[i]) : std::string("-");
}

std::string latencyText(const LiveSample& s, int i) {
    if (!s.latencyValid[i])
        return "N/A";
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", static_cast<double>(s.latency[i]));
    return b;
}

} // namespace

std::string LiveTable::progressBar(uint32_t elapsed, uint32_t total, int width) {
    const uint32_t shown = std::min(elapsed, total);
    // A zero total shows a full bar instead of dividing by zero, and elapsed is clamped so the bar
    // never overfills: 5 of 10 s at width 40 fills 20 cells. The product is taken in 64 bits so
    // that a large total cannot overflow it.
    const int filled = total == 0 ? width : static_cast<int>(uint64_t{shown} * width / total);
    std::string s = "[" + std::string(static_cast<size_t>(filled), '#') +
                    std::string(static_cast<size_t>(width - filled), '.') + "]";
    char b[64];
    std::snprintf(b, sizeof b, " %u/%u s", shown, total);
    return s + b;
}

std::string LiveTable::table(const LiveSample& s) const {
    std::string out = kHeader;
    char line[160];
    uint64_t txPkt = 0, rxPkt = 0;
    double txLine = 0, rxLine = 0, loss = 0, latency = 0;
    // Only streams with a valid latency enter the average; if none has one, the total row keeps
    // "N/A".
    int valid = 0;
    for (int i = 0; i < qx::app::kStreamCount; ++i) {
        if (!cfg_.EnableStream[i])
            continue;
        std::snprintf(line, sizeof line, "%6d  %3s  %11llu  %11llu  %8.2f  %8.2f  %9.2f  %10s\n",
                      i + 1, cosText(cfg_, i).c_str(),
                      static_cast<unsigned long long>(s.txPacketRate[i]),
                      static_cast<unsigned long long>(s.rxPacketRate[i]),
                      static_cast<double>(s.txLineRate[i]), static_cast<double>(s.rxLineRate[i]),
                      static_cast<double>(s.lossRate[i]), latencyText(s, i).c_str());
        out += line;
        txPkt += s.txPacketRate[i];
        rxPkt += s.rxPacketRate[i];
        txLine += s.txLineRate[i];
        rxLine += s.rxLineRate[i];
        loss += s.lossRate[i];
        if (s.latencyValid[i]) {
            latency += s.latency[i];
            ++valid;
        }
    }
    char avg[32] = "N/A";
    if (valid > 0)
        std::snprintf(avg, sizeof avg, "%.3f", latency / valid);
    std::snprintf(line, sizeof line, "%6s  %3s  %11llu  %11llu  %8.2f  %8.2f  %9.2f  %10s\n",
                  "Total", "", static_cast<unsigned long long>(txPkt),
                  static_cast<unsigned long long>(rxPkt), txLine, rxLine, loss, avg);
    out += line;
    // The bar measures against the configured TestTime, so a sample past the end shows a full bar
    // with elapsed clamped to the total.
    out += progressBar(s.elapsed, cfg_.TestTime) + "  elapsed " + s.elapsedText + "\n";
    return out;
}

std::string LiveTable::plainLines(const LiveSample& s) {
    std::string out;
    // headerDone_ makes the header appear only before the first sample's lines, so a log reads as
    // one table.
    if (!headerDone_) {
        out = "Elapsed   " + std::string(kHeader);
        headerDone_ = true;
    }
    char line[160];
    for (int i = 0; i < qx::app::kStreamCount; ++i) {
        if (!cfg_.EnableStream[i])
            continue;
        std::snprintf(line, sizeof line,
                      "%-8s  %6d  %3s  %11llu  %11llu  %8.2f  %8.2f  %9.2f  %10s\n",
                      s.elapsedText.c_str(), i + 1, cosText(cfg_, i).c_str(),
                      static_cast<unsigned long long>(s.txPacketRate[i]),
                      static_cast<unsigned long long>(s.rxPacketRate[i]),
                      static_cast<double>(s.txLineRate[i]), static_cast<double>(s.rxLineRate[i]),
                      static_cast<double>(s.lossRate[i]), latencyText(s, i).c_str());
        out += line;
    }
    return out;
}

std::string LiveTable::update(const LiveSample& s) {
    if (!terminal_)
        return plainLines(s);
    std::string out;
    // ESC[nF moves to the start of the line n lines up and ESC[J erases from there to the end of
    // the screen, so the new table overwrites the old one exactly; the first sample has nothing to
    // move over.
    if (linesDrawn_ > 0)
        out = "\x1b[" + std::to_string(linesDrawn_) + "F\x1b[J"; // up to the table's first line
    const std::string t = table(s);
    // Each row ends in a newline, so counting them gives exactly how many lines the next update
    // must move up.
    linesDrawn_ = static_cast<int>(std::count(t.begin(), t.end(), '\n'));
    return out + t;
}

namespace {
constexpr const char* kLineStart = "\r\033[K"; // back to the line's start and erase it
} // namespace

std::string StatusLine::step(const std::string& text) {
    text_ = text;
    // Outside a terminal each step is a line of its own and shown_ stays false, so secondsLeft and
    // clear write nothing there.
    if (!terminal_)
        return text + "\n";
    shown_ = true;
    return kLineStart + text;
}

std::string StatusLine::secondsLeft(int seconds) {
    if (!terminal_ || !shown_)
        return {};
    return kLineStart + text_ + " (" + std::to_string(seconds) + " s)";
}

std::string StatusLine::clear() {
    // The erase sequence is returned once per shown step; clear then resets shown_, so secondsLeft
    // stays silent until the next step.
    if (!std::exchange(shown_, false))
        return {};
    return kLineStart;
}

} // namespace qx::cli
