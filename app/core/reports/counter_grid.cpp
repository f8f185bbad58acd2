/*
 * Builds the text, colour and alignment of each cell of the port counter grid.
 * CounterGridModel::refresh drives it. For each port, UpdateCurrent decides whether the rate rows
 * still show the record's rates, and CounterPortColumn formats the two port columns.
 * CounterTotalColumn then adds them up by reading the formatted texts back, not from the raw
 * counters. The row table and counters() share one row order: 8..11 port totals, 12..27 receive
 * streams and 28..43 transmit streams as packet-then-byte pairs, then 44..56 pause, VLAN, error
 * and cast counters. The only state kept between calls is the model's two CounterPortState
 * entries.
 */
#include "core/reports/counter_grid.h"

#include "core/config/float_format.h"

#include <QString>

#include <cmath>

namespace qx::app {

namespace {

constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x008000;
constexpr uint32_t kPurple = 0x800080;
constexpr uint32_t kOlive = 0x808000;
constexpr uint32_t kBrown = 0x804000;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kOrange = 0xFF8000;

// Longest counter text that is still read back for the total, as the grid always did.
constexpr qsizetype kMaxSummedLength = 15;

const std::array<CounterRowStyle, kCounterRows>& rows() {
    static const std::array<CounterRowStyle, kCounterRows> table = [] {
        std::array<CounterRowStyle, kCounterRows> t{};
        // Stream row names are kept alive here.
        static std::array<std::string, 32> streamNames;
        t[0] = {"Port #", std::nullopt};
        t[1] = {"Link Status", std::nullopt};
        t[2] = {"Receive Packet Rate", kBlue};
        t[3] = {"Receive Byte Rate", kBlue};
        t[4] = {"Receive Utilization", kBlue};
        t[5] = {"Transmit Packet Rate", kBlue};
        t[6] = {"Transmit Byte Rate", kBlue};
        t[7] = {"Transmit Utilization", kBlue};
        t[8] = {"Receive Packet", kGreen};
        t[9] = {"Receive Byte", kGreen};
        t[10] = {"Transmit Packet", kGreen};
        t[11] = {"Transmit Byte", kGreen};
        for (int s = 0; s < 8; ++s) {
            const std::string n = std::to_string(s + 1);
            streamNames[2 * s] = "Receive Stream" + n + " Packet";
            streamNames[2 * s + 1] = "Receive Stream" + n + " Byte";
            streamNames[16 + 2 * s] = "Transmit Stream" + n + " Packet";
            streamNames[16 + 2 * s + 1] = "Transmit Stream" + n + " Byte";
        }
        // Row 12 is "Receive Stream1 Packet", row 13 "Receive Stream1 Byte" and row 28 "Transmit
        // Stream1 Packet".
        for (int i = 0; i < 16; ++i) {
            t[12 + i] = {streamNames[i], kPurple};
            t[28 + i] = {streamNames[16 + i], kOlive};
        }
        t[44] = {"Pause", kBrown};
        t[45] = {"Vlan", kBrown};
        t[46] = {"IP Checksum Error", kRed};
        t[47] = {"TCP Checksum Error", kRed};
        t[48] = {"CRC Error", kRed};
        t[49] = {"Alignment Error", kRed};
        t[50] = {"Dribble Error", kRed};
        t[51] = {"Broadcast", kOrange};
        t[52] = {"Multicast", kOrange};
        t[53] = {"Unicast", kOrange};
        t[54] = {"Broadcast(bytes)", kOrange};
        t[55] = {"Multicast(bytes)", kOrange};
        t[56] = {"Unicast(bytes)", kOrange};
        return t;
    }();
    return table;
}

// The counters of rows 8..56, in row order.
std::array<uint64_t, kCounterRows> counters(const stats::PortStat& p) {
    // Rows 0..7 stay 0 here; CounterPortColumn fills those rows itself.
    std::array<uint64_t, kCounterRows> v{};
    v[8] = p.RxPkt;
    v[9] = p.RxByte;
    v[10] = p.TxPkt;
    v[11] = p.TxByte;
    for (int s = 0; s < 8; ++s) {
        v[12 + 2 * s] = p.RxStreamPkt[s];
        v[13 + 2 * s] = p.RxStreamByte[s];
        v[28 + 2 * s] = p.TxStreamPkt[s];
        v[29 + 2 * s] = p.TxStreamByte[s];
    }
    v[44] = p.Pause;
    v[45] = p.Vlan;
    v[46] = p.IpChecksumError;
    v[47] = p.TcpChecksumError;
    v[48] = p.CrcError;
    v[49] = p.AlignmentError;
    v[50] = p.DribbleError;
    v[51] = p.Broadcast;
    v[52] = p.Multicast;
    v[53] = p.Unicast;
    v[54] = p.BroadcastBytes;
    v[55] = p.MulticastBytes;
    v[56] = p.UnicastBytes;
    return v;
}

// A counter text read back as the total reads it; 0 when it does not read.
int64_t readBack(const std::string& text, const QLocale& locale) {
    QString s = QString::fromStdString(text);
    // Both the locale's separator and ',' are removed, so "1,234,567" reads as 1234567 in either
    // form.
    s.remove(locale.groupSeparator());
    s.remove(u',');
    // A text longer than 15 characters after the separators go reads as 0, so a 16-digit counter
    // adds nothing to the total.
    if (s.size() > kMaxSummedLength)
        return 0;
    bool ok = false;
    const double v = locale.toDouble(s, &ok);
    // The 9.2e18 bound keeps the cast inside the int64_t range. The cast drops any fraction.
    if (!ok || !std::isfinite(v) || std::fabs(v) >= 9.2e18)
        return 0;
    return static_cast<int64_t>(v);
}

} // namespace

const CounterRowStyle& CounterRow(int row) {
    static const CounterRowStyle none{"", std::nullopt};
    // A row outside the table gets one static empty style.
    return row >= 0 && row < kCounterRows ? rows()[static_cast<size_t>(row)] : none;
}

std::string_view CounterHeader(int column) {
    static constexpr std::array<std::string_view, kCounterColumns> h = {"Port #", "Port A",
                                                                        "Port B", "Total: 2 ports"};
    return column >= 0 && column < kCounterColumns ? h[static_cast<size_t>(column)] : "";
}

// Media codes 4..7 show the same text as 0..3, so 6 gives "100 HALF". Any other code shows "Link
// Down".
std::string_view LinkStatusText(uint32_t media) {
    switch (media) {
    case 0:
    case 4:
        return "10 HALF";
    case 1:
    case 5:
        return "10 FULL";
    case 2:
    case 6:
        return "100 HALF";
    case 3:
    case 7:
        return "100 FULL";
    default:
        return "Link Down";
    }
}

// The digits come from FormatFixed and are then grouped with the locale's marks: "-1234567.89"
// becomes "-1,234,567.89" in an English locale. A value that is not finite prints as 0.
std::string FormatCounter(double value, int decimals, const QLocale& locale) {
    // The grid shows 15 significant digits; later digits print as 0.
    const std::string fixed = FormatFixed(std::isfinite(value) ? value : 0.0, decimals);
    const bool negative = !fixed.empty() && fixed[0] == '-';
    const std::string body = negative ? fixed.substr(1) : fixed;
    const size_t dot = body.find('.');
    const std::string whole = body.substr(0, dot);
    QString out;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A separator goes before each digit that leaves a multiple of three after it: for
        // "1234567" that is before index 1 (six left) and before index 4 (three left).
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += locale.groupSeparator();
        out += QLatin1Char(whole[i]);
    }
    if (dot != std::string::npos)
        out += locale.decimalPoint() + QString::fromLatin1(body.substr(dot + 1));
    if (negative)
        out.prepend(locale.negativeSign());
    return out.toStdString();
}

