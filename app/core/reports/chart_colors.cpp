#include "core/reports/chart_colors.h"

#include "core/config/line_splitter.h"
#include "core/config/str_to_int.h"

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <memory>
#include <system_error>

namespace qx::app {

namespace {

constexpr std::string_view kEndLine = "##end##";
constexpr size_t kReadBlock = 64 * 1024;
// A valid line is under 30 characters. Longer lines are read to their end but only this much
// is kept; a known key on such a line is a conversion error.
constexpr size_t kMaxLineLength = 4096;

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
    if (key.size() < kSuffix.size() + 1 || !key.ends_with(kSuffix))
        return nullptr;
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

// Feeds bytes in pieces of any size; lines end with CR, LF or CR LF, also split across pieces.
class ColorReader {
public:
    explicit ColorReader(ChartColors& colors) : colors_(colors) {}

    bool feed(std::string_view bytes) {
        lines_.feed(bytes, [this](std::string_view line, bool cut) {
            apply(line, cut);
            return !done_;
        });
        return !done_;
    }

    void finish() {
        if (!done_)
            lines_.finish([this](std::string_view line, bool cut) {
                apply(line, cut);
                return !done_;
            });
        done_ = true;
    }

    const std::optional<ErrorMessage>& error() const { return error_; }

private:
    void apply(std::string_view line, bool truncated) {
        if (!truncated && line == kEndLine) {
            done_ = true;
            return;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return;
        const std::string_view key = line.substr(0, eq);
        uint32_t* color = findColor(key, colors_);
        int32_t* width = color ? nullptr : findWidth(key, colors_);
        if (!color && !width)
            return;
        const std::string_view value = line.substr(eq + 1);
        const std::optional<int32_t> v = truncated ? std::nullopt : StrToInt(value);
        if (!v) {
            error_ = IntConversionError(value);
            done_ = true;
            return;
        }
        if (color)
            *color = static_cast<uint32_t>(*v);
        else
            *width = *v;
    }

    ChartColors& colors_;
    LineSplitter lines_{kMaxLineLength};
    bool done_ = false;
    std::optional<ErrorMessage> error_;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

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
    static ChartColors colors;
    return colors;
}

namespace {
std::map<int, std::function<void()>>& listeners() {
    static std::map<int, std::function<void()>> l;
    return l;
}
} // namespace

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

ColorReadResult ReadColorText(std::string_view text, ChartColors& colors) {
    ColorReader reader(colors);
    reader.feed(text);
    reader.finish();
    return {1, reader.error()};
}

ColorReadResult ReadColorFile(const std::filesystem::path& fileName, ChartColors& colors) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    File f(std::fopen(fileName.c_str(), "rb"));
    if (!f)
        return {};
    ColorReader reader(colors);
    std::unique_ptr<char[]> block(new char[kReadBlock]);
    for (;;) {
        const size_t n = std::fread(block.get(), 1, kReadBlock, f.get());
        if (n == 0 || !reader.feed(std::string_view(block.get(), n)))
            break;
    }
    reader.finish();
    return {1, reader.error()};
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
    out += "##end##\r\n";
    return out;
}

int WriteColorFile(const std::filesystem::path& fileName, const ChartColors& colors) {
    const std::string text = FormatColorText(colors);
    File f(std::fopen(fileName.c_str(), "wb"));
    if (!f)
        return 0;
    const bool whole = std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
    return whole && std::fclose(f.release()) == 0 ? 1 : 0;
}

bool EnsureColorFile(const std::filesystem::path& startDir) {
    const std::filesystem::path file = ColorFilePath(startDir);
    std::error_code ec;
    if (std::filesystem::exists(file, ec))
        return true;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written to a temporary name and renamed, so a second program starting at the same time
    // or a full disk never leaves a half file that would then be read.
    std::filesystem::path tmp = file;
    tmp += ".new";
    if (WriteColorFile(tmp, DefaultChartColors()) != 1) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec)
        std::filesystem::remove(tmp, ec);
    return std::filesystem::exists(file, ec);
}

ColorReadResult LoadChartColors(const std::filesystem::path& startDir) {
    EnsureColorFile(startDir);
    return ReadColorFile(ColorFilePath(startDir), chartColors());
}

int PenWidth(int32_t width) {
    return width < 0 ? 0 : (width > kMaxCurveWidth ? kMaxCurveWidth : width);
}

} // namespace qx::app
