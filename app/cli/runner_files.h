// Files the runner reads and writes: the test configuration, the JSON summaries and CSV results.
#pragma once

#include "core/config/test_config.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <variant>

namespace qx::cli {

// Reads a test configuration file as the program does, then derives StreamPktRate. A missing
// or unreadable file, or a value that does not convert, is an error (the program would keep
// the previous block; the runner has none to keep).
std::variant<qx::app::TestConfig, std::string> LoadTestConfig(const std::string& path);

// Writes `bytes` to `path` ("-": standard output) whole or not at all. Returns the reason on
// failure; `what` names the text in it for standard output ("the JSON summary").
std::optional<std::string> WriteWholeFile(const std::string& path, const QByteArray& bytes,
                                          const char* what);
inline std::optional<std::string> WriteJsonSummary(const std::string& path,
                                                   const QByteArray& json) {
    return WriteWholeFile(path, json, "the JSON summary");
}

} // namespace qx::cli
