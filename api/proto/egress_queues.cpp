/*
 * Turns egress-queue profile settings given as text into an EgressQueues value, and turns a
 * profile back into a one-line summary. set parses and range-checks one field at a time, storing
 * both the parsed value and the raw text; a failed set leaves the earlier state as it was. build,
 * called after any number of sets in any order, applies defaults and the rules that join fields:
 * the scheduler, the queue count against the map, and strict and weight counts against the queues.
 * Setting a field again replaces its earlier value.
 */
#include "api/proto/egress_queues.h"

#include <charconv>
#include <vector>

namespace qx::proto {

namespace {

// IEEE 802.1D, recommended priority to traffic class mapping: row = priority, column = the
// number of traffic classes less one.
constexpr uint8_t kStandardMap[kPriorityCount][kMaxQueues] = {
    {0, 0, 0, 1, 1, 1, 1, 2}, // 0: best effort sits above 1 and 2
    {0, 0, 0, 0, 0, 0, 0, 0}, // 1: background
    {0, 0, 0, 0, 0, 0, 0, 1}, // 2: spare
    {0, 0, 0, 1, 1, 2, 2, 3}, {0, 1, 1, 2, 2, 3, 3, 4}, {0, 1, 1, 2, 3, 4, 4, 5},
    {0, 1, 2, 3, 4, 5, 5, 6}, {0, 1, 2, 3, 4, 5, 6, 7},
};

// Accepts only a base-10 number that fills the whole view, so "12x", " 3", "+3" and "" all give
// nullopt; a minus sign is taken and left to the callers' range checks.
std::optional<long> whole(std::string_view s) {
    long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// "a,b,c": whole numbers; nullopt on anything else (empty entries too).
std::optional<std::vector<long>> list(std::string_view s) {
    std::vector<long> out;
    while (true) {
        const size_t comma = s.find(',');
        const auto v = whole(s.substr(0, comma));
        // A ninth entry fails here, so a list holds one to eight numbers; "1,,2" and a trailing
        // comma fail because whole rejects the empty piece.
        if (!v || out.size() == kMaxQueues)
            return std::nullopt;
        out.push_back(*v);
        if (comma == std::string_view::npos)
            return out;
        s.remove_prefix(comma + 1);
    }
}

// Weights of the weighted queues, lowest queue first, joined by colons: with weighted() 3 and
// weights 1,2,4,… this gives "1:2:4"; it gives an empty string when no queue is weighted.
std::string ratio(const EgressQueues& q) {
    std::string s;
    for (int i = 0; i < q.weighted(); ++i)
        s += (i ? ":" : "") + std::to_string(q.weights[static_cast<size_t>(i)]);
    return s;
}

} // namespace

// Clamps the count to 1..8 and reads that count's column for each priority; for 2 queues, column 1
// puts priorities 0, 1 and 2 in queue 0 and 3 to 7 in queue 1.
std::array<uint8_t, kPriorityCount> StandardPriorityMap(int queues) {
    std::array<uint8_t, kPriorityCount> m{};
    const int column = (queues < 1 ? 1 : queues > kMaxQueues ? kMaxQueues : queues) - 1;
    for (int p = 0; p < kPriorityCount; ++p)
        m[static_cast<size_t>(p)] = kStandardMap[p][column];
    return m;
}

std::string DescribeEgressQueues(const EgressQueues& q) {
    // One queue is summed up alone; its map, strict count and weights are not shown.
    if (q.queues == 1)
        return "FIFO (one queue)";
    std::string s = std::to_string(q.queues) + " queues, ";
    if (q.map == StandardPriorityMap(q.queues)) {
        s += "standard map";
    } else if (q.map == DefaultEgressQueues().map) {
        s += "identity map";
    } else {
        s += "map";
        for (size_t p = 0; p < q.map.size(); ++p)
            s += (p ? "," : " ") + std::to_string(q.map[p]);
    }
    const std::string scheduler = q.unit == WeightUnit::Frames ? "WRR " : "DWRR ";
    // All queues strict: the weights play no part, so none are listed.
    if (q.strict >= q.queues)
        return s + ", strict priority";
    if (q.strict == 0)
        return s + ", " + scheduler + ratio(q);
    const std::string top =
        q.strict == 1 ? "top queue strict" : "top " + std::to_string(q.strict) + " queues strict";
    return s + ", " + top + ", " + scheduler + ratio(q) + " below";
}

// True once any field has been set successfully, since set records text only after its checks
// pass.
bool EgressQueuesBuilder::any() const {
    for (const auto& t : text_)
        if (t)
            return true;
    return false;
}

std::optional<EgressQueuesBuilder::Error> EgressQueuesBuilder::set(Field field,
                                                                   std::string_view value) {
    auto fail = [&](std::string text) { return Error{field, std::string(value), std::move(text)}; };
    switch (field) {
    case Queues: {
        const auto n = whole(value);
        if (!n || *n < 1 || *n > kMaxQueues)
            return fail("is not a number of queues in 1..8");
        queues_ = static_cast<int>(*n);
        break;
    }
    case Map: {
        if (value == "standard" || value == "identity") {
            // "standard" clears map_ so build takes the standard map for whatever queue count it
            // ends with, even one set later; "identity" stores the identity map outright.
            mapStandard_ = value == "standard";
            map_ = mapStandard_ ? std::nullopt : std::optional(DefaultEgressQueues().map);
            break;
        }
        const auto v = list(value);
        if (!v || v->size() != kPriorityCount)
            return fail("is not eight queue numbers (priority 0..7), \"standard\" or \"identity\"");
        std::array<uint8_t, kPriorityCount> m{};
        for (size_t p = 0; p < m.size(); ++p) {
            // Only the 0..7 range is checked here; whether each queue exists is left to build,
            // which knows the final count.
            if ((*v)[p] < 0 || (*v)[p] >= kMaxQueues)
                return fail("has a queue out of range 0..7 for priority " + std::to_string(p));
            m[p] = static_cast<uint8_t>((*v)[p]);
        }
        map_ = m;
        mapStandard_ = false;
        break;
    }
    case Scheduler:
        if (value != "sp" && value != "wrr" && value != "dwrr" && value != "fifo")
            return fail("is not sp, wrr, dwrr or fifo");
        scheduler_ = std::string(value);
        break;
    case Weights: {
        const auto v = list(value);
        if (!v)
            return fail("is not a list of up to eight weights");
        for (long w : *v)
            if (w < 1 || w > static_cast<long>(kMaxWeight))
                return fail("has a weight out of range 1..65535");
        weightCount_ = static_cast<int>(v->size());
        for (size_t i = 0; i < v->size(); ++i)
            weights_[i] = static_cast<uint32_t>((*v)[i]);
        break;
    }
    case Strict: {
        const auto n = whole(value);
        if (!n || *n < 0 || *n > kMaxQueues)
            return fail("is not a number of strict queues in 0..8");
        strict_ = static_cast<int>(*n);
        break;
    }
    case kFieldCount:
        return fail("is not a setting");
    }
    // The raw text marks the field as given and is quoted in build's errors.
    text_[field] = std::string(value);
    return std::nullopt;
}

std::variant<EgressQueues, EgressQueuesBuilder::Error> EgressQueuesBuilder::build() const {
    auto fail = [&](Field f, std::string text) { return Error{f, *text_[f], std::move(text)}; };
    EgressQueues q;
    const bool fifo = scheduler_ == "fifo";
    // A FIFO profile rejects every other field except Queues set to exactly 1, and yields one
    // queue, every priority in queue 0 and strict 1, so no queue is weighted.
    if (fifo) {
        for (Field f : {Queues, Map, Weights, Strict})
            if (text_[f] && !(f == Queues && queues_ == 1))
                return fail(f, "does not apply to a FIFO switch (one queue)");
        q.queues = 1;
        q.map.fill(0);
        q.strict = 1;
        return q;
    }
    q.queues = given(Queues) ? queues_ : kMaxQueues;
    // An explicit map, identity included, wins; otherwise a given Queues or "standard" takes the
    // standard map; otherwise the identity default stays.
    if (map_)
        q.map = *map_;
    else if (given(Queues) || mapStandard_)
        q.map = StandardPriorityMap(q.queues);
    // Each priority has to land in an existing queue: Queues 4 with the identity map fails at
    // priority 4.
    for (uint8_t m : q.map)
        if (m >= q.queues)
            return fail(given(Map) ? Map : Queues, "maps a priority to queue " + std::to_string(m) +
                                                       " but there are " +
                                                       std::to_string(q.queues) + " queues");
    // Strict priority makes every queue strict, so weights and a strict count are refused rather
    // than ignored.
    if (scheduler_ == "sp") {
        for (Field f : {Weights, Strict})
            if (text_[f])
                return fail(f, "applies to a wrr or dwrr scheduler only");
        q.strict = q.queues;
        return q;
    }
    q.unit = scheduler_ == "dwrr" ? WeightUnit::Bytes : WeightUnit::Frames;
    // With no Strict given, every queue is weighted.
    q.strict = given(Strict) ? strict_ : 0;
    if (q.strict > q.queues)
        return fail(Strict,
                    "is more strict queues than the " + std::to_string(q.queues) + " queues");
    // With 4 queues and 1 strict, either 4 or 3 weights are accepted; 3 fill queues 0 to 2 and the
    // strict queue keeps weight 1 from the fill. Without Weights, every weight stays 1.
    if (given(Weights)) {
        // Every queue's weight, or the weighted queues' only; strict queues' weights are unused.
        if (weightCount_ != q.queues && weightCount_ != q.weighted())
            return fail(Weights, "is " + std::to_string(weightCount_) + " weights for " +
                                     std::to_string(q.queues) + " queues of which " +
                                     std::to_string(q.weighted()) + " are weighted");
        q.weights.fill(1);
        for (int i = 0; i < weightCount_; ++i)
            q.weights[static_cast<size_t>(i)] = weights_[static_cast<size_t>(i)];
    }
    return q;
}

} // namespace qx::proto
