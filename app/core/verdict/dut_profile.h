// The DUT profile a verdict is judged under: the switch's egress queues, priority map and
// scheduler, and the priority it gives untagged frames. Read from a small "Key=Value" file, a
// built-in name, or options; the options override what the file says.
#pragma once

#include "api/proto/egress_queues.h"
#include "core/verdict/qos_verdict.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qx::cli {

struct DutProfile {
    qx::proto::EgressQueues queues;
    std::optional<int> untaggedPriority; // given by the profile
};

// The keys of a profile file, in EgressQueuesBuilder's field order, and the runner's options.
inline constexpr std::array<const char*, 5> kDutProfileKeys{"Queues", "Map", "Scheduler", "Weights",
                                                            "Strict"};
inline constexpr std::array<const char*, 5> kDutProfileOptions{
    "--dut-queues", "--dut-map", "--dut-scheduler", "--dut-weights", "--dut-strict"};
inline constexpr const char* kUntaggedPriorityKey = "UntaggedPriority";

// Built-in names for the common switches: "default" (eight strict queues, priority p in queue
// p), "fifo", and "<N>q-sp", "<N>q-wrr", "<N>q-dwrr" (N = 1..8 queues, standard map, equal
// weights).
bool IsDutProfileName(std::string_view name);
// Those names in the order a list offers them: default, fifo, then 2..8 queues strict, WRR and
// DWRR.
std::vector<std::string> DutProfileNames();

// Collects a profile from a file or name and options; every error is one line naming the
// file, key and value (or the option and value). Nothing is built from a profile that failed.
class DutProfileInput {
public:
    // A file (when it exists) or a built-in name. A file must give Queues and Scheduler; other
    // keys are optional, unknown or repeated keys are errors; "#" starts a comment line.
    std::optional<VerdictError> read(const std::string& fileOrName);
    // The text of a profile file named `name` in messages.
    std::optional<VerdictError> readText(std::string_view text, const std::string& name);
    // One of the five options (index into kDutProfileOptions).
    std::optional<VerdictError> setOption(size_t option, std::string_view value);

    bool any() const { return builder_.any() || untagged_.has_value(); }
    std::variant<DutProfile, VerdictError> build() const;

private:
    std::optional<VerdictError> set(size_t field, std::string_view value, const std::string& from);
    std::string where(size_t field, const std::string& value) const;

    qx::proto::EgressQueuesBuilder builder_;
    std::array<std::string, 5> from_; // per field: the file it came from, empty for an option
    std::optional<int> untagged_;
};

// `base` judged under the profile of a file or built-in name ("" is the default profile): its
// queues, and its untagged priority when it gives one. The error is the reader's one line.
std::variant<VerdictOptions, VerdictError> VerdictOptionsForProfile(const std::string& fileOrName,
                                                                    VerdictOptions base = {});

} // namespace qx::cli
