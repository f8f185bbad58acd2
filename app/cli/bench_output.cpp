/*
 * Renders a finished or stopped benchmark's Results for the rfc2544 command: ResultTables as
 * plain-text tables and ResultsJson as an indented JSON document. Both only read the Results and
 * keep no state of their own. ResultTables takes each direction the settings list and uses Of to
 * collect each test's results in frame-size order. It lays them out as right-aligned columns with
 * Row and Pad, formats numbers with Fixed, and adds an indented line from Partial for a result
 * that did not finish. ResultsJson writes the settings, one object per result and one per trial.
 */
#include "cli/bench_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace qx::cli {

namespace {

using namespace qx::app::bench;

// Fixed decimals with "." whatever the locale.
std::string Fixed(double v, int decimals) {
    // Rounds to exactly `decimals` places and keeps trailing zeros, so Fixed(99.5, 2) gives
    // "99.50" and Fixed(1488095.238, 1) gives "1488095.2".
    return QString::number(v, 'f', decimals).toStdString();
}

// Right-aligns by putting spaces on the left, so Pad("64", 10) is eight spaces then "64". A cell
// as wide as width or wider is kept whole, which pushes the rest of its row to the right rather
// than cutting the value.
std::string Pad(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Cells are joined by two spaces and the line ends in a newline. widths must have at least as many
// entries as cells; each caller keeps this by pairing its fixed width list with a row of the same
// length.
std::string Row(const std::vector<std::string>& cells, const std::vector<size_t>& widths) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i)
        line += (i ? "  " : "") + Pad(cells[i], widths[i]);
    return line + "\n";
}

// Rows follow the order of r.frameSizes, not the order the results were stored in, so for sizes
// 64,128 the 64-byte result comes first. A result whose size is not in that list is left out, and
// a size listed twice would give its results twice. The pointers point into r.results and hold
// only while it is unchanged.
std::vector<const Result*> Of(const Results& r, Test t, Direction d) {
    std::vector<const Result*> out;
    for (int size : r.frameSizes)
        for (const Result& x : r.results)
            if (x.test == t && x.direction == d && x.frameSize == size)
                out.push_back(&x);
    return out;
}

// Empty for a complete result with no note. Otherwise it holds " (stopped)", the note, or both,
// each with a leading space, e.g. " (stopped) note".
std::string Partial(const Result& x) {
    std::string s = x.complete ? "" : " (stopped)";
    if (!x.note.empty())
        s += " " + x.note;
    return s;
}

} // namespace

// Directions come in the settings' order. A test gets its heading and table only when Of finds
// rows for it, so a test that was not run or produced nothing leaves no empty table.
std::string ResultTables(const Results& r) {
    std::string out;
    for (Direction d : r.settings.directionList()) {
        const std::string dir = d == Direction::AtoB ? "Port A -> Port B" : "Port B -> Port A";
        if (auto rows = Of(r, Test::Throughput, d); !rows.empty()) {
            const std::vector<size_t> w = {10, 16, 16, 14, 14, 10};
            out += "\nThroughput, " + dir + "\n";
            out += Row({"Frame (B)", "Theoretical fps", "Theoretical Mb/s", "Throughput fps",
                        "Throughput Mb/s", "% of line"},
                       w);
            for (const Result* x : rows) {
                out += Row({std::to_string(x->frameSize), Fixed(x->theoreticalFps, 1),
                            Fixed(x->theoreticalMbps, 2), Fixed(x->throughputFps, 1),
                            Fixed(x->throughputMbps, 2), Fixed(x->throughputPct, 2)},
                           w);
                // Eleven spaces plus Partial's leading space make twelve, the width of the
                // frame-size column (10) and its two-space gap, so the remark starts under the
                // second column.
                if (!Partial(*x).empty())
                    out += "           " + Partial(*x) + "\n";
            }
        }
        if (auto rows = Of(r, Test::Latency, d); !rows.empty()) {
            const std::vector<size_t> w = {10, 12, 12, 12, 12, 8};
            out += "\nLatency at the throughput rate, " + dir + "\n";
            out += Row({"Frame (B)", "Rate %", "Avg us", "Min us", "Max us", "Trials"}, w);
            for (const Result* x : rows) {
                // The Rate % column is the throughput percentage for the same direction and frame
                // size, looked up with r.find; "-" is printed when there is no such throughput
                // result.
                const Result* tp = r.find(Test::Throughput, d, x->frameSize);
                out += Row({std::to_string(x->frameSize),
                            tp ? Fixed(tp->throughputPct, 2) : std::string("-"),
                            Fixed(x->latencyAvgUs, 1), Fixed(x->latencyMinUs, 1),
                            Fixed(x->latencyMaxUs, 1), std::to_string(x->latencyCount)},
                           w);
                if (!Partial(*x).empty())
                    out += "           " + Partial(*x) + "\n";
            }
        }
        if (auto rows = Of(r, Test::Loss, d); !rows.empty()) {
            const std::vector<size_t> w = {10, 12, 12};
            out += "\nFrame loss rate, " + dir + "\n";
            out += Row({"Frame (B)", "Offered %", "Loss %"}, w);
            for (const Result* x : rows) {
                // Each point of the loss curve gets its own row, repeating the frame size. A
                // result with an empty curve prints no row, though its Partial line still appears.
                for (const LossPoint& p : x->lossCurve)
                    out += Row(
                        {std::to_string(x->frameSize), Fixed(p.offeredPct, 2), Fixed(p.lossPct, 2)},
                        w);
                if (!Partial(*x).empty())
                    out += "           " + Partial(*x) + "\n";
            }
        }
        if (auto rows = Of(r, Test::BackToBack, d); !rows.empty()) {
            const std::vector<size_t> w = {10, 12, 10, 10, 8};
            out += "\nBack-to-back frames, " + dir + " (longest burst without loss)\n";
            out += Row({"Frame (B)", "Avg frames", "Min", "Max", "Repeats"}, w);
            for (const Result* x : rows) {
                out += Row({std::to_string(x->frameSize), Fixed(x->burstAvg, 1),
                            std::to_string(x->burstMin), std::to_string(x->burstMax),
                            std::to_string(x->burstCount)},
                           w);
                if (!Partial(*x).empty())
                    out += "           " + Partial(*x) + "\n";
            }
        }
    }
    return out;
}

