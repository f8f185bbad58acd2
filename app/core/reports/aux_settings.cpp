/*
 * Checks and filters the log-interval edit, writes the alarm list to a file, and maps the chart
 * colour settings to and from the colour dialog's slots. SwatchCaption, SwatchName,
 * SwatchesFromColors and ColorsFromSwatches share one slot order: 0..7 selected streams, 8..15
 * unselected streams, 16 panel, 17 axis, 18 grid.
 */
#include "core/reports/aux_settings.h"

#include "core/config/str_to_int.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qx::app {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

std::optional<ErrorMessage> CheckSaveLogInterval(std::string_view text) {
    if (text.empty())
        return ErrorMessage{"Error", "Please input value interval!"};
    const std::optional<int32_t> v = StrToInt(text);
    // A text that does not convert and one outside 60..3600 get the same message: "abc" and "59"
    // both fail.
    if (!v || *v < kMinSaveLogInterval || *v > kMaxSaveLogInterval)
        return ErrorMessage{"Error", "Input value of interval is wrong!"};
    return std::nullopt;
}

bool SaveLogIntervalKeyAllowed(char32_t key) {
    // Keys are compared as code points. U'\b' is the backspace.
    return (key >= U'0' && key <= U'9') || key == U'\b' || key == U' ';
}

std::optional<ErrorMessage> SaveAlarmFile(const std::filesystem::path& path,
                                          const std::vector<std::string>& lines) {
    // Binary mode keeps the CR LF pairs as written. An existing file is truncated.
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    bool ok = f != nullptr;
    // The loop stops at the first failed fputs, leaving ok false.
    for (size_t i = 0; ok && i < lines.size(); ++i)
        ok = std::fputs(lines[i].c_str(), f.get()) >= 0 && std::fputs("\r\n", f.get()) >= 0;
    // errno is captured before fclose runs, since fclose may change it.
    const int err = errno;
    // release() hands the pointer to fclose, so the unique_ptr does not close it again. A failing
    // close counts as a failed write, because buffered data reaches the file only there.
    if (f && std::fclose(f.release()) != 0)
        ok = false;
    if (ok)
        return std::nullopt;
    return ErrorMessage{"Error", "Cannot write \"" + path.string() + "\". " + std::strerror(err)};
}

std::string_view SwatchCaption(int i) {
    // The table is built once, on the first call, and the returned views point into static strings
    // that live for the whole program. An index outside 0..18 gives an empty view.
    static const std::array<std::string, kColorSwatches> captions = [] {
        std::array<std::string, kColorSwatches> c;
        for (int n = 0; n < 8; ++n) {
            c[static_cast<size_t>(n)] = "Selected Stream " + std::to_string(n + 1) + " Curve";
            c[static_cast<size_t>(8 + n)] = "Unselected Stream " + std::to_string(n + 1) + " Curve";
        }
        c[16] = "Chart Panel Color";
        c[17] = "Axis Color";
        c[18] = "Grid Color";
        return c;
    }();
    return i >= 0 && i < kColorSwatches ? std::string_view(captions[static_cast<size_t>(i)]) : "";
}

std::string_view SwatchName(int i) {
    static const std::array<std::string, kColorSwatches> names = [] {
        std::array<std::string, kColorSwatches> c;
        for (int n = 0; n < 8; ++n) {
            c[static_cast<size_t>(n)] = "SelStream" + std::to_string(n + 1) + "Color";
            c[static_cast<size_t>(8 + n)] = "UnSelStream" + std::to_string(n + 1) + "Color";
        }
        c[16] = "PanelColor";
        c[17] = "AxisColor";
        c[18] = "GridColor";
        return c;
    }();
    return i >= 0 && i < kColorSwatches ? std::string_view(names[static_cast<size_t>(i)]) : "";
}

ColorSwatches SwatchesFromColors(const ChartColors& c) {
    ColorSwatches s;
    for (size_t n = 0; n < 8; ++n) {
        s.colors[n] = c.SelStreamColor[n];
        s.colors[8 + n] = c.UnSelStreamColor[n];
    }
    s.colors[16] = c.PanelColor;
    s.colors[17] = c.AxisColor;
    s.colors[18] = c.GridColor;
    // Entry index = width - 1; a width outside 1..7 (0 before any file) selects nothing.
    auto index = [](int32_t w) { return w >= kMinCurveWidth && w <= kMaxCurveWidth ? w - 1 : -1; };
    // For example, width 3 selects entry 2, while 0 or 9 select nothing.
    s.selWidthIndex = index(c.SelCurveWidth);
    s.unselWidthIndex = index(c.UnSelCurveWidth);
    return s;
}

ChartColors ColorsFromSwatches(const ColorSwatches& s, const ChartColors& previous) {
    ChartColors c = previous;
    for (size_t n = 0; n < 8; ++n) {
        c.SelStreamColor[n] = s.colors[n];
        c.UnSelStreamColor[n] = s.colors[8 + n];
    }
    c.PanelColor = s.colors[16];
    c.AxisColor = s.colors[17];
    c.GridColor = s.colors[18];
    // With no entry selected the width becomes 0, as index + 1 of "nothing" gives.
    c.SelCurveWidth = s.selWidthIndex + 1;
    c.UnSelCurveWidth = s.unselWidthIndex + 1;
    return c;
}

} // namespace qx::app
