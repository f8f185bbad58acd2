// Test configuration files: 57 "Key=Value" lines with CR LF, closed by "##end##".
#pragma once

#include "core/config/error_message.h"
#include "core/config/key_value_file.h"
#include "core/config/test_config.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qx::app {

using CfgReadResult = SettingsReadResult;

// Streams the file in blocks: memory use does not grow with the file's size. Only regular
// files are read.
CfgReadResult ReadCfgFile(const std::filesystem::path& fileName, TestConfig& cfg);

// The same rules applied to bytes in memory; status is always 1.
CfgReadResult ReadCfgText(std::string_view text, TestConfig& cfg);

// Writes every stored field (not the derived ones), creating or replacing the file. The text goes
// to a temporary file in the same folder that then replaces the old one, so a failure (full
// disk, read-only folder) keeps the old file whole. Returns 1 on success, 0 on failure.
int WriteCfgFile(const std::filesystem::path& fileName, const TestConfig& cfg);

// The exact bytes WriteCfgFile writes.
std::string FormatCfgText(const TestConfig& cfg);

// The reader fed in pieces of any size. Line breaks are CR, LF or CR LF, also when split
// across pieces. A known key on a line longer than kKeyValueMaxLine is a conversion error. feed()
// returns false once reading is over (end line or error); more input is then ignored. finish(): end
// of input, the last line counts even without a line break.
class CfgReader : public KeyValueReader {
public:
    explicit CfgReader(TestConfig& cfg);
};

} // namespace qx::app
