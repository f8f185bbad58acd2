// Files of "Key=Value" lines closed by "##end##" (the test configuration, the chart colours, the
// GUI settings): the line rules and the file reading every such reader shares. A reader brings
// only what its keys mean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/error_message.h"
#include "core/config/line_splitter.h"

namespace qx::app {

// Longest line kept. A valid line is under 30 characters; longer lines are read to their end but
// cut, and reported as cut, so no line can make a reader hold a big buffer.
inline constexpr size_t kKeyValueMaxLine = 4096;
// The line that ends a file; writers close the file with it, and CR LF.
inline constexpr std::string_view kKeyValueEndLine = "##end##";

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

    // False once reading is over (end line or error); more input is then ignored.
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

// Reads bytes in memory with a reader; returns the handler's error, if it stopped the reading.
std::optional<ErrorMessage> ReadKeyValueText(std::string_view text, KeyValueHandler onPair);

// A value as a 32-bit integer by StrToInt's rules. The value of a cut line never converts: it is
// longer than any integer, and its conversion error quotes only its start.
std::optional<int32_t> KeyValueInt(std::string_view value, bool truncated);

// How far reading a file got. Each kind of file says for itself which of these it reports.
enum class KeyValueFileState {
    Missing,    // no such file (or a folder on its path is missing)
    Unopenable, // it exists but cannot be opened
    NotRegular, // a folder, device or pipe: such a file may never end (/dev/zero)
    Unreadable, // opened, but reading failed before the reading was over
    Read,       // read up to its end line, its end or the handler's error
};

struct KeyValueFileResult {
    KeyValueFileState state = KeyValueFileState::Missing;
    // Missing: none. Unopenable, NotRegular: "Cannot open file ...". Unreadable: "Cannot read
    // file ...". Read: the handler's error, if it stopped the reading.
    std::optional<ErrorMessage> error;
};

// What a settings file's reader (configuration, colours) tells its caller.
struct SettingsReadResult {
    // 1: the file existed and was read (up to its end line, its end, or the error below);
    // 0: it is missing or could not be opened, and the settings are unchanged.
    int status = 0;
    // A value that does not convert (or a file that could not be opened or read): reading
    // stopped there, earlier lines stay applied. The caller shows it and abandons what it read
    // the file for. A missing file sets nothing.
    std::optional<ErrorMessage> error;
};

// Streams the file through a reader: memory stays small whatever the file's size.
KeyValueFileResult ReadKeyValueFile(const std::filesystem::path& path, KeyValueHandler onPair);

} // namespace qx::app
