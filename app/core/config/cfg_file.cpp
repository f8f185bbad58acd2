#include "core/config/cfg_file.h"

#include "core/config/str_to_int.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace qx::app {

namespace {

constexpr std::string_view kEndLine = "##end##";
constexpr size_t kReadBlock = 64 * 1024;

enum class Field {
    EnableStream,
    EnableVLAN,
    VID,
    CoS,
    PktLen,
    TxFrameGap,
    DA,
    SA,
    TestDirection,
    TxMeditType,
    RxMeditType,
    RxUtil,
    TestTime,
    NumOfStream,
};

struct Key {
    Field field;
    int index; // stream index for per-stream keys
};

struct Name {
    std::string_view text;
    Field field;
};

constexpr Name kStreamKeys[] = {
    {"EnableStream", Field::EnableStream},
    {"EnableVLAN", Field::EnableVLAN},
    {"VID", Field::VID},
    {"CoS", Field::CoS},
    {"PktLen", Field::PktLen},
    {"TxFrameGap", Field::TxFrameGap},
};

constexpr Name kSingleKeys[] = {
    {"DA", Field::DA},
    {"SA", Field::SA},
    {"TestDirection", Field::TestDirection},
    {"TxMeditType", Field::TxMeditType},
    {"RxMeditType", Field::RxMeditType},
    {"RxUtil", Field::RxUtil},
    {"TestTime", Field::TestTime},
    {"NumOfStream", Field::NumOfStream},
};

// Exact, case-sensitive match: "VID1" is known, "vid1", "VID1 " and "VID01" are not.
std::optional<Key> findKey(std::string_view key) {
    for (const Name& n : kSingleKeys)
        if (key == n.text)
            return Key{n.field, 0};
    if (key.size() < 2)
        return std::nullopt;
    const char last = key.back();
    if (last < '1' || last > '8')
        return std::nullopt;
    const std::string_view prefix = key.substr(0, key.size() - 1);
    for (const Name& n : kStreamKeys)
        if (prefix == n.text)
            return Key{n.field, last - '1'};
    return std::nullopt;
}

// Twelve hexadecimal digits, octet 0 first, each pair converted as "0x" plus the pair;
// characters after the twelfth are ignored.
std::optional<std::array<uint8_t, kMacLength>> parseMac(std::string_view value) {
    if (value.size() < 2 * kMacLength)
        return std::nullopt;
    std::array<uint8_t, kMacLength> mac{};
    for (int i = 0; i < kMacLength; ++i) {
        const std::string pair(value.substr(2 * i, 2));
        // A sign or blank after "0x" does not convert, so this accepts exactly two hex digits.
        const std::optional<int32_t> octet = StrToInt("0x" + pair);
        if (!octet)
            return std::nullopt;
        mac[i] = static_cast<uint8_t>(*octet);
    }
    return mac;
}

std::string fileError(const char* what, const std::filesystem::path& fileName, int err) {
    return std::string(what) + " \"" + fileName.string() + "\". " + std::strerror(err);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool CfgReader::feed(std::string_view bytes) {
    lines_.feed(bytes, [this](std::string_view line, bool cut) {
        applyLine(line, cut);
        return !done_;
    });
    return !done_;
}

void CfgReader::finish() {
    if (!done_)
        lines_.finish([this](std::string_view line, bool cut) {
            applyLine(line, cut);
            return !done_;
        });
    done_ = true;
}

void CfgReader::applyLine(std::string_view line, bool truncated) {
    if (!truncated && line == kEndLine) {
        done_ = true;
        return;
    }
    // Split at the first "=", trimming nothing; a line without "=" has an empty key.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    const std::optional<Key> key = findKey(line.substr(0, eq));
    if (!key)
        return;
    const std::string_view value = line.substr(eq + 1);

    if (key->field == Field::DA || key->field == Field::SA) {
        const auto mac = parseMac(value);
        if (!mac) {
            error_ = IntConversionError(value);
            done_ = true;
            return;
        }
        (key->field == Field::DA ? cfg_.DA : cfg_.SA) = *mac;
        return;
    }

    // A cut line's value is longer than any integer needs; the message quotes only its start.
    const std::optional<int32_t> v = truncated ? std::nullopt : StrToInt(value);
    if (!v) {
        error_ = IntConversionError(value);
        done_ = true;
        return;
    }
    const int i = key->index;
    switch (key->field) {
    case Field::EnableStream:
        cfg_.EnableStream[i] = static_cast<uint16_t>(*v); // keeps the low 16 bits
        break;
    case Field::EnableVLAN:
        cfg_.EnableVLAN[i] = static_cast<uint16_t>(*v);
        break;
    case Field::VID:
        cfg_.VID[i] = *v;
        break;
    case Field::CoS:
        cfg_.CoS[i] = *v;
        break;
    case Field::PktLen:
        cfg_.PktLen[i] = *v;
        break;
    case Field::TxFrameGap:
        cfg_.TxFrameGap[i] = *v;
        break;
    case Field::TestDirection:
        cfg_.TestDirection = *v;
        break;
    case Field::TxMeditType:
        cfg_.TxMeditType = *v;
        break;
    case Field::RxMeditType:
        cfg_.RxMeditType = *v;
        break;
    case Field::RxUtil:
        cfg_.RxUtil = *v;
        break;
    case Field::TestTime:
        cfg_.TestTime = static_cast<uint32_t>(*v);
        break;
    case Field::NumOfStream:
        cfg_.NumOfStream = static_cast<uint32_t>(*v);
        break;
    case Field::DA:
    case Field::SA:
        break;
    }
}

CfgReadResult ReadCfgText(std::string_view text, TestConfig& cfg) {
    CfgReader reader(cfg);
    reader.feed(text);
    reader.finish();
    return {1, reader.error()};
}

CfgReadResult ReadCfgFile(const std::filesystem::path& fileName, TestConfig& cfg) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
    if (!file) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return {}; // a missing file is normal and not reported
        return {0, ErrorMessage{"Error", fileError("Cannot open file", fileName, err)}};
    }
    // Devices and pipes may never end (/dev/zero); a configuration is always a plain file.
    struct stat st {};
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return {0, ErrorMessage{"Error", "Cannot open file \"" + fileName.string() +
                                             "\". It is not a regular file."}};

