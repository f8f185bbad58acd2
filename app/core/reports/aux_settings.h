// Logic of the small auxiliary windows: the log-saving interval, the alarm text file and the
// chart colour dialog's swatches.
#pragma once

#include "core/config/error_message.h"
#include "core/reports/chart_colors.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::app {

inline constexpr int kMinSaveLogInterval = 60;
inline constexpr int kMaxSaveLogInterval = 3600;
inline constexpr int kSaveLogIntervalMaxLength = 4;

// Leaving the interval edit: empty gives "Please input value interval!", a value outside
// 60..3600 (or that does not read) "Input value of interval is wrong!", both with caption
// "Error"; the caller then puts the previous value back.
std::optional<ErrorMessage> CheckSaveLogInterval(std::string_view text);
// The keys the interval edit lets through: digits, backspace and the space bar.
bool SaveLogIntervalKeyAllowed(char32_t key);

// Writes the alarm list as plain text, one line per entry, CR LF ends. Returns an error text
// when the file cannot be written whole.
std::optional<ErrorMessage> SaveAlarmFile(const std::filesystem::path& path,
                                          const std::vector<std::string>& lines);

// The chart colour dialog's 19 swatches in radio-button order: selected streams 1..8,
// unselected streams 1..8, panel, axis, grid.
inline constexpr int kColorSwatches = 19;
struct ColorSwatches {
    std::array<uint32_t, kColorSwatches> colors{}; // 0x00BBGGRR
    int selWidthIndex = -1;                        // drop-down entry; -1 selects nothing
    int unselWidthIndex = -1;

    bool operator==(const ColorSwatches&) const = default;
};
// The 19 radio-button captions ("Selected Stream 1 Curve" .. "Grid Color").
std::string_view SwatchCaption(int index);
// The swatch's setting name ("SelStream1Color" .. "GridColor").
std::string_view SwatchName(int index);
ColorSwatches SwatchesFromColors(const ChartColors& colors);
// The settings that "Apply" stores: each swatch's colour and the entries' widths (index + 1).
ChartColors ColorsFromSwatches(const ColorSwatches& swatches, const ChartColors& previous);

} // namespace qx::app
