/*
 * Converts between the configuration block and the texts the window's controls hold, and applies
 * the range rules to those texts. CfgToForm turns the block into a CfgFormValues. While the user
 * edits, NormaliseGrid, NormaliseTestTime and VlanToggled rewrite the texts in place. FormToCfg
 * reads the texts back into a copy of the block and stores the copy only when every step succeeds.
 * CellNumber is the shared parser: the range rules see an overlong digit string as a huge value,
 * while FormToCfg's 32-bit reads reject it. RetargetConverter and SetUtility feed the average
 * enabled length into the frame-gap converter.
 */
#include "core/config/cfg_form_rules.h"

#include "core/config/float_format.h"
#include "core/config/mac_text.h"
#include "core/config/str_to_int.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qx::app {

namespace {

// CfgToForm clamps the stored index to 0..20. RxBandwidthText multiplies it by 5 % of the line
// speed: index 3 at 10 Mb/s gives 1.5.
constexpr int kRxUtilSteps = 20; // 0 % .. 100 % in steps of 5 %
// Stands for digit strings longer than 32 bits. It exceeds every `high`, so limit replaces it with
// `above`.
constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();

// An empty text also counts as blank.
bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// Only spaces and tabs are stripped; other whitespace stays and makes the text fail to convert.
std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A cell read as a number where the rules need one: a conversion error for anything else.
struct Number {
    int64_t value = 0;
    std::optional<ErrorMessage> error;
};

// On failure the value is 0 and the message quotes the untrimmed text.
Number readNumber(std::string_view text) {
    const std::optional<int64_t> v = CellNumber(text);
    if (!v)
        return {0, IntConversionError(text)};
    return {*v, std::nullopt};
}

// The 32-bit value the block stores; anything else is a conversion error.
std::optional<int32_t> readInt32(std::string_view text) {
    // kHuge lies outside this range, so here an overlong digit string is rejected instead of
    // clamped.
    const std::optional<int64_t> v = CellNumber(text);
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*v);
}

// Brings one text within [low, high]: blank becomes `blank`, a value above `high` becomes
// `above`, one below `low` becomes `low`. A number in range is written plainly ("0012" and
// " 12 " become "12").
std::optional<ErrorMessage> limit(std::string& text, int64_t low, int64_t high, int64_t blank,
                                  int64_t above) {
    if (isBlank(text)) {
        text = std::to_string(blank);
        return std::nullopt;
    }
    const Number n = readNumber(text);
    if (n.error)
        return n.error;
    int64_t v = n.value;
    // With VID limits (0, 4095, above 4095), "99999" becomes "4095". With CoS limits (0, 7, above
    // 0), "9" becomes "0" and "-3" becomes "0".
    if (v > high)
        v = above;
    else if (v < low)
        v = low;
    text = std::to_string(v);
    return std::nullopt;
}

// Clamped into the converter's 16-bit argument. Lengths capped at the 32-bit maximum become 65535.
uint16_t frameLenArg(int64_t length) {
    return static_cast<uint16_t>(std::clamp<int64_t>(length, 0, 0xFFFF));
}

} // namespace

// Reuses the const overload's column mapping, so both overloads always agree.
std::string* StreamRowText::text(int column) {
    return const_cast<std::string*>(std::as_const(*this).text(column));
}

// Only ColVid..ColFrameGap map to a text; ColStream, ColEnable and ColVlan return nullptr.
const std::string* StreamRowText::text(int column) const {
    switch (column) {
    case ColVid:
        return &vid;
    case ColCos:
        return &cos;
    case ColLength:
        return &length;
    case ColFrameGap:
        return &frameGap;
    default:
        return nullptr;
    }
}

// Enable is always editable. VLAN, Length and Frame Gap need an enabled stream, and VID and CoS
// also need VLAN ticked. The stream column and anything out of range are never editable.
bool CellEditable(int column, const StreamRowText& row) {
    switch (column) {
    case ColEnable:
        return true;
    case ColVlan:
    case ColLength:
    case ColFrameGap:
        return row.enable;
    case ColVid:
    case ColCos:
        return row.enable && row.vlan;
    default:
        return false;
    }
}

// Only the four text columns can be greyed; check boxes never are.
bool CellGreyed(int column, const StreamRowText& row) {
    return column >= ColVid && column <= ColFrameGap && !CellEditable(column, row);
}

int CellMaxDigits(int column) {
    switch (column) {
    case ColVid:
    case ColLength:
        return 4;
    case ColCos:
        return 1;
    case ColFrameGap:
        return 10;
    default:
        return 0;
    }
}

