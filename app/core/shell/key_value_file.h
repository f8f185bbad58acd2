// Settings files of "Key=Value" lines closed by "##end##": the line rules every reader shares.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/error_message.h"
#include "core/config/line_splitter.h"

namespace qx::app {

// Longest line kept; longer lines are read to their end but cut, and reported as cut.
inline constexpr size_t kKeyValueMaxLine = 4096;

// Called per "Key=Value" line: the key is the text before the first "=", the value the text
// after it, nothing trimmed. truncated: the line was longer than kKeyValueMaxLine. Returning an
// error stops the reading there.
using KeyValueHandler = std::function<std::optional<ErrorMessage>(
    std::string_view key, std::string_view value, bool truncated)>;

// Fed in pieces of any size. Lines end with CR, LF or CR LF (also split across pieces); the
// line "##end##" ends the reading; lines without "=" are skipped.
class KeyValueReader {
public:
    explicit KeyValueReader(KeyValueHandler onPair) : onPair_(std::move(onPair)) {}

    // False once reading is over (end line or error).
    bool feed(std::string_view bytes);
    // End of input: the last line counts without a line break.
    void finish();

    bool done() const { return done_; }
    const std::optional<ErrorMessage>& error() const { return error_; }

private:
    bool onLine(std::string_view line, bool cut);

    KeyValueHandler onPair_;
    LineSplitter lines_{kKeyValueMaxLine};
    bool done_ = false;
    std::optional<ErrorMessage> error_;
};

struct KeyValueFileResult {
    bool found = false;                // the file exists (and is a regular file)
    std::optional<ErrorMessage> error; // stopped on a value, or could not be read
};

// Streams the file through a reader: memory stays small whatever the file's size. A missing
// file gives found = false and no error.
KeyValueFileResult ReadKeyValueFile(const std::filesystem::path& path, KeyValueHandler onPair);

} // namespace qx::app
