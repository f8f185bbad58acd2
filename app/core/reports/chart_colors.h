// Chart colour settings shared by the test panel and the saved report viewers, and their
// "Key=Value" file "cfg/colorcfg.col" under the start-up folder.
#pragma once

#include "core/config/error_message.h"
#include "core/config/key_value_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qx::app {

inline constexpr int kChartStreams = 8;
inline constexpr int kMinCurveWidth = 1;
inline constexpr int kMaxCurveWidth = 7;

// Colours are 0x00BBGGRR: red in the lowest byte. All zero at start.
struct ChartColors {
    std::array<uint32_t, kChartStreams> SelStreamColor{};   // selected curve, and latency bar
    std::array<uint32_t, kChartStreams> UnSelStreamColor{}; // curve while another is selected
    uint32_t PanelColor = 0;                                // chart and legend background
    uint32_t AxisColor = 0;                                 // axis lines and legend text
    uint32_t GridColor = 0;
    int32_t SelCurveWidth = 0;   // 1..7 once set; a file may bring anything
    int32_t UnSelCurveWidth = 0; // 1..7 once set

    bool operator==(const ChartColors&) const = default;
};

// The colours of the dialog's "Default" button and of the colour file shipped on first start.
ChartColors DefaultChartColors();

// The program-wide settings (GUI thread only): what the charts draw with.
ChartColors& chartColors();

// Windows that draw with chartColors() subscribe here; the chart colour dialog notifies after
// "Apply" so the test panel and every open viewer take the new colours at once (GUI thread).
int SubscribeChartColors(std::function<void()> apply);
void UnsubscribeChartColors(int token);
void NotifyChartColorsChanged();

// "cfg/colorcfg.col" under startDir.
std::filesystem::path ColorFilePath(const std::filesystem::path& startDir);

// The error of a value that does not convert: caption "Error", "'X' is not a valid integer
// value".
using ColorReadResult = SettingsReadResult;

// Lines up to "##end##" or the end of the file; split at the first "="; the 21 keys compared
// exactly; the value converted by StrToInt; unknown keys ignored; the last repeated key wins.
// The file is streamed, so a huge or binary file costs time in proportion, never memory.
ColorReadResult ReadColorFile(const std::filesystem::path& fileName, ChartColors& colors);
// The same rules on bytes in memory; status is 1.
ColorReadResult ReadColorText(std::string_view text, ChartColors& colors);

// The 22 lines with CR LF. Returns 1 when the file was written whole, else 0 (nothing shown).
int WriteColorFile(const std::filesystem::path& fileName, const ChartColors& colors);
std::string FormatColorText(const ChartColors& colors);

// Writes the default colour file (creating its folder) when no file is there, so the charts
// are not black on a first start. Returns true when a file exists afterwards.
bool EnsureColorFile(const std::filesystem::path& startDir);

// ReadColorFile's callers go through this: ensure a colour file, then read it into
// chartColors(). The error, if any, is for the caller to show.
ColorReadResult LoadChartColors(const std::filesystem::path& startDir);

// A stored width made safe for a pen: clamped to 0..7 (0 draws the thinnest line).
int PenWidth(int32_t width);

// 0x00BBGGRR to 0xRRGGBB and back (QColor::fromRgb(rgb) takes the latter).
constexpr uint32_t ColorRefToRgb(uint32_t c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr uint32_t RgbToColorRef(uint32_t rgb) {
    return ColorRefToRgb(rgb);
}

} // namespace qx::app
