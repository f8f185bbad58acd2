/*
 * Reads a settings file of key=value lines in 64 KiB blocks and passes each pair to a caller's
 * handler. ReadKeyValueFile opens the file and checks that it is a regular file, then feeds blocks
 * to KeyValueReader. The reader joins lines across block edges and cuts each line at
 * kKeyValueMaxLine. It stops at a "##end##" line, at an error from the handler, or at end of file.
 * A missing file yields the default result; every other outcome sets the result's first member to
 * true.
 */
#include "shell/key_value_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace qx::app {
namespace {

constexpr std::string_view kEndLine = "##end##";
constexpr size_t kBlock = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

ErrorMessage openError(const std::filesystem::path& path, const std::string& why) {
    return {"Error", "Cannot open file \"" + path.string() + "\". " + why};
}

} // namespace

bool KeyValueReader::feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size() && !done_) {
        // A CR at the end of the previous block may be the first half of a CRLF, so its LF is
        // skipped here. For example, "a\r" then "\nb" give the lines "a" and "b".
        if (pendingCr_) {
            pendingCr_ = false;
            if (bytes[i] == '\n') {
                ++i;
                continue;
            }
        }
        const size_t brk = bytes.find_first_of("\r\n", i);
        if (brk == std::string_view::npos) {
            append(bytes.substr(i));
            break;
        }
        append(bytes.substr(i, brk - i));
        endLine();
        pendingCr_ = bytes[brk] == '\r';
        i = brk + 1;
    }
    return !done_;
}

void KeyValueReader::finish() {
    // A last line with no line break after it is still processed.
    if (!done_ && (!line_.empty() || truncated_))
        endLine();
    done_ = true;
}

void KeyValueReader::append(std::string_view bytes) {
    const size_t room = kKeyValueMaxLine - line_.size();
    // Bytes past the cap are dropped, but the line still ends at its own break. The flag tells the
    // handler that the value was cut.
    if (bytes.size() > room) {
        truncated_ = true;
        bytes = bytes.substr(0, room);
    }
    line_.append(bytes);
}

void KeyValueReader::endLine() {
    const std::string_view line = line_;
    // A truncated line never counts as the end marker. Lines without '=' are skipped, and the key
    // is everything before the first '='.
    if (!truncated_ && line == kEndLine) {
        done_ = true;
    } else if (const size_t eq = line.find('='); eq != std::string_view::npos) {
        if (auto e = onPair_(line.substr(0, eq), line.substr(eq + 1), truncated_)) {
            error_ = std::move(e);
            done_ = true;
        }
    }
    line_.clear();
    truncated_ = false;
}

KeyValueFileResult ReadKeyValueFile(const std::filesystem::path& path, KeyValueHandler onPair) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        const int err = errno;
        // A missing file or a missing directory in the path is not an error; the default result
        // stands for "no file".
        if (err == ENOENT || err == ENOTDIR)
            return {};
        return {true, openError(path, std::strerror(err))};
    }
    // A device or pipe may never end (/dev/zero): settings are plain files.
    struct stat st {};
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return {true, openError(path, "It is not a regular file.")};
    KeyValueReader reader(std::move(onPair));
    std::vector<char> block(kBlock);
    while (!reader.done()) {
        const size_t n = std::fread(block.data(), 1, block.size(), file.get());
        if (n > 0)
            reader.feed(std::string_view(block.data(), n));
        // A short read means end of file or a read error, and ferror tells them apart.
        if (n < block.size()) {
            if (std::ferror(file.get()))
                return {true, ErrorMessage{"Error", "Cannot read file \"" + path.string() + "\". " +
                                                        std::strerror(errno)}};
            break;
        }
    }
    reader.finish();
    return {true, reader.error()};
}

} // namespace qx::app
