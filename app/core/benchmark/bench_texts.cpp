// Benchmark texts shared by the runner and the benchmark window. Numbers with "." always.
#include "core/benchmark/bench_texts.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qx::app::bench {

namespace {

// Fixed decimals with "." whatever the locale.
std::string Fixed(double v, int decimals) {
    // QString::number does not use the locale, so Fixed(50, 2) is "50.00" in every language
    // setting.
    return QString::number(v, 'f', decimals).toStdString();
}

} // namespace

// TrialDoneText reuses this text as its prefix, so a finished trial's line reads as its start line
// extended.
std::string TrialStartText(Test test, int frameSize, Direction dir, int number, double offeredPct) {
    return std::string(TestName(test)) + " " + DirectionName(dir) + " " +
           std::to_string(frameSize) + " B trial " + std::to_string(number) + ": " +
           Fixed(offeredPct, 2) + " % of line";
}

std::string TrialDoneText(const Trial& t) {
    std::string s = TrialStartText(t.test, t.frameSize, t.direction, t.number, t.offeredPct);
    // Only a positive burst is shown; zero leaves the part out.
    if (t.burstFrames > 0)
        s += ", burst " + std::to_string(t.burstFrames);
    s += ", sent " + std::to_string(t.sent) + ", received " + std::to_string(t.received) +
         ", lost " + std::to_string(t.lost);
    // Latency appears only when the trial measured one, with one decimal.
    if (t.latencyUs)
        s += ", latency " + Fixed(*t.latencyUs, 1) + " us";
    if (t.stopped)
        s += " (stopped)";
    return s;
}

std::string DurationText(int64_t ms) {
    // Rounds up to whole seconds and never wraps the hours: 1 ms gives "0:00:01", 1000 ms also
    // gives "0:00:01", and 90061000 ms gives "25:01:01".
    const int64_t s = (ms + 999) / 1000;
    char b[40];
    std::snprintf(b, sizeof b, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return b;
}

std::string ResultsCsv(const Results& r) {
    // Every row has the header's 18 fields. The five shared ones are in `head`, and the fields
    // that do not belong to the row's test are left empty.
    std::string out = "direction,test,frame_size,complete,theoretical_fps,throughput_pct,"
                      "throughput_fps,throughput_mbps,latency_avg_us,latency_min_us,"
                      "latency_max_us,latency_trials,offered_pct,loss_pct,burst_avg,burst_min,"
                      "burst_max,burst_repeats\n";
    for (const Result& x : r.results) {
        // Ends with a comma, so each case below starts its fields right after it.
        const std::string head = std::string(DirectionName(x.direction)) + "," + TestName(x.test) +
                                 "," + std::to_string(x.frameSize) + "," +
                                 (x.complete ? "1" : "0") + "," + Fixed(x.theoreticalFps, 1) + ",";
        switch (x.test) {
        case Test::Throughput:
            out += head + Fixed(x.throughputPct, 3) + "," + Fixed(x.throughputFps, 1) + "," +
                   Fixed(x.throughputMbps, 3) + ",,,,,,,,,,\n";
            break;
        case Test::Latency:
            out += head + ",,," + Fixed(x.latencyAvgUs, 2) + "," + Fixed(x.latencyMinUs, 2) + "," +
                   Fixed(x.latencyMaxUs, 2) + "," + std::to_string(x.latencyCount) + ",,,,,,\n";
            break;
        case Test::Loss:
            // Each point of the curve repeats the head, and a loss result with an empty curve adds
            // no row.
            for (const LossPoint& p : x.lossCurve)
                out += head + ",,,,,,," + Fixed(p.offeredPct, 3) + "," + Fixed(p.lossPct, 3) +
                       ",,,,\n";
            break;
        case Test::BackToBack:
            out += head + ",,,,,,,,," + Fixed(x.burstAvg, 1) + "," + std::to_string(x.burstMin) +
                   "," + std::to_string(x.burstMax) + "," + std::to_string(x.burstCount) + "\n";
            break;
        }
    }
    return out;
}

std::array<std::string, kTrialColumns> TrialRowTexts(const Trial& t, bool withDirection) {
    std::string test = TestName(t.test);
    if (withDirection)
        test += std::string(" ") + DirectionName(t.direction);
    // The order must match the window's eight columns; a trial without latency shows "-".
    return {test,
            std::to_string(t.frameSize),
            std::to_string(t.number),
            Fixed(t.offeredPct, 2),
            std::to_string(t.sent),
            std::to_string(t.received),
            std::to_string(t.lost),
            t.latencyUs ? Fixed(*t.latencyUs, 1) : std::string("-")};
}

// Commas, spaces and tabs separate items. Repeated separators make empty items that take() skips,
// so "64,,128" gives 64 and 128. A duplicate keeps its first position.
std::variant<std::vector<int>, std::string> ParseFrameSizeList(const std::string& text) {
    constexpr int kLargest = 100000; // no size the tester sends is near; more digits are a slip
    std::vector<int> sizes;
    std::string item;
    auto take = [&]() -> bool {
        if (item.empty())
            return true;
        // Any sign or non-digit fails, and more than six digits fails as well. With at most six
        // digits, stoi cannot overflow.
        const bool digits = item.size() <= 6 && std::all_of(item.begin(), item.end(), [](char c) {
                                return std::isdigit(static_cast<unsigned char>(c)) != 0;
                            });
        const int v = digits ? std::stoi(item) : 0;
        // "0" and "100001" are both rejected.
        if (v < 1 || v > kLargest)
            return false;
        if (std::find(sizes.begin(), sizes.end(), v) == sizes.end())
            sizes.push_back(v);
        item.clear();
        return true;
    };
    // Any other character joins the item: "64\n128" is one item, and its error reads '64\x0A128'.
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t') {
            // On failure `item` still holds the bad text; leaving the loop lets the take() below
            // fail on it again and quote it.
            if (!take())
                break;
        } else {
            item += c;
        }
    }
    if (!take()) {
        return QuotedText(item) + " is not a frame size in bytes";
    }
    // Blank text, or text made only of separators, ends here.
    if (sizes.empty())
        return std::string("no frame size given");
    return sizes;
}

std::string FrameSizeListText(const std::vector<int>& sizes, const char* separator) {
    std::string t;
    // The separator goes only between sizes; an empty list gives an empty string.
    for (int s : sizes)
        t += (t.empty() ? "" : separator) + std::to_string(s);
    return t;
}

std::string QuotedText(const std::string& text) {
    std::string q = "'";
    for (const char c : text) {
        // Bytes below 0x20 and DEL are escaped (a tab becomes \x09). Bytes from 0x80 up pass
        // through, so UTF-8 text stays readable.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
            q += hex;
        } else {
            q += c;
        }
    }
    return q + "'";
}

} // namespace qx::app::bench
