/*
 * Holds the program-wide chart colours and a list of listeners that are called after a change, and
 * reads and writes the colour file. Reading goes through the key-value reader with a handler that
 * maps each key to a field, trying the colour keys before the width keys. Writing formats one line
 * per field plus the end marker. LoadChartColors first writes the default file when none exists
 * and then reads the file into chartColors(), so on a first start the defaults arrive through the
 * file just written.
 */
#include "core/reports/chart_colors.h"

#include "core/config/key_value_file.h"
#include "core/config/str_to_int.h"

#include <cstdio>
#include <map>
#include <memory>
#include <system_error>

namespace qx::app {

namespace {

int32_t* findWidth(std::string_view key, ChartColors& c) {
    if (key == "SelCurveWidth")
        return &c.SelCurveWidth;
    if (key == "UnSelCurveWidth")
        return &c.UnSelCurveWidth;
    return nullptr;
}

uint32_t* findColor(std::string_view key, ChartColors& c) {
    if (key == "PanelColor")
        return &c.PanelColor;
    if (key == "AxisColor")
        return &c.AxisColor;
    if (key == "GridColor")
        return &c.GridColor;
    // "SelStream%dColor" / "UnSelStream%dColor" with n = 1..8.
    constexpr std::string_view kSuffix = "Color";
    // At least one character must precede "Color", so "Color" alone is rejected.
    if (key.size() < kSuffix.size() + 1 || !key.ends_with(kSuffix))
        return nullptr;
    // For "UnSelStream3Color": head is "UnSelStream3", n is '3', prefix is "UnSelStream" and i is
    // 2. "SelStream10Color" fails because its last digit is '0'.
    const std::string_view head = key.substr(0, key.size() - kSuffix.size());
    const char n = head.back();
    if (n < '1' || n > '8')
        return nullptr;
    const std::string_view prefix = head.substr(0, head.size() - 1);
    const size_t i = static_cast<size_t>(n - '1');
    if (prefix == "SelStream")
        return &c.SelStreamColor[i];
    if (prefix == "UnSelStream")
        return &c.UnSelStreamColor[i];
    return nullptr;
}

// Applies one "Key=Value" line; unknown keys are skipped. A known key on a cut line is a
// conversion error.
KeyValueHandler colorHandler(ChartColors& colors) {
    // The handler holds a reference to `colors`, so it must be used only while that object lives,
    // as in the read calls here.
    return [&colors](std::string_view key, std::string_view value,
                     bool truncated) -> std::optional<ErrorMessage> {
        uint32_t* color = findColor(key, colors);
        int32_t* width = color ? nullptr : findWidth(key, colors);
        if (!color && !width)
            return std::nullopt;
        const std::optional<int32_t> v = KeyValueInt(value, truncated);
        if (!v)
            return IntConversionError(value);
        if (color)
            *color = static_cast<uint32_t>(*v);
        else
            *width = *v;
        return std::nullopt;
    };
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Nine bytes hold the at most eight hex digits of a uint32_t plus the terminator.
std::string hex8(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

} // namespace

ChartColors DefaultChartColors() {
    ChartColors c;
    c.SelStreamColor = {0x000000FF, 0x000080FF, 0x0000FFFF, 0x0000FF00,
                        0x00FFFF00, 0x00FF00FF, 0x00FFFFFF, 0x00FF0000};
    c.UnSelStreamColor = {0x000000BB, 0x000060BF, 0x0000BDBD, 0x0057AE00,
                          0x009B9B00, 0x009B009B, 0x00797979, 0x00820000};
    c.PanelColor = 0x00000000;
    c.AxisColor = 0x00808080;
    c.GridColor = 0x00555555;
    c.SelCurveWidth = 2;
    c.UnSelCurveWidth = 1;
    return c;
}

ChartColors& chartColors() {
    // All fields stay zero until a file or the dialog sets them.
    static ChartColors colors;
    return colors;
}

namespace {
std::map<int, std::function<void()>>& listeners() {
    static std::map<int, std::function<void()>> l;
    return l;
}
} // namespace

// Tokens start at 1 and increase with each subscription, so an old token never removes a newer
// listener.
int SubscribeChartColors(std::function<void()> apply) {
    static int next = 0;
    listeners().emplace(++next, std::move(apply));
    return next;
}

void UnsubscribeChartColors(int token) {
    listeners().erase(token);
}

void NotifyChartColorsChanged() {
    // A copy, so a listener may unsubscribe (a window closing) while the others run.
    const auto copy = listeners();
    for (const auto& [token, apply] : copy)
        if (listeners().count(token))
            apply();
}

std::filesystem::path ColorFilePath(const std::filesystem::path& startDir) {
    return startDir / "cfg" / "colorcfg.col";
}

// The status is 1 whatever the text holds. Errors come only from a handler's conversion.
ColorReadResult ReadColorText(std::string_view text, ChartColors& colors) {
    return {1, ReadKeyValueText(text, colorHandler(colors))};
}

// A missing, unopenable or non-regular file falls through to a default ColorReadResult with no
// error to show.
ColorReadResult ReadColorFile(const std::filesystem::path& fileName, ChartColors& colors) {
    const KeyValueFileResult r = ReadKeyValueFile(fileName, colorHandler(colors));
    // A colour file that cannot be opened or read is passed over in silence: the charts keep
    // their colours.
    switch (r.state) {
    case KeyValueFileState::Read:
        return {1, r.error};
    case KeyValueFileState::Unreadable:
        return {1, std::nullopt};
    case KeyValueFileState::Missing:
    case KeyValueFileState::Unopenable:
    case KeyValueFileState::NotRegular:
        break;
    }
    return {};
}

std::string FormatColorText(const ChartColors& c) {
    std::string out;
    for (int n = 0; n < kChartStreams; ++n) {
        const std::string num = std::to_string(n + 1);
        out += "SelStream" + num + "Color=0x" + hex8(c.SelStreamColor[n]) + "\r\n";
        out += "UnSelStream" + num + "Color=0x" + hex8(c.UnSelStreamColor[n]) + "\r\n";
    }
    out += "PanelColor=0x" + hex8(c.PanelColor) + "\r\n";
    out += "AxisColor=0x" + hex8(c.AxisColor) + "\r\n";
    out += "GridColor=0x" + hex8(c.GridColor) + "\r\n";
    out += "SelCurveWidth=" + std::to_string(c.SelCurveWidth) + "\r\n";
    out += "UnSelCurveWidth=" + std::to_string(c.UnSelCurveWidth) + "\r\n";
    // The end marker closes the file, and readers stop at it.
    out.append(kKeyValueEndLine).append("\r\n");
    return out;
}

int WriteColorFile(const std::filesystem::path& fileName, const ChartColors& colors) {
    const std::string text = FormatColorText(colors);
    File f(std::fopen(fileName.c_str(), "wb"));
    if (!f)
        return 0;
    // Every byte must be written and the close must succeed. On a short write the unique_ptr still
    // closes the file.
    const bool whole = std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
    return whole && std::fclose(f.release()) == 0 ? 1 : 0;
}

bool EnsureColorFile(const std::filesystem::path& startDir) {
    const std::filesystem::path file = ColorFilePath(startDir);
    std::error_code ec;
    // An error while checking counts as no file, and the default is then written.
    if (std::filesystem::exists(file, ec))
        return true;
    // A folder that cannot be created is not reported here; the fopen that follows fails and the
    // function returns false.
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written to a temporary name and renamed, so a second program starting at the same time
    // or a full disk never leaves a half file that would then be read.
    std::filesystem::path tmp = file;
    tmp += ".new";
    if (WriteColorFile(tmp, DefaultChartColors()) != 1) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    // rename replaces a file that another program created in the meantime, and the content is the
    // same default. On failure the temporary file is removed.
    std::filesystem::rename(tmp, file, ec);
    if (ec)
        std::filesystem::remove(tmp, ec);
    // The result comes from existence alone, so a file written by another program also counts.
    return std::filesystem::exists(file, ec);
}

ColorReadResult LoadChartColors(const std::filesystem::path& startDir) {
    // EnsureColorFile's result is not checked: a file still missing reads as Missing and leaves
    // the colours unchanged.
    EnsureColorFile(startDir);
    return ReadColorFile(ColorFilePath(startDir), chartColors());
}

// For example, -3 gives 0, 9 gives 7 and 4 stays 4.
int PenWidth(int32_t width) {
    return width < 0 ? 0 : (width > kMaxCurveWidth ? kMaxCurveWidth : width);
}

} // namespace qx::app
