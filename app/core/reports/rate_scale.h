// The eleven positions of the rate chart's vertical scale switch: caption and axis maximum.
#pragma once

#include <array>
#include <string_view>

namespace qx::app {

inline constexpr int kRateScalePositions = 11;

inline constexpr std::array<std::string_view, kRateScalePositions> kRateScaleCaptions = {
    "1", "0.75", "0.5", "0.25", "0.15", "0.125", "0.1", "0.075", "0.05", "0.025", "0.01"};

// Maximum of the rate axis in Mb/s for a switch position: 110 Mb/s times the caption's factor.
// Positions outside 0..10 give the full scale.
constexpr double RateAxisMaximum(int position) {
    constexpr std::array<double, kRateScalePositions> kMax = {110, 82.5, 55,  27.5, 16.5, 13.75,
                                                              11,  8.25, 5.5, 2.75, 1.1};
    return position >= 0 && position < kRateScalePositions ? kMax[position] : kMax[0];
}

} // namespace qx::app