// A report time serves the refresh that first sees it and one more. A third refresh with the same
// time returns false until the time changes.
bool UpdateCurrent(CounterPortState& s, uint32_t t) {
    if (t != s.lastSeen) {
        s.lastSeen = t;
        s.refreshesWithoutReport = 0;
        return true;
    }
    if (s.refreshesWithoutReport == 0) {
        s.refreshesWithoutReport = 1;
        return true;
    }
    return false;
}

CounterColumnTexts CounterPortColumn(const stats::PortStat& p, uint32_t media, bool current,
                                     const QLocale& locale) {
    CounterColumnTexts c;
    c[1] = LinkStatusText(media);
    const auto whole = [&](double v) { return FormatCounter(v, 0, locale); };
    // When the record is not current, the rate and utilization rows show 0, while rows 8 and up
    // always show the record's counters.
    c[2] = whole(current ? double(p.RxPktRate) : 0);
    c[3] = whole(current ? double(p.RxByteRate) : 0);
    c[4] = FormatCounter(current ? p.RxUtilization : 0, 2, locale);
    c[5] = whole(current ? double(p.TxPktRate) : 0);
    c[6] = whole(current ? double(p.TxByteRate) : 0);
    c[7] = FormatCounter(current ? p.TxUtilization : 0, 2, locale);
    const std::array<uint64_t, kCounterRows> v = counters(p);
    for (int r = 8; r < kCounterRows; ++r)
        c[static_cast<size_t>(r)] = whole(double(v[static_cast<size_t>(r)]));
    return c;
}