std::string RxBandwidthText(int rxUtilIndex, int rxMediaIndex) {
    // Media index 0 means 10 Mb/s; every other index means 100 Mb/s.
    const double speed = rxMediaIndex == 0 ? 10 : 100;
    return FormatGeneral(rxUtilIndex * 0.05 * speed) + "Mb/sec";
}

// " 12 " gives 12 and "99999999999" gives kHuge. "12x" gives no value, and so does blank text,
// because the empty check keeps it from becoming kHuge.
std::optional<int64_t> CellNumber(std::string_view text) {
    const std::string_view t = trimmed(text);
    if (const std::optional<int32_t> v = StrToInt(t))
        return *v;
    // Plain digits beyond 32 bits: a large number, not a typing error.
    if (!t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos)
        return kHuge;
    return std::nullopt;
}

std::optional<ErrorMessage> NormaliseGrid(StreamRows& rows) {
    for (StreamRowText& row : rows) {
        // A CoS above 7 becomes 0, not 7. Negative values can only come from a file.
        if (auto e = limit(row.vid, 0, 4095, 0, 4095))
            return e;
        if (auto e = limit(row.cos, 0, 7, 0, 0))
            return e;
        // Tagged frames carry four more bytes. Untagged "1600" becomes "1514", and tagged "40"
        // becomes "64".
        const int64_t lo = row.vlan ? 64 : 60;
        const int64_t hi = row.vlan ? 1518 : 1514;
        if (auto e = limit(row.length, lo, hi, lo, hi))
            return e;
        // A gap below 96 becomes 96; a value above the maximum, including kHuge, becomes the
        // maximum.
        if (auto e = limit(row.frameGap, kMinFrameGap, kMaxFrameGap, kMinFrameGap, kMaxFrameGap))
            return e;
    }
    return std::nullopt;
}

std::optional<ErrorMessage> NormaliseTestTime(std::string& text) {
    return limit(text, kMinTestTime, kMaxTestTime, kMinTestTime, kMaxTestTime);
}

std::optional<ErrorMessage> VlanToggled(StreamRowText& row) {
    const bool blank = isBlank(row.length);
    int64_t v = 0;
    if (!blank) {
        const Number n = readNumber(row.length);
        if (n.error)
            return n.error;
        v = n.value;
    }
    // Ticking VLAN raises blank or short lengths to 64 and leaves longer ones alone. Unticking
    // sets blank to 60 and lowers 1515 and above to 1514, so 1518 becomes 1514. Untagged values
    // below 60 are left for NormaliseGrid.
    if (row.vlan) {
        if (blank || v < 64)
            row.length = "64";
    } else {
        if (blank)
            row.length = "60";
        else if (v >= 1515)
            row.length = "1514";
    }
    return std::nullopt;
}

CfgFormValues CfgToForm(TestConfig& cfg) {
    CfgFormValues form;
    // Any non-zero direction shows as Port B to Port A.
    form.direction = cfg.TestDirection == 0 ? 0 : 1;
    form.testTime = std::to_string(cfg.TestTime);
    // Any media code other than 10 Full shows as 100 Full.
    form.txMedia = cfg.TxMeditType == kMediaNWay10Full ? 0 : 1;
    form.rxMedia = cfg.RxMeditType == kMediaNWay10Full ? 0 : 1;
    // RxUtil 25 shows as index 20, and -1 shows as 0.
    form.rxUtil = std::clamp<int32_t>(cfg.RxUtil, 0, kRxUtilSteps);
    for (int i = 0; i < kStreamCount; ++i) {
        StreamRowText& row = form.rows[i];
        row.enable = cfg.EnableStream[i] != 0;
        row.vlan = cfg.EnableVLAN[i] != 0;
        row.vid = std::to_string(cfg.VID[i]);
        row.cos = std::to_string(cfg.CoS[i]);
        row.length = std::to_string(cfg.PktLen[i]);
        row.frameGap = std::to_string(cfg.TxFrameGap[i]);
    }
    form.da = FormatMacText(cfg.DA);
    form.sa = FormatMacText(cfg.SA);
    // Runs after the form has been filled, so only the block changes; the texts shown are
    // untouched.
    DeriveStreamPktRate(cfg);
    return form;
}

ErrorMessage NoStreamError() {
    return {"Error", "Please enable at least one stream!"};
}

ErrorMessage FrameGapRangeNote() {
    return {"Note", "Frame gap must be between 96 and 1324217727 bit time!"};
}

