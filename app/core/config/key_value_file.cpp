/*
 * Reads Key=Value text line by line and hands each pair to a handler. KeyValueReader passes its
 * bytes through a LineSplitter, which calls onLine for each line. onLine stops the reading at the
 * end line or at the handler's first error. ReadKeyValueText feeds a whole buffer at once.
 * ReadKeyValueFile checks the path, opens it and feeds 64 KiB blocks until the reader is done or
 * the file ends, then finish() delivers a last line without a line break.
 */
#include "core/config/key_value_file.h"

#include "core/config/str_to_int.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace qx::app {
namespace {

constexpr size_t kBlock = 64 * 1024;

struct FileCloser {
    // The deleter closes the file on each return path of ReadKeyValueFile.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

ErrorMessage fileError(const char* what, const std::filesystem::path& path,
                       const std::string& why) {
    // Gives text such as: Cannot open file "a.cfg". It is not a regular file.
    return {"Error", std::string(what) + " \"" + path.string() + "\". " + why};
}

KeyValueFileResult openFailed(const std::filesystem::path& path, int err) {
    // A missing file or folder is no error: the default result is Missing with no message.
    if (err == ENOENT || err == ENOTDIR)
        return {};
    return {KeyValueFileState::Unopenable, fileError("Cannot open file", path, std::strerror(err))};
}

KeyValueFileResult notRegular(const std::filesystem::path& path) {
    return {KeyValueFileState::NotRegular,
            fileError("Cannot open file", path, "It is not a regular file.")};
}

} // namespace

bool KeyValueReader::feed(std::string_view bytes) {
    lines_.feed(bytes, [this](std::string_view line, bool cut) { return onLine(line, cut); });
    return !done_;
}

void KeyValueReader::finish() {
    // After the end line or an error, a held partial line is never delivered.
    if (!done_)
        lines_.finish([this](std::string_view line, bool cut) { return onLine(line, cut); });
    done_ = true;
}

bool KeyValueReader::onLine(std::string_view line, bool cut) {
    // A cut line never ends the reading.
    if (!cut && line == kKeyValueEndLine) {
        done_ = true;
    } else if (const size_t eq = line.find('='); eq != std::string_view::npos) {
        // The key ends at the first '=', so a value may itself contain '='; the first error sets
        // done_, so no later error replaces it.
        if (auto e = onPair_(line.substr(0, eq), line.substr(eq + 1), cut)) {
            error_ = std::move(e);
            done_ = true;
        }
    }
    return !done_;
}

std::optional<ErrorMessage> ReadKeyValueText(std::string_view text, KeyValueHandler onPair) {
    KeyValueReader reader(std::move(onPair));
    reader.feed(text);
    reader.finish();
    return reader.error();
}

std::optional<int32_t> KeyValueInt(std::string_view value, bool truncated) {
    return truncated ? std::nullopt : StrToInt(value);
}

KeyValueFileResult ReadKeyValueFile(const std::filesystem::path& path, KeyValueHandler onPair) {
    // Looked at before opening: opening a pipe would wait for a writer.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return openFailed(path, errno);
    if (!S_ISREG(st.st_mode))
        return notRegular(path);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return openFailed(path, errno); // removed or replaced in between
    // The name may have been replaced in between.
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return notRegular(path);
    KeyValueReader reader(std::move(onPair));
    std::vector<char> block(kBlock);
    while (!reader.done()) {
        const size_t n = std::fread(block.data(), 1, block.size(), file.get());
        if (n > 0)
            reader.feed(std::string_view(block.data(), n));
        // A short read means end of file or an error; an error after the reader is done is not
        // reported.
        if (n < block.size()) {
            if (std::ferror(file.get()) && !reader.done())
                return {KeyValueFileState::Unreadable,
                        fileError("Cannot read file", path, std::strerror(errno))};
            break;
        }
    }
    reader.finish();
    return {KeyValueFileState::Read, reader.error()};
}

} // namespace qx::app