CounterColumnTexts CounterTotalColumn(const CounterColumnTexts& a, const CounterColumnTexts& b,
                                      const QLocale& locale) {
    CounterColumnTexts t;
    // Rows 1..7 show "N/A", and row 0 stays empty.
    for (int r = 1; r <= 7; ++r)
        t[static_cast<size_t>(r)] = "N/A";
    for (int r = 8; r < kCounterRows; ++r) {
        const size_t i = static_cast<size_t>(r);
        // A side that does not read back counts as 0 in the sum.
        const int64_t sum = readBack(a[i], locale) + readBack(b[i], locale);
        t[i] = FormatCounter(double(sum), 0, locale);
    }
    return t;
}

CounterAlign CounterCellAlign(int row, int column) {
    // Rows 0 and 1 of columns 1 and 2 are centred, and their counters are right-aligned.
    if (column == 1 || column == 2)
        return row <= 1 ? CounterAlign::Centre : CounterAlign::Right;
    if (column == kCounterTotalColumn)
        return row <= 7 ? CounterAlign::Centre : CounterAlign::Right;
    return CounterAlign::Left;
}

std::optional<uint32_t> CounterCellBackground(int row, int column, int selRow, int selCol) {
    // Header row 0 and header column 0 get no background. The total column's background wins over
    // the selection highlight.
    if (row < 1 || row >= kCounterRows || column < 1 || column >= kCounterColumns)
        return std::nullopt;
    if (column == kCounterTotalColumn)
        return kCounterTotalBackground;
    if (row == selRow || column == selCol)
        return kCounterHighlight;
    return std::nullopt;
}

CounterGridModel::Grid CounterGridModel::refresh(const stats::PortStat& a, uint32_t mediaA,
                                                 const stats::PortStat& b, uint32_t mediaB,
                                                 const QLocale& locale) {
    Grid g;
    // Entry 0 tracks port A and entry 1 port B, each on its own record's report time.
    g.currentA = UpdateCurrent(state_[0], a.LastReportTime);
    g.currentB = UpdateCurrent(state_[1], b.LastReportTime);
    g.portA = CounterPortColumn(a, mediaA, g.currentA, locale);
    g.portB = CounterPortColumn(b, mediaB, g.currentB, locale);
    g.total = CounterTotalColumn(g.portA, g.portB, locale);
    return g;
}

} // namespace qx::app
