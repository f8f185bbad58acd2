/*
 * Turns a DUT profile, given as a Key=Value file, a built-in name or single options, into the
 * egress queues and untagged priority a verdict is judged under. Every value goes through set(),
 * which records its origin in from_ and hands it to the EgressQueuesBuilder by field index, so
 * kDutProfileKeys and kDutProfileOptions must keep the builder's field order. The expected order
 * is read() first, then any setOption() calls, then build(), which turns a builder error into one
 * line via where(). VerdictOptionsForProfile chains read and build for a file or name alone.
 */
#include "core/verdict/dut_profile.h"

#include "core/config/key_value_file.h"

#include <charconv>
#include <fstream>
#include <set>

namespace qx::cli {

namespace {

using Builder = qx::proto::EgressQueuesBuilder;

// Strips only spaces and tabs from both ends; other whitespace such as a carriage return stays in
// the view.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// "4q-wrr": the queue count and the scheduler.
std::optional<std::pair<std::string, std::string>> splitName(std::string_view name) {
    // Needs a count digit 1..8, then "q-", then a scheduler: "4q-wrr" gives {"4", "wrr"}, while
    // "9q-sp", "4q-" and "4q-fq" give nullopt.
    if (name.size() < 4 || name[0] < '1' || name[0] > '8' || name.substr(1, 2) != "q-")
        return std::nullopt;
    const std::string_view scheduler = name.substr(3);
    if (scheduler != "sp" && scheduler != "wrr" && scheduler != "dwrr")
        return std::nullopt;
    return std::pair{std::string(name.substr(0, 1)), std::string(scheduler)};
}

} // namespace

bool IsDutProfileName(std::string_view name) {
    return name == "default" || name == "fifo" || splitName(name).has_value();
}

std::vector<std::string> DutProfileNames() {
    std::vector<std::string> names{"default", "fifo"};
    // Grouped by scheduler, each group starting at two queues.
    for (const char* scheduler : {"sp", "wrr", "dwrr"})
        for (int n = 2; n <= qx::proto::kMaxQueues; ++n)
            names.push_back(std::to_string(n) + "q-" + scheduler);
    return names;
}

std::variant<VerdictOptions, VerdictError> VerdictOptionsForProfile(const std::string& fileOrName,
                                                                    VerdictOptions base) {
    DutProfileInput in;
    // An empty string skips read(), so build() runs on an untouched builder and yields its
    // defaults.
    if (!fileOrName.empty())
        if (auto err = in.read(fileOrName))
            return *err;
    const auto built = in.build();
    if (const auto* err = std::get_if<VerdictError>(&built))
        return *err;
    const DutProfile& p = std::get<DutProfile>(built);
    base.dut = p.queues;
    // base keeps its own untaggedPriority unless the profile gave UntaggedPriority.
    if (p.untaggedPriority)
        base.untaggedPriority = *p.untaggedPriority;
    return base;
}

std::string DutProfileInput::where(size_t field, const std::string& value) const {
    // An empty origin means the value came from setOption, so the message names the option, as in
    // "--dut-map 'x'"; otherwise it reads "file: Map=x".
    if (from_[field].empty())
        return std::string(kDutProfileOptions[field]) + " '" + value + "'";
    return from_[field] + ": " + kDutProfileKeys[field] + "=" + value;
}

std::optional<VerdictError> DutProfileInput::set(size_t field, std::string_view value,
                                                 const std::string& from) {
    from_[field] = from;
    if (auto err = builder_.set(static_cast<Builder::Field>(field), value))
        return VerdictError{where(field, err->value) + ": " + err->text};
    return std::nullopt;
}

std::optional<VerdictError> DutProfileInput::setOption(size_t option, std::string_view value) {
    return set(option, value, "");
}

std::optional<VerdictError> DutProfileInput::readText(std::string_view text,
                                                      const std::string& name) {
    std::set<std::string, std::less<>> seen;
    qx::app::KeyValueReader reader([&](std::string_view rawKey, std::string_view rawValue,
                                       bool truncated) -> std::optional<qx::app::ErrorMessage> {
        const std::string_view key = trimmed(rawKey);
        const std::string_view value = trimmed(rawValue);
        auto fail = [&](const std::string& why) {
            return qx::app::ErrorMessage{"DUT profile", name + ": " + std::string(key) + "=" +
                                                            std::string(value) + ": " + why};
        };
        // Blank keys and "#" lines return before the duplicate check, so any number of comment
        // lines is allowed.
        if (key.empty() || key.front() == '#')
            return std::nullopt;
        if (truncated)
            return fail("the line is too long");
        if (!seen.insert(std::string(key)).second)
            return fail("the key is given twice");
        if (key == kUntaggedPriorityKey) {
            int p = -1;
            // The whole trimmed value must be consumed: "3" passes, while "3x", "+3" and "" fail,
            // and a number beyond int range sets ec and fails.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), p);
            if (value.empty() || ec != std::errc() || end != value.data() + value.size() || p < 0 ||
                p > 7)
                return fail("is not a priority in 0..7");
            untagged_ = p;
            return std::nullopt;
        }
        for (size_t f = 0; f < kDutProfileKeys.size(); ++f)
            if (key == kDutProfileKeys[f]) {
                // f is both the key's index and the builder field, so set passes it on unchanged;
                // its error text already names the file, key and value.
                if (auto err = set(f, value, name))
                    return qx::app::ErrorMessage{"DUT profile", err->text};
                return std::nullopt;
            }
        return fail("unknown key (known: Queues, Map, Scheduler, Weights, Strict, "
                    "UntaggedPriority)");
    });
    reader.feed(text);
    reader.finish();
    if (reader.error())
        return VerdictError{reader.error()->text};
    // Checked only after the whole text, so a bad line is reported before a missing required key.
    for (size_t f : {size_t{Builder::Queues}, size_t{Builder::Scheduler}})
        if (!seen.count(kDutProfileKeys[f]))
            return VerdictError{name + ": the key " + kDutProfileKeys[f] + " is missing"};
    return std::nullopt;
}

std::optional<VerdictError> DutProfileInput::read(const std::string& fileOrName) {
    std::error_code ec;
    // A path that is not a regular file, or that cannot be checked (ec set), is tried as a
    // built-in name.
    if (!std::filesystem::is_regular_file(fileOrName, ec)) {
        if (fileOrName == "default")
            return std::nullopt;
        if (fileOrName == "fifo")
            return set(Builder::Scheduler, "fifo", fileOrName);
        if (const auto parts = splitName(fileOrName)) {
            if (auto err = set(Builder::Queues, parts->first, fileOrName))
                return err;
            return set(Builder::Scheduler, parts->second, fileOrName);
        }
        return VerdictError{fileOrName + ": no such DUT profile file or name (names: default, "
                                         "fifo, 1q-sp .. 8q-sp, Nq-wrr, Nq-dwrr)"};
    }
    // A profile is a few lines: read whole, up to a size no hand-written profile reaches.
    constexpr size_t kMaxBytes = 64 * 1024;
    std::ifstream in(fileOrName, std::ios::binary);
    // Asking for one byte past the limit tells a file of exactly 64 KiB from a larger one: only
    // the larger one makes gcount reach kMaxBytes + 1.
    std::string text(kMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short read sets failbit at end of file, which is expected here, so only badbit counts as a
    // read error.
    if (in.bad())
        return VerdictError{fileOrName + ": cannot be read"};
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxBytes)
        return VerdictError{fileOrName + ": too large for a DUT profile"};
    return readText(text, fileOrName);
}

std::variant<DutProfile, VerdictError> DutProfileInput::build() const {
    const auto built = builder_.build();
    if (const auto* err = std::get_if<Builder::Error>(&built))
        return VerdictError{where(err->field, err->value) + ": " + err->text};
    // untagged_ is held apart from the builder and is copied into the profile as it was parsed.
    return DutProfile{std::get<qx::proto::EgressQueues>(built), untagged_};
}

} // namespace qx::cli