// The document has outcome, reason and the two durations at the top, then the settings, one object
// per result and one per trial. The results keep their stored order and are not regrouped by frame
// size as the tables are.
QByteArray ResultsJson(const Results& r, const std::string& outcome, const std::string& reason,
                       int64_t estimatedMs, int64_t elapsedMs) {
    const Settings& s = r.settings;
    QJsonObject settings;
    QJsonArray tests;
    // Test names are listed in this fixed order, whatever order --tests gave them in.
    for (Test t : {Test::Throughput, Test::Latency, Test::Loss, Test::BackToBack})
        if (s.wants(t))
            tests.append(TestName(t));
    settings["tests"] = tests;
    QJsonArray sizes;
    for (int size : r.frameSizes)
        sizes.append(size);
    settings["frame_sizes"] = sizes;
    settings["direction"] = DirectionsName(s.directions);
    settings["trial_s"] = s.trialSeconds;
    settings["learning"] = s.learning;
    settings["wait_after_stop_ms"] = s.waitAfterStopMs;
    settings["resolution_pct"] = s.resolutionPct;
    settings["latency_trials"] = s.latencyTrials;
    settings["loss_step_pct"] = s.lossStepPct;
    settings["b2b_trial_s"] = s.backToBackSeconds;
    settings["b2b_repeats"] = s.backToBackRepeats;

    QJsonArray results;
    for (const Result& x : r.results) {
        QJsonObject o;
        o["direction"] = DirectionName(x.direction);
        o["test"] = TestName(x.test);
        o["frame_size"] = x.frameSize;
        o["complete"] = x.complete;
        if (!x.note.empty())
            o["note"] = QString::fromStdString(x.note);
        o["theoretical_fps"] = x.theoreticalFps;
        o["theoretical_mbps"] = x.theoreticalMbps;
        // Besides the fields every result shares, each result carries only the figures of its own
        // test.
        switch (x.test) {
        case Test::Throughput:
            o["throughput_pct"] = x.throughputPct;
            o["throughput_fps"] = x.throughputFps;
            o["throughput_mbps"] = x.throughputMbps;
            break;
        case Test::Latency:
            o["latency_avg_us"] = x.latencyAvgUs;
            o["latency_min_us"] = x.latencyMinUs;
            o["latency_max_us"] = x.latencyMaxUs;
            o["latency_trials"] = x.latencyCount;
            break;
        case Test::Loss: {
            QJsonArray curve;
            for (const LossPoint& p : x.lossCurve)
                curve.append(QJsonObject{{"offered_pct", p.offeredPct}, {"loss_pct", p.lossPct}});
            o["loss_curve"] = curve;
            break;
        }
        case Test::BackToBack:
            o["burst_avg"] = x.burstAvg;
            // QJsonValue has constructors for int, qint64, double and bool, so the counts are cast
            // to qint64 to pick one of them.
            o["burst_min"] = static_cast<qint64>(x.burstMin);
            o["burst_max"] = static_cast<qint64>(x.burstMax);
            o["burst_repeats"] = x.burstCount;
            break;
        }
        results.append(o);
    }
    QJsonArray trials;
    for (const Trial& t : r.trials) {
        QJsonObject o{{"test", TestName(t.test)},
                      {"direction", DirectionName(t.direction)},
                      {"frame_size", t.frameSize},
                      {"trial", t.number},
                      {"offered_pct", t.offeredPct},
                      {"offered_fps", t.offeredFps},
                      {"gap_bits", static_cast<qint64>(t.gapBits)},
                      {"sent", static_cast<qint64>(t.sent)},
                      {"received", static_cast<qint64>(t.received)},
                      {"lost", static_cast<qint64>(t.lost)},
                      {"loss_pct", t.lossPct}};
        // burst_frames, latency_us and stopped are written only when they apply: a positive burst,
        // a latency value that is present, or a trial that was cut.
        if (t.burstFrames > 0)
            o["burst_frames"] = static_cast<qint64>(t.burstFrames);
        if (t.latencyUs)
            o["latency_us"] = *t.latencyUs;
        if (t.stopped)
            o["stopped"] = true;
        trials.append(o);
    }
    // Milliseconds become seconds with a fraction, so an estimatedMs of 90500 gives 90.5.
    QJsonObject root{{"outcome", QString::fromStdString(outcome)},
                     {"estimated_s", static_cast<double>(estimatedMs) / 1000},
                     {"elapsed_s", static_cast<double>(elapsedMs) / 1000},
                     {"settings", settings},
                     {"results", results},
                     {"trials", trials}};
    // The key is left out entirely rather than written as an empty string.
    if (!reason.empty())
        root["reason"] = QString::fromStdString(reason);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace qx::cli
