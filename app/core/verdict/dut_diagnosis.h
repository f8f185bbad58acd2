// Which switch the measured rates look like: the verdict's model under each of a set of
// candidate profiles, the one that explains the run best, in a network engineer's words.
#pragma once

#include "api/proto/egress_queues.h"
#include "core/verdict/qos_verdict.h"

#include <string>
#include <vector>

namespace qx::cli {

// 1 to 8 queues with the standard maps: strict; WRR and DWRR with equal, linear (1:2:3..) and
// doubling (1:2:4..) weights; the top queue strict over each of those; FIFO; and today's eight
// strict queues with the identity map.
std::vector<qx::proto::EgressQueues> DiagnosisCandidates();

// How far the verdict's measured rates lie outside the accepted ranges at worst, in Mb/s: a
// stream's own range, or, where the verdict judges only a queue's total, that total and each
// stream's proportional share of it.
double WorstDeviation(const QosVerdict& v);

struct Diagnosis {
    bool fits = false; // the best candidate is within the verdict's tolerance
    qx::proto::EgressQueues best;
    std::string bestText;           // DescribeEgressQueues(best)
    double maxDeviationPct = 0;     // of the receive line
    std::vector<std::string> alike; // other candidates that fit as well as the best
    size_t candidates = 0;
    std::string text; // "behaves like ... (max deviation 0.2 % of line)", or that none fits
};

// The same run's measured means judged under every candidate; no traffic.
Diagnosis Diagnose(const qx::app::TestConfig& cfg, const QosVerdict& v);

} // namespace qx::cli