std::optional<ErrorMessage> FormToCfg(const CfgFormValues& form, TestConfig& cfg) {
    // The number of enabled rows is also what NumOfStream stores.
    const auto enabled = std::count_if(form.rows.begin(), form.rows.end(),
                                       [](const StreamRowText& r) { return r.enable; });
    if (enabled == 0)
        return NoStreamError();

    // Built aside and stored whole, so a failure halfway leaves the block as it was.
    TestConfig next = cfg;
    next.TestDirection = form.direction;
    // Only a whole 32-bit number is accepted, so an overlong digit string fails here with a
    // conversion error.
    const std::optional<int32_t> testTime = readInt32(form.testTime);
    if (!testTime)
        return IntConversionError(form.testTime);
    next.TestTime = static_cast<uint32_t>(*testTime);
    next.TxMeditType = form.txMedia != 0 ? kMediaNWay100Full : kMediaNWay10Full;
    next.RxMeditType = form.rxMedia != 0 ? kMediaNWay100Full : kMediaNWay10Full;
    next.RxUtil = form.rxUtil;

    for (int i = 0; i < kStreamCount; ++i) {
        const StreamRowText& row = form.rows[i];
        next.EnableStream[i] = row.enable ? 1 : 0;
        next.EnableVLAN[i] = row.vlan ? 1 : 0;
        std::array<int32_t*, 4> fields = {&next.VID[i], &next.CoS[i], &next.PktLen[i],
                                          &next.TxFrameGap[i]};
        // This relies on ColVid..ColFrameGap being consecutive and in the same order as `fields`.
        for (int c = ColVid; c <= ColFrameGap; ++c) {
            const std::string& text = *row.text(c);
            const std::optional<int32_t> v = readInt32(text);
            if (!v)
                return IntConversionError(text);
            *fields[c - ColVid] = *v;
        }
    }
    next.NumOfStream = static_cast<uint32_t>(enabled);

    // Both addresses are parsed before either is reported. The message quotes DA when DA fails,
    // otherwise SA.
    const std::optional<MacOctets> da = ParseMacText(form.da);
    const std::optional<MacOctets> sa = ParseMacText(form.sa);
    if (!da || !sa)
        return ErrorMessage{"Error", " " + QuoteForMessage(da ? form.sa : form.da) +
                                         " is not a valid MAC string."};
    next.DA = *da;
    next.SA = *sa;

    // Derived on the copy, so the stored block and its rate change together.
    DeriveStreamPktRate(next);
    cfg = next;
    return std::nullopt;
}

AverageLength AverageEnabledLength(const StreamRows& rows) {
    int64_t sum = 0;
    int64_t count = 0;
    for (const StreamRowText& row : rows) {
        if (!row.enable)
            continue;
        // Disabled rows are never read, so a non-numeric length in one causes no error.
        const Number n = readNumber(row.length);
        if (n.error)
            return {std::nullopt, n.error};
        // Lengths are at most ten digits long; this cannot overflow for eight of them.
        sum += std::min<int64_t>(n.value, std::numeric_limits<int32_t>::max());
        ++count;
    }
    if (count == 0)
        return {};
    // Integer division drops the remainder: enabled lengths 64 and 65 average to 64.
    return {sum / count, std::nullopt};
}

std::optional<ErrorMessage> RetargetConverter(const StreamRows& rows, int txMediaIndex,
                                              IfgConverter& converter) {
    const AverageLength avg = AverageEnabledLength(rows);
    if (avg.error)
        return avg.error;
    // With no enabled stream, 60 is used as the length.
    const uint16_t len = frameLenArg(avg.value.value_or(60));
    const uint8_t speed = txMediaIndex != 0 ? 1 : 0;
    // The speed change resets the converter's gap; the second call brings it back.
    const double gap = std::trunc(converter.GetIFGValue());
    converter.SetUnitDisplay(8, len, 10, speed, 4);
    // The converter's current unit type is passed back, so the unit itself does not change.
    converter.SetGapDisplay(static_cast<uint32_t>(gap),
                            static_cast<uint8_t>(converter.GetUnitType()), speed, 4);
    return std::nullopt;
}

std::optional<ErrorMessage> SetUtility(StreamRows& rows, int txMediaIndex,
                                       IfgConverter& converter) {
    const AverageLength avg = AverageEnabledLength(rows);
    if (avg.error)
        return avg.error;
    if (!avg.value)
        return std::nullopt;
    converter.SetUnitDisplay(8, frameLenArg(*avg.value), 10, txMediaIndex != 0 ? 1 : 0, 4);
    // Whole bit times at 10 and 100 Mb/s. Kept in double: single precision would turn gaps
    // above 2^24 into a neighbouring value.
    const double v = converter.GetIFGValue();
    // Written as a negated range test, so a NaN also fails.
    if (!(v >= kMinFrameGap && v <= kMaxFrameGap))
        return FrameGapRangeNote();
    const std::string text = FormatGeneral(v);
    // Disabled rows keep their own gap text.
    for (StreamRowText& row : rows)
        if (row.enable)
            row.frameGap = text;
    return std::nullopt;
}

} // namespace qx::app
