/*
 * Keeps one frame gap and derives its value in every unit from a packet rate. Each setter stores
 * the speed constants and frame geometry, then finishSetter runs a fixed order. It takes the rate
 * from the current gap, and RebuildLists fills the 20 ready rows of each unit and MaxPktRate.
 * DeriveFromRate then quantises the gap to GapStep and fills every current value, and
 * RefreshRateList builds the strings the widget shows. ApplyEntry turns a typed value in the
 * selected unit into a packet rate and reruns the last two steps.
 */
#include "core/config/ifg_converter.h"

#include "core/config/float_format.h"
#include "core/config/str_to_float.h"
#include "core/config/str_to_int.h"

#include <cmath>

namespace qx::app {

namespace {

// Turns a value in the time units 0..3 into nanoseconds; ApplyEntry indexes it by unitIndex_.
constexpr double kTimeDivisor[] = {1.0, 1e3, 1e6, 1e9}; // ns per unit of indexes 0..3
// Upper bound DeriveFromRate puts on the gap for steps 4 and 8.
constexpr double kMaxClampedGap = 134217727;

} // namespace

const std::array<std::string_view, IfgConverter::kUnitCount>& IfgConverter::unitTexts() {
    // Same order as the Unit enum, so a unit index also indexes its text.
    static constexpr std::array<std::string_view, kUnitCount> kTexts = {
        "nsec",         "usec",         "msec",          "sec",           "packet/sec",
        "%Utilization", "DataBits/sec", "FrameBits/sec", "TotalBits/sec", "BitTime"};
    return kTexts;
}

double IfgConverter::lineRate() const {
    // RateMultiplier x 10^RateExponent bit/s: 1 x 10^7 at speed type 0, speedMbps x 10^6 for a
    // custom speed.
    double r = RateMultiplier;
    for (int i = 0; i < RateExponent; ++i) // exact for every exponent used
        r *= 10;
    return r;
}

double IfgConverter::overhead() const {
    // With a 60-byte frame, 4-byte FCS and 8-byte preamble this is 576 bits.
    return (static_cast<double>(FrameLen) + FcsLen + PreambleLen) * 8;
}

int IfgConverter::displayDecimals(int unit) const {
    // Used both to show a unit's values and to match the current value against its rows.
    switch (unit) {
    case UnitPacketPerSec:
        return 1;
    case UnitUtilization:
        return 2;
    case UnitBitTime:
        // Only at 1 bit per ns does the bit time keep a fraction.
        return BitsPerNs == 1 ? 10 : 0;
    default:
        return 0;
    }
}

double IfgConverter::currentValue(int unit) const {
    switch (unit) {
    case UnitNsec:
        return GapNs;
    case UnitUsec:
        return GapUs;
    case UnitMsec:
        return GapMs;
    case UnitSec:
        return GapSec;
    case UnitPacketPerSec:
        return PktRate;
    case UnitUtilization:
        return Utilization;
    case UnitDataBitsPerSec:
        return DataBitRate;
    case UnitFrameBitsPerSec:
        return FrameBitRate;
    case UnitTotalBitsPerSec:
        return TotalBitRate;
    default:
        // UnitBitTime and any other index give the gap in bit times.
        return GapBits;
    }
}

void IfgConverter::setSpeedConstants(int speedType) {
    // MinGapNs is the minimum gap's time: 96 bits / 0.01 bits per ns = 9600 at speed type 0. Other
    // values leave every constant as it was.
    switch (speedType) {
    case 0:
        RateExponent = 7;
        BitsPerNs = 0.01;
        MinGapNs = 9600;
        MinGapBits = 96;
        break;
    case 1:
        RateExponent = 8;
        BitsPerNs = 0.1;
        MinGapNs = 960;
        MinGapBits = 96;
        break;
    case 2:
        RateExponent = 9;
        BitsPerNs = 1.0;
        MinGapNs = 96;
        MinGapBits = 96.0000172032;
        break;
    default:
        break;
    }
}

void IfgConverter::applySpeedType(uint8_t speedType) {
    // Reset even for an unknown speed type, which then keeps the other constants and SpeedType.
    RateMultiplier = 1;
    if (speedType > 2)
        return;
    setSpeedConstants(speedType);
    if (speedType != SpeedType) {
        GapNs = MinGapNs;
        GapBits = MinGapBits;
    }
    SpeedType = speedType;
}

void IfgConverter::finishSetter(uint8_t unitNo) {
    // The rate comes from the stored gap first. RebuildLists must precede DeriveFromRate, which
    // divides by the MaxPktRate it computes.
    PktRate = lineRate() / (overhead() + GapBits);
    RebuildLists();
    DeriveFromRate();
    // Unit numbers beyond the list keep the unit rather than select nothing.
    if (unitNo != 0 && unitNo <= kUnitCount)
        unitIndex_ = unitNo - 1;
    // Runs last, as it formats the values the steps above just set.
    RefreshRateList();
}

bool IfgConverter::SetUnitDisplay(uint8_t preambleLen, uint16_t frameLen, uint8_t unitNo,
                                  uint8_t speedType, uint8_t gapStep) {
    applySpeedType(speedType);
    PreambleLen = preambleLen;
    FrameLen = frameLen;
    GapStep = gapStep;
    finishSetter(unitNo);
    return true;
}

bool IfgConverter::SetGapDisplay(uint32_t gapBits, uint8_t unitNo, uint8_t speedType,
                                 uint8_t gapStep) {
    applySpeedType(speedType);
    GapStep = gapStep;
    // Set after applySpeedType, so the given gap wins over the reset a speed change makes.
    GapBits = gapBits;
    finishSetter(unitNo);
    return true;
}

bool IfgConverter::SetUnitDisplay2(uint8_t preambleLen, uint16_t frameLen, uint8_t unitNo,
                                   uint16_t speedMbps, uint8_t gapStep) {
    // In floating point: 96 bit times at any speed, and no division by zero at 0 Mb/s.
    MinGapNs = 1000.0 / speedMbps * 96;
    MinGapBits = 96;
    // The gap returns to 96 bit times when the speed differs from the stored multiplier, which is
    // 1 after a fixed speed type.
    if (speedMbps != RateMultiplier)
        GapBits = 96;
    RateMultiplier = speedMbps;
    RateExponent = 6;
    BitsPerNs = speedMbps * 0.001;
    // -1 makes InitialFrame() keep these custom constants.
    SpeedType = -1;
    PreambleLen = preambleLen;
    FrameLen = frameLen;
    GapStep = gapStep;
    finishSetter(unitNo);
    return true;
}

double IfgConverter::GetIFGValue() const {
    // Halves round away from zero to whole bit times, except at 1 bit per ns.
    return RoundToDecimals(GapBits, BitsPerNs == 1 ? 10 : 0);
}

void IfgConverter::InitialFrame(uint8_t speedType) {
    SpeedType = speedType;
    InitialFrame();
}

void IfgConverter::InitialFrame() {
    if (SpeedType >= 0 && SpeedType <= 2) {
        // The multiplier belongs to the speed: after a custom speed it would scale the rate.
        RateMultiplier = 1;
        setSpeedConstants(SpeedType);
    }
    GapSec = MinGapNs / 1e9;
    GapBits = MinGapBits;
    // At speed type 2 the step is 32 bit times; every other speed uses 4.
    GapStep = SpeedType == 2 ? 32 : 4;
    PreambleLen = 8;
    FrameLen = 60;
    RebuildLists();
    // Starting at MaxPktRate gives the minimum gap, which DeriveFromRate then quantises and
    // clamps.
    PktRate = MaxPktRate;
    DeriveFromRate();
    RefreshRateList();
}

void IfgConverter::selectUnit(int index) {
    if (index < 0 || index >= kUnitCount)
        return;
    unitIndex_ = index;
    RefreshRateList();
}

void IfgConverter::RebuildLists() {
    const double r = lineRate();
    const double o = overhead();
    auto& rate = Lists[UnitPacketPerSec];
    auto& ns = Lists[UnitNsec];
    auto& bits = Lists[UnitBitTime];

    // Row 0 is the minimum gap at the highest rate.
    MaxPktRate = r / (o + MinGapBits);
    rate[0] = MaxPktRate;
    bits[0] = MinGapBits;
    ns[0] = MinGapNs;
    for (int i = 1; i < kRowCount; ++i) {
        // The rate of 100 - 5 i percent. Equal to MaxPktRate - i * (MaxPktRate * 0.05), but
        // that subtraction loses digits: the 10 % row came out 6140 bit times instead of 6144.
        const double target = MaxPktRate * (kRowCount - i) / kRowCount;
        // 15 digits first, so that 319.9999999999999 counts as 320 before rounding down.
        double g = RoundToSignificant(r / target - o, 15);
        // Floored to the step, towards the higher rate: at 10 Mb/s with 576 overhead bits, the 95
        // % row gives 131.37 bit times, stored as 128; the 10 % row gives exactly 6144.
        g = std::floor(g / GapStep) * GapStep;
        ns[i] = g / BitsPerNs;
        rate[i] = r / (o + g);
        // Like DeriveFromRate, the bit times come from the rate shown with one decimal: 6144 bits
        // give 1488.095 packets/s, shown 1488.1, so 1e7 / 1488.1 - 576 = 6143.98.
        bits[i] = r / RoundToDecimals(rate[i], 1) - o;
    }
    for (int i = 0; i < kRowCount; ++i) {
        // Every unit's rows come from the ns and rate rows, so all units of a row describe the
        // same gap.
        Lists[UnitUsec][i] = ns[i] / 1000;
        Lists[UnitMsec][i] = ns[i] / 1'000'000;
        Lists[UnitSec][i] = ns[i] / 1'000'000'000;
        Lists[UnitUtilization][i] = rate[i] / MaxPktRate * 100;
        Lists[UnitDataBitsPerSec][i] = FrameLen * rate[i] * 8;
        Lists[UnitFrameBitsPerSec][i] = (FrameLen + FcsLen) * rate[i] * 8;
        Lists[UnitTotalBitsPerSec][i] = (FrameLen + FcsLen + PreambleLen) * rate[i] * 8;
    }
}

double IfgConverter::StepGap(double lineRate, double overheadBits, double pktRate, double gapStep) {
    // Rounding to whole bit times before flooring keeps a gap read back from a one-decimal rate on
    // its step: 6143.98 becomes 6144 and stays there, where flooring alone would give 6140.
    const double g = RoundToDecimals(lineRate / pktRate - overheadBits, 0);
    return std::floor(g / gapStep) * gapStep;
}

void IfgConverter::DeriveFromRate() {
    const double r = lineRate();
    const double o = overhead();
    double g = StepGap(r, o, PktRate, GapStep);
    double low = 0;
    bool clamp = true;
    // Steps 4, 8 and 32 get a lowest gap of 48, 88 and 64 bit times; other steps get neither
    // bound.
    if (GapStep == 4)
        low = 48;
    else if (GapStep == 8)
        low = 88;
    else if (GapStep == 32)
        low = 64;
    else
        clamp = false;
    if (clamp) {
        if (g < low)
            g = low;
        else if (GapStep != 32 && g > kMaxClampedGap)
            g = kMaxClampedGap;
    }
    // The rate is recomputed from the quantised gap g, so it no longer holds the value typed or
    // set.
    PktRate = r / (o + g);
    // From the rate as shown (1 decimal), so the bit times can carry a fraction.
    GapBits = r / RoundToDecimals(PktRate, 1) - o;
    Utilization = PktRate / MaxPktRate * 100;
    // The times come from the stepped gap g, not GapBits, so they carry no fraction from the
    // one-decimal rate.
    GapNs = g / BitsPerNs;
    GapUs = GapNs / 1000;
    GapMs = GapNs / 1'000'000;
    GapSec = GapNs / 1'000'000'000;
    DataBitRate = FrameLen * 8 * PktRate;
    FrameBitRate = (FrameLen + FcsLen) * 8 * PktRate;
    TotalBitRate = (FrameLen + FcsLen + PreambleLen) * 8 * PktRate;
}

std::optional<ErrorMessage> IfgConverter::ApplyEntry(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    const double r = lineRate();
    const double o = overhead();
    // The three bit-rate units take integers only: 4000000 DataBits/sec with 60-byte frames gives
    // 4e6 / 480 = 8333.3 packets/s.
    if (unitIndex_ >= UnitDataBitsPerSec && unitIndex_ <= UnitTotalBitsPerSec) {
        const std::optional<int32_t> v = StrToInt(text);
        if (!v)
            return IntConversionError(text);
        const double bytes = unitIndex_ == UnitDataBitsPerSec    ? FrameLen
                             : unitIndex_ == UnitFrameBitsPerSec ? FrameLen + FcsLen
                                                                 : FrameLen + FcsLen + PreambleLen;
        PktRate = *v / (bytes * 8);
    } else {
        const std::optional<double> v = StrToFloat(text);
        if (!v)
            return FloatConversionError(text);
        if (unitIndex_ <= UnitSec) {
            // A typed gap is rounded up to the step: 97 bit times become 100.
            double gap = *v * kTimeDivisor[unitIndex_] * BitsPerNs;
            // A typed time becomes bit times first: 1 usec at 100 Mb/s is 1 x 1000 x 0.1 = 100,
            // already on a step of 4.
            gap = std::ceil(gap / GapStep) * GapStep;
            PktRate = r / (o + gap);
        } else if (unitIndex_ == UnitPacketPerSec) {
            PktRate = *v;
        } else if (unitIndex_ == UnitUtilization) {
            double u = *v;
            // Anything above 100, zero, negative or NaN counts as 100 %; the negated test is what
            // catches NaN.
            if (u > 100 || !(u > 0))
                u = 100;
            PktRate = u * 0.01 * MaxPktRate;
        } else {
            double gap = *v;
            // At 1 bit per ns typed bit times are not stepped here; DeriveFromRate still rounds
            // and floors the gap it derives.
            if (BitsPerNs != 1)
                gap = std::ceil(gap / GapStep) * GapStep;
            PktRate = r / (o + gap);
        }
    }
    DeriveFromRate();
    RefreshRateList();
    return std::nullopt;
}

void IfgConverter::RefreshRateList() {
    rateItems_.clear();
    int matched = -1;
    // Time units compare exact values and print up to 10 decimals; the other units compare after
    // rounding both sides to their display decimals.
    if (unitIndex_ <= UnitSec) {
        const double current = currentValue(unitIndex_);
        for (int i = 0; i < kRowCount; ++i) {
            const double v = Lists[unitIndex_][i];
            rateItems_.push_back(FormatOwnDecimals(v));
            // Among equal rows the last one is selected.
            if (v == current)
                matched = i;
        }
        // A current value that matches no row is put first, where rateIndex_ 0 selects it.
        if (matched < 0)
            rateItems_.insert(rateItems_.begin(), FormatOwnDecimals(current));
    } else {
        const int decimals = displayDecimals(unitIndex_);
        const double current = RoundToDecimals(currentValue(unitIndex_), decimals);
        for (int i = 0; i < kRowCount; ++i) {
            const double v = RoundToDecimals(Lists[unitIndex_][i], decimals);
            rateItems_.push_back(FormatGeneral(v));
            if (v == current)
                matched = i;
        }
        if (matched < 0)
            rateItems_.insert(rateItems_.begin(), FormatGeneral(current));
    }
    rateIndex_ = matched < 0 ? 0 : matched;

    // Every unit's caption is rewritten, not only the selected one's.
    infoCaptions_[UnitNsec] = "nsec:\t " + FormatOwnDecimals(GapNs);
    infoCaptions_[UnitUsec] = "usec:\t " + FormatOwnDecimals(GapUs);
    infoCaptions_[UnitMsec] = "msec:\t " + FormatOwnDecimals(GapMs);
    infoCaptions_[UnitSec] = "sec:\t " + FormatOwnDecimals(GapSec);
    infoCaptions_[UnitPacketPerSec] = "packet/sec:\t " + FormatFixed(PktRate, 1);
    infoCaptions_[UnitUtilization] = "%Utilization: \t " + FormatFixed(Utilization, 2);
    infoCaptions_[UnitDataBitsPerSec] = "DataBits/sec:\t " + FormatFixed(DataBitRate, 0);
    infoCaptions_[UnitFrameBitsPerSec] = "FrameBits/sec:\t " + FormatFixed(FrameBitRate, 0);
    infoCaptions_[UnitTotalBitsPerSec] = "TotalBits/sec:\t " + FormatFixed(TotalBitRate, 0);
    infoCaptions_[UnitBitTime] = "BitTime:\t " + FormatFixed(GapBits, displayDecimals(UnitBitTime));
}

std::string IfgConverter::rateText() const {
    // Before the first refresh rateIndex_ is -1, which gives an empty text.
    if (rateIndex_ < 0 || rateIndex_ >= static_cast<int>(rateItems_.size()))
        return {};
    return rateItems_[rateIndex_];
}

} // namespace qx::app
