#include "core/config/cfg_file.h"

#include "core/config/str_to_int.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace qx::app {

namespace {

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

// Applies one "Key=Value" line to cfg; unknown keys are skipped.
std::optional<ErrorMessage> applyPair(TestConfig& cfg, std::string_view keyText,
                                      std::string_view value, bool truncated) {
    const std::optional<Key> key = findKey(keyText);
    if (!key)
        return std::nullopt;

    if (key->field == Field::DA || key->field == Field::SA) {
        const auto mac = parseMac(value);
        if (!mac)
            return IntConversionError(value);
        (key->field == Field::DA ? cfg.DA : cfg.SA) = *mac;
        return std::nullopt;
    }

    const std::optional<int32_t> v = KeyValueInt(value, truncated);
    if (!v)
        return IntConversionError(value);
    const int i = key->index;
    switch (key->field) {
    case Field::EnableStream:
        cfg.EnableStream[i] = static_cast<uint16_t>(*v); // keeps the low 16 bits
        break;
    case Field::EnableVLAN:
        cfg.EnableVLAN[i] = static_cast<uint16_t>(*v);
        break;
    case Field::VID:
        cfg.VID[i] = *v;
        break;
    case Field::CoS:
        cfg.CoS[i] = *v;
        break;
    case Field::PktLen:
        cfg.PktLen[i] = *v;
        break;
    case Field::TxFrameGap:
        cfg.TxFrameGap[i] = *v;
        break;
    case Field::TestDirection:
        cfg.TestDirection = *v;
        break;
    case Field::TxMeditType:
        cfg.TxMeditType = *v;
        break;
    case Field::RxMeditType:
        cfg.RxMeditType = *v;
        break;
    case Field::RxUtil:
        cfg.RxUtil = *v;
        break;
    case Field::TestTime:
        cfg.TestTime = static_cast<uint32_t>(*v);
        break;
    case Field::NumOfStream:
        cfg.NumOfStream = static_cast<uint32_t>(*v);
        break;
    case Field::DA:
    case Field::SA:
        break;
    }
    return std::nullopt;
}

} // namespace

namespace {
KeyValueHandler cfgHandler(TestConfig& cfg) {
    return [&cfg](std::string_view key, std::string_view value, bool truncated) {
        return applyPair(cfg, key, value, truncated);
    };
}
} // namespace

CfgReader::CfgReader(TestConfig& cfg) : KeyValueReader(cfgHandler(cfg)) {}

CfgReadResult ReadCfgText(std::string_view text, TestConfig& cfg) {
    return {1, ReadKeyValueText(text, cfgHandler(cfg))};
}

CfgReadResult ReadCfgFile(const std::filesystem::path& fileName, TestConfig& cfg) {
    KeyValueFileResult r = ReadKeyValueFile(fileName, cfgHandler(cfg));
    // Only a file that was opened counts as read; a missing one is normal and not reported.
    const bool opened =
        r.state == KeyValueFileState::Read || r.state == KeyValueFileState::Unreadable;
    return {opened ? 1 : 0, std::move(r.error)};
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
    out.append(kKeyValueEndLine).append("\r\n");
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
