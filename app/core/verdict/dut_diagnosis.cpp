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
                    for (int i = 0; i < n; ++i)
                        w.weights[static_cast<size_t>(i)] = set == 0 ? 1u
                                                            : set == 1
                                                                ? static_cast<uint32_t>(i + 1)
                                                                : 1u << i;
                    if (w.weighted() > 0)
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
        // The verdict judges a shared queue by its total only; telling one queue from several
        // needs its streams' proportional shares too.
        if (s.expectation.shared)
            worst = std::max(worst, std::abs(s.measuredRx - s.expectation.expected));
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
    struct Fit {
        EgressQueues q;
        double worst;
    };
    std::vector<Fit> fits;
    VerdictOptions opts = v.options;
    for (const EgressQueues& q : DiagnosisCandidates()) {
        opts.dut = q;
        const auto e = ExpectQos(cfg, opts);
        if (const auto* expected = std::get_if<QosExpectation>(&e))
            fits.push_back({q, WorstDeviation(JudgeMeans(*expected, tx, rx, opts))});
    }
    Diagnosis d;
    d.candidates = fits.size();
    if (fits.empty()) {
        d.text = "no candidate profile can be judged on this configuration";
        return d;
    }
    const auto best = std::min_element(
        fits.begin(), fits.end(), [](const Fit& a, const Fit& b) { return a.worst < b.worst; });
    const double line = v.expectation.rxLineMbps;
    d.best = best->q;
    d.bestText = qx::proto::DescribeEgressQueues(best->q);
    d.maxDeviationPct = best->worst / line * 100;
    d.fits = best->worst <= v.toleranceMbps;
    char figure[64];
    std::snprintf(figure, sizeof figure, " (max deviation %.1f %% of line)", d.maxDeviationPct);
    if (!d.fits) {
        d.text = "no candidate profile fits; the closest is " + d.bestText + figure;
        return d;
    }
    d.text = "behaves like " + d.bestText + figure;
    for (const Fit& f : fits)
        if (&f != &*best && f.worst <= v.toleranceMbps &&
            (f.worst - best->worst) / line * 100 <= kAlikePct)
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
