// The configuration window's rules on the texts its controls hold: normalisation, which cells
// may be edited, the check-box rules, the bandwidth label, storing and showing the block, and
// the frame-gap converter's retargeting and "Set". The window only moves values.
#pragma once

#include "core/config/error_message.h"
#include "core/config/ifg_converter.h"
#include "core/config/test_config.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx::app {

// Columns of the stream grid; row r (1..8) is stream r, row 0 holds the headers.
enum CfgColumn {
    ColStream,
    ColEnable,
    ColVlan,
    ColVid,
    ColCos,
    ColLength,
    ColFrameGap,
    kCfgColumnCount,
};

inline constexpr int32_t kMinFrameGap = 96;
inline constexpr int32_t kMaxFrameGap = 1324217727;
inline constexpr uint32_t kMinTestTime = 5;
inline constexpr uint32_t kMaxTestTime = 3600;

// One stream row as the grid holds it: two check boxes and four texts.
struct StreamRowText {
    bool enable = false;
    bool vlan = false;
    std::string vid;
    std::string cos;
    std::string length;
    std::string frameGap;

    // The text of a column 3..6; nullptr for the others.
    std::string* text(int column);
    const std::string* text(int column) const;

    bool operator==(const StreamRowText&) const = default;
};
using StreamRows = std::array<StreamRowText, kStreamCount>;

// Everything the window shows, as its controls hold it. Media indexes: 0 "NWay 10 Full",
// 1 "NWay 100 Full". Defaults are the controls' initial contents.
struct CfgFormValues {
    int direction = 0; // 0: Port A ----> Port B, 1: Port B ----> Port A
    std::string testTime = "120";
    int txMedia = 1;
    int rxMedia = 1;
    int rxUtil = 10; // utilisation in steps of 5 %
    StreamRows rows{};
    std::string da = "00-00-00-00-00-00";
    std::string sa = "00-00-00-00-00-00";

    bool operator==(const CfgFormValues&) const = default;
};

// Cell rules, asked for every cell before it is edited and applied to all cells by CfgToForm.
bool CellEditable(int column, const StreamRowText& row);
// Text of a VID, CoS, Length or Frame Gap cell that cannot be edited is shown greyed.
bool CellGreyed(int column, const StreamRowText& row);
// Most digits a cell's editor takes: VID 4, CoS 1, Length 4, Frame Gap 10; 0 for the others.
int CellMaxDigits(int column);

// "50Mb/sec": utilisation index x 5 % of the receive port's line speed.
std::string RxBandwidthText(int rxUtilIndex, int rxMediaIndex);

// The number in a cell or the test time box. A decimal number too long for 32 bits counts as
// a very large number, so range rules bring it down rather than fail on it.
std::optional<int64_t> CellNumber(std::string_view text);

// Range rules for every row in order, when the grid loses the focus or changes rows. Stops at
// a text that is not a number and returns its conversion error; earlier cells stay normalised.
std::optional<ErrorMessage> NormaliseGrid(StreamRows& rows);

// Test time box on leaving it: empty or up to 4 becomes 5, above 3600 becomes 3600.
std::optional<ErrorMessage> NormaliseTestTime(std::string& text);

// After a click that toggled "With VLAN" (row.vlan holds the new state): the length follows
// the tagged or untagged limits.
std::optional<ErrorMessage> VlanToggled(StreamRowText& row);

// Block to controls; derives StreamPktRate of the block. A direction or utilisation outside the
// lists shows the nearest entry (any direction but 0 runs from Port B).
CfgFormValues CfgToForm(TestConfig& cfg);

// Controls to block. On failure (no stream enabled, a text that is not a number) the message is
// returned and the block is left exactly as it was.
std::optional<ErrorMessage> FormToCfg(const CfgFormValues& form, TestConfig& cfg);

// The message FormToCfg refuses an all-disabled grid with.
ErrorMessage NoStreamError();
// The message "Set" refuses a gap out of range with.
ErrorMessage FrameGapRangeNote();

// Average Length of the enabled streams, remainder dropped; std::nullopt when none is enabled.
struct AverageLength {
    std::optional<int64_t> value;
    std::optional<ErrorMessage> error;
};
AverageLength AverageEnabledLength(const StreamRows& rows);

// Transmit media change: the converter moves to the new line speed keeping its gap in bit
// times and shows "BitTime". The grid is not changed.
std::optional<ErrorMessage> RetargetConverter(const StreamRows& rows, int txMediaIndex,
                                              IfgConverter& converter);

// "Set": the converter takes the enabled streams' average length and its gap is written into
// every enabled stream's Frame Gap cell. No enabled stream: nothing happens.
std::optional<ErrorMessage> SetUtility(StreamRows& rows, int txMediaIndex, IfgConverter& converter);

} // namespace qx::app
