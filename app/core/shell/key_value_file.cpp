/*
 * Turns a byte stream into key=value callbacks. KeyValueReader pushes bytes through a
 * LineSplitter, and its onLine stops at the end line or at the first handler error.
 * ReadKeyValueFile feeds it the file in 64 KiB blocks until the reader is done or the file ends.
 * done_ is the shared stop flag: once it is set, finish no longer flushes the last partial line.
 */
#include "core/shell/key_value_file.h"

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
    lines_.feed(bytes, [this](std::string_view line, bool cut) { return onLine(line, cut); });
    return !done_;
}

void KeyValueReader::finish() {
    if (!done_)
        lines_.finish([this](std::string_view line, bool cut) { return onLine(line, cut); });
    done_ = true;
}

bool KeyValueReader::onLine(std::string_view line, bool cut) {
    if (!cut && line == kEndLine) {
        done_ = true;
    } else if (const size_t eq = line.find('='); eq != std::string_view::npos) {
        // The first "=" splits the line, so "A=b=c" gives key "A" and value "b=c".
        if (auto e = onPair_(line.substr(0, eq), line.substr(eq + 1), cut)) {
            error_ = std::move(e);
            done_ = true;
        }
    }
    return !done_;
}

KeyValueFileResult ReadKeyValueFile(const std::filesystem::path& path, KeyValueHandler onPair) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        const int err = errno;
        // A missing file, or a path through something that is not a folder, counts as absent so
        // callers can fall back to a default file.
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
        // A short read is either end of file or an error; ferror tells them apart.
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