    CfgReader reader(cfg);
    std::vector<char> block(kReadBlock);
    while (!reader.done()) {
        const size_t n = std::fread(block.data(), 1, block.size(), file.get());
        if (n > 0)
            reader.feed(std::string_view(block.data(), n));
        if (n < block.size()) {
            if (std::ferror(file.get()) && !reader.done())
                return {1, ErrorMessage{"Error", fileError("Cannot read file", fileName, errno)}};
            break;
        }
    }
    reader.finish();
    return {1, reader.error()};
}

std::string FormatCfgText(const TestConfig& cfg) {
    std::string out;
    out.reserve(1024);
    auto line = [&out](std::string_view key, std::string_view value) {
        out.append(key).append("=").append(value).append("\r\n");
    };
    auto num = [](long long v) { return std::to_string(v); };
    for (int i = 0; i < kStreamCount; ++i) {
        const std::string n = std::to_string(i + 1);
        line("EnableStream" + n, num(cfg.EnableStream[i]));
        line("EnableVLAN" + n, num(cfg.EnableVLAN[i]));
        line("VID" + n, num(cfg.VID[i]));
        line("CoS" + n, num(cfg.CoS[i]));
        line("PktLen" + n, num(cfg.PktLen[i]));
        line("TxFrameGap" + n, num(cfg.TxFrameGap[i]));
    }
    auto mac = [](const std::array<uint8_t, kMacLength>& octets) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string s;
        for (uint8_t o : octets) {
            s += kHex[o >> 4];
            s += kHex[o & 0xF];
        }
        return s;
    };
    line("DA", mac(cfg.DA));
    line("SA", mac(cfg.SA));
    line("TestDirection", num(cfg.TestDirection));
    line("TxMeditType", num(cfg.TxMeditType));
    line("RxMeditType", num(cfg.RxMeditType));
    line("RxUtil", num(cfg.RxUtil));
    // Unsigned fields go out as signed 32-bit decimals, as the reader takes them back.
    line("TestTime", num(static_cast<int32_t>(cfg.TestTime)));
    line("NumOfStream", num(static_cast<int32_t>(cfg.NumOfStream)));
    out.append(kEndLine).append("\r\n");
    return out;
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Devices and other special files (/dev/null, a pipe) are written in place.
int writeInPlace(const std::filesystem::path& fileName, std::string_view text) {
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed ? 1 : 0;
}

} // namespace

int WriteCfgFile(const std::filesystem::path& fileName, const TestConfig& cfg) {
    const std::string text = FormatCfgText(cfg);

    // A link is followed, so the file it names is replaced and the link stays.
    std::filesystem::path target = fileName;
    std::error_code ec;
    if (std::filesystem::is_symlink(fileName, ec)) {
        target = std::filesystem::weakly_canonical(fileName, ec);
        if (ec)
            return 0;
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return S_ISDIR(old.st_mode) ? 0 : writeInPlace(target, text);

    // The new contents go to a file beside the old one, which is replaced only once they are
    // complete and on disk: a full disk or a read-only folder leaves the old file as it was.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = target;
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    if (exists) {
        // The replacement keeps the old file's permissions and, where allowed, its owner.
        [[maybe_unused]] const int kept = ::fchmod(fd, old.st_mode & 07777);
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    }
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    const int dir = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 1;
}

} // namespace qx::app
