#include "core/verdict/dut_diagnosis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace qx::cli {

namespace {

using qx::proto::EgressQueues;
using qx::proto::WeightUnit;

// Candidates whose worst deviation is this close to the best one's explain the run as well.
constexpr double kAlikePct = 0.1;
constexpr size_t kAlikeShown = 4;
// A fitting candidate's streams lie within this many tolerances of their proportional shares:
// tail drop shares a queue unevenly, but not like a queue the streams are not in.
constexpr double kShareTolerance = 5;

} // namespace

std::vector<EgressQueues> DiagnosisCandidates() {
    std::vector<EgressQueues> out{qx::proto::DefaultEgressQueues()};
    auto add = [&](const EgressQueues& q) {
        if (std::find(out.begin(), out.end(), q) == out.end())
            out.push_back(q);
    };
    for (int n = 1; n <= qx::proto::kMaxQueues; ++n) {
        EgressQueues q;
        q.queues = n;
        q.map = qx::proto::StandardPriorityMap(n);
        q.strict = n;
        add(q);
        if (n == 1)
            continue;
        for (int strict : {0, 1}) {
            for (WeightUnit unit : {WeightUnit::Frames, WeightUnit::Bytes}) {
                for (int set = 0; set < 3; ++set) {
                    EgressQueues w = q;
                    w.strict = strict;
                    w.unit = unit;
                    for (int i = 0; i < w.weighted(); ++i)
                        w.weights[static_cast<size_t>(i)] = set == 0 ? 1u
                                                            : set == 1
                                                                ? static_cast<uint32_t>(i + 1)
                                                                : 1u << i;
                    // One weighted queue under strict ones is strict priority again.
                    if (w.weighted() > 1)
                        add(w);
                }
            }
        }
    }
    return out;
}

double WorstDeviation(const QosVerdict& v) {
    double worst = 0;
    std::map<int, double> queueRx;
    for (const StreamVerdict& s : v.streams) {
        worst = std::max(worst, std::abs(s.deviation));
        if (s.expectation.shared)
            queueRx[s.expectation.queue] += s.measuredRx;
    }
    for (const StreamVerdict& s : v.streams) {
        const StreamExpectation& e = s.expectation;
        if (!e.shared)
            continue;
        const double total = queueRx[e.queue];
        worst = std::max({worst, e.sharedLow - total, total - e.sharedHigh});
    }
    return worst;
}

Diagnosis Diagnose(const qx::app::TestConfig& cfg, const QosVerdict& v) {
    std::vector<double> tx, rx;
    for (const StreamVerdict& s : v.streams) {
        tx.push_back(s.measuredTx);
        rx.push_back(s.measuredRx);
    }
    // Judged by the verdict's own ranges a queue with several streams counts by its total, so
    // one queue holding every stream fits any run of the right total. Among the candidates that
    // fit, the one whose streams also come closest to their proportional shares wins: tail
    // drop does not share a queue exactly, but far better than one queue would.
    struct Fit {
        EgressQueues q;
        double worst;
        double shares; // worst distance of any stream from its expected rate
    };
    std::vector<Fit> fits;
    VerdictOptions opts = v.options;
    for (const EgressQueues& q : DiagnosisCandidates()) {
        opts.dut = q;
        const auto e = ExpectQos(cfg, opts);
        if (const auto* expected = std::get_if<QosExpectation>(&e)) {
            const QosVerdict judged = JudgeMeans(*expected, tx, rx, opts);
            double shares = 0;
            for (const StreamVerdict& s : judged.streams)
                shares = std::max(shares, std::abs(s.measuredRx - s.expectation.expected));
            fits.push_back({q, WorstDeviation(judged), shares});
        }
    }
    Diagnosis d;
    d.candidates = fits.size();
    if (fits.empty()) {
        d.text = "no candidate profile can be judged on this configuration";
        return d;
    }
    const double tolerance = v.toleranceMbps;
    auto fitting = [tolerance](const Fit& f) {
        return f.worst <= tolerance && f.shares <= kShareTolerance * tolerance;
    };
    const auto best = std::min_element(fits.begin(), fits.end(), [&](const Fit& a, const Fit& b) {
        if (fitting(a) != fitting(b))
            return fitting(a);
        return fitting(a) ? a.shares < b.shares : a.worst + a.shares < b.worst + b.shares;
    });
    const double line = v.expectation.rxLineMbps;
    d.best = best->q;
    d.bestText = qx::proto::DescribeEgressQueues(best->q);
    d.maxDeviationPct = best->worst / line * 100;
    d.fits = fitting(*best);
    char figure[64];
    std::snprintf(figure, sizeof figure, " (max deviation %.1f %% of line)", d.maxDeviationPct);
    if (!d.fits) {
        d.text = "no candidate profile fits; the closest is " + d.bestText + figure;
        return d;
    }
    d.text = "behaves like " + d.bestText + figure;
    for (const Fit& f : fits)
        if (&f != &*best && fitting(f) && (f.shares - best->shares) / line * 100 <= kAlikePct)
            d.alike.push_back(qx::proto::DescribeEgressQueues(f.q));
    if (!d.alike.empty()) {
        d.text += "; fits as well: ";
        for (size_t i = 0; i < std::min(d.alike.size(), kAlikeShown); ++i)
            d.text += (i ? "; " : "") + d.alike[i];
        if (d.alike.size() > kAlikeShown)
            d.text += " and " + std::to_string(d.alike.size() - kAlikeShown) + " more";
    }
    return d;
}

} // namespace qx::cli
