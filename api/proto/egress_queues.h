// How a switch's egress port queues and schedules frames by their 802.1p priority: the DUT
// profile the QoS verdict expects rates from and the emulator's switch forwards by. One reader
// of its settings for both, so a profile means the same to each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qx::proto {

inline constexpr int kMaxQueues = 8;
inline constexpr int kPriorityCount = 8;

// What a weight counts: frames per round (WRR) or bytes (DWRR, deficit round robin).
enum class WeightUnit : uint8_t { Frames, Bytes };

struct EgressQueues {
    int queues = kMaxQueues;
    std::array<uint8_t, kPriorityCount> map{0, 1, 2, 3, 4, 5, 6, 7}; // queue of priority p
    // The top `strict` queues go in strict order; the ones below share what is left by weight.
    int strict = kMaxQueues;
    WeightUnit unit = WeightUnit::Frames;
    std::array<uint32_t, kMaxQueues> weights{1, 1, 1, 1, 1, 1, 1, 1}; // by queue

    int weighted() const { return queues - strict; }
    bool operator==(const EgressQueues&) const = default;
};

inline constexpr uint32_t kMaxWeight = 65535;
// A DWRR weight of 1 is one full-size frame's bytes per round, so that no visit is wasted.
inline constexpr uint32_t kDwrrQuantumBytes = 1522;

// The map IEEE 802.1D recommends for `queues` traffic classes (1..8): with four queues,
// priorities 1 and 2 go to queue 0, 0 and 3 to queue 1, 4 and 5 to queue 2, 6 and 7 to queue 3.
std::array<uint8_t, kPriorityCount> StandardPriorityMap(int queues);

// Today's switch: eight strict queues, priority p in queue p.
inline EgressQueues DefaultEgressQueues() {
    return {};
}

// "4 queues, standard map, top queue strict, WRR 1:2:4 below".
std::string DescribeEgressQueues(const EgressQueues& q);

// The five settings of a profile, given as text in any order (a file's keys, a command line's
// options), checked one by one as they come and together in build().
class EgressQueuesBuilder {
public:
    enum Field { Queues, Map, Scheduler, Weights, Strict, kFieldCount };

    struct Error {
        Field field;
        std::string value;
        std::string text; // what is wrong, e.g. "is not a queue count in 1..8"
    };

    // Values: Queues 1..8; Map eight queue numbers by priority 0..7, "standard" or "identity";
    // Scheduler sp, wrr, dwrr or fifo; Weights a list of 1..65535 for every queue or for the
    // weighted ones, lowest queue first; Strict the number of strict queues at the top.
    std::optional<Error> set(Field field, std::string_view value);
    bool given(Field field) const { return text_[field].has_value(); }
    bool any() const;

    // Without Queues the profile keeps today's eight queues and identity map; with Queues and
    // without Map it takes the standard map.
    std::variant<EgressQueues, Error> build() const;

private:
    std::array<std::optional<std::string>, kFieldCount> text_;
    int queues_ = kMaxQueues;
    std::optional<std::array<uint8_t, kPriorityCount>> map_;
    bool mapStandard_ = false;
    std::string scheduler_ = "sp";
    std::array<uint32_t, kMaxQueues> weights_{};
    int weightCount_ = 0;
    int strict_ = 0;
};

} // namespace qx::proto
