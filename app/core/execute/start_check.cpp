/*
 * Decides whether a configuration has anything to measure and words the refusal. The stream check
 * runs first, so a configuration with no enabled stream and a short test time reports only
 * NoStream. RefusedStartText capitalises the first letter of the problem and of the remedy and
 * joins them into the question text.
 */
#include "core/execute/start_check.h"

#include "core/config/cfg_form_rules.h"

#include <cctype>

namespace qx::app {

std::optional<NothingToMeasure> CheckMeasurable(const TestConfig& cfg) {
    bool anyStream = false;
    // Any nonzero Enable entry counts as an enabled stream.
    for (const auto enabled : cfg.EnableStream)
        anyStream = anyStream || enabled != 0;
    if (!anyStream)
        return NothingToMeasure{NothingToMeasure::Kind::NoStream,
                                "the configuration enables no stream",
                                "tick \"Enable\" of at least one stream in the test configuration"};
    if (cfg.TestTime < kMinTestTime)
        return NothingToMeasure{
            NothingToMeasure::Kind::ShortTestTime,
            "the test time is " + std::to_string(cfg.TestTime) +
                " s, shorter than the shortest test of " + std::to_string(kMinTestTime) + " s",
            "set \"Test Time (Second)\" to " + std::to_string(kMinTestTime) + " ~ " +
                std::to_string(kMaxTestTime) + " in the test configuration"};
    return std::nullopt;
}

std::string RefusedStartText(const NothingToMeasure& why) {
    std::string problem = why.problem;
    problem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(problem[0])));
    std::string remedy = why.remedy;
    remedy[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(remedy[0])));
    return "Nothing to measure: the test was not started.\n" + problem + ".\n" + remedy +
           ".\n\nDo you want to open the test configuration?";
}

} // namespace qx::app
