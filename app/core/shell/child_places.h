// Where each command puts its window: MDI client pixels, outer size of the child window.
#pragma once

namespace qx::app {

struct ChildPlace {
    const char* caption; // nullptr: the window keeps its own caption
    int left;
    int top;
    int width;
    int height;
};

inline constexpr ChildPlace kPlaceTestPanel{"Test Panel", 0, 0, 977, 655};
inline constexpr ChildPlace kPlaceTestCfg{"Set Test Configuration", 100, 175, 803, 445};
inline constexpr ChildPlace kPlaceChartColor{"Set Chart Color", 130, 175, 750, 441};
inline constexpr ChildPlace kPlaceLogWindow{"Debug Window", 450, 20, 555, 590};
inline constexpr ChildPlace kPlaceAlarm{nullptr, 342, 175, 594, 487};
inline constexpr ChildPlace kPlaceCounter{"Counter Panel", 15, 22, 696, 650};
inline constexpr ChildPlace kPlaceAbout{"About", 342, 175, 240, 250};
inline constexpr ChildPlace kPlaceVerdict{"QoS Verdict", 110, 120, 780, 400};
inline constexpr ChildPlace kPlaceBenchmark{"RFC 2544 Benchmarks", 0, 0, 968, 642};
// Placed by the windows themselves.
inline constexpr ChildPlace kPlaceInfo{"QX-250VT QoS Information", 0, 0, 345, 185};
inline constexpr ChildPlace kPlaceSplash{"Connect Panel", 266, 205, 490, 333};
inline constexpr ChildPlace kPlaceProgress{"Progress Bar", 225, 225, 423, 52};

inline constexpr int kDemoPanelWidth = 120;
inline constexpr int kDemoPanelHeight = 24;

} // namespace qx::app
