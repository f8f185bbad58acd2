// Test configuration files: 57 "Key=Value" lines with CR LF, closed by "##end##".
#pragma once

#include "core/config/error_message.h"
#include "core/config/line_splitter.h"
#include "core/config/test_config.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qx::app {

// Longest line the reader keeps. A valid line is under 30 characters; longer lines are read
// to their end but only this much is kept, so no line can make the reader hold a big buffer.
// A known integer key on a longer line is a conversion error.
inline constexpr size_t kCfgMaxLineLength = 4096;

struct CfgReadResult {
    // 1: the file existed and was read (up to its end line, its end, or the error below);
    // 0: it does not exist or could not be opened, and the configuration is unchanged.
    int status = 0;
    // Set when reading stopped on a value that does not convert (or the file could not be
    // opened or read): lines before it stay applied, later ones are not read. The caller shows
    // it and abandons the operation that read the file. A missing file sets nothing.
    std::optional<ErrorMessage> error;
};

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
// across pieces.
class CfgReader {
public:
    explicit CfgReader(TestConfig& cfg) : cfg_(cfg) {}

    // Returns false once reading is over (end line or error); more input is then ignored.
    bool feed(std::string_view bytes);
    // End of input: the last line counts even without a line break.
    void finish();

    bool done() const { return done_; }
    const std::optional<ErrorMessage>& error() const { return error_; }

private:
    void applyLine(std::string_view line, bool truncated);

    TestConfig& cfg_;
    LineSplitter lines_{kCfgMaxLineLength};
    bool done_ = false;
    std::optional<ErrorMessage> error_;
};

} // namespace qx::app
