// The frame-gap unit converter: one gap setting shown in ten units, quantised to the tester's
// gap step. Plain logic; the widget wraps it and shows unitIndex(), rateItems() and
// infoCaptions().
#pragma once

#include "core/config/error_message.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::app {

class IfgConverter {
public:
    static constexpr int kUnitCount = 10;
    static constexpr int kRowCount = 20; // row i loads the line at 100 - 5 i percent

    // Unit indexes; the unit number of the interface is index + 1.
    enum Unit {
        UnitNsec,
        UnitUsec,
        UnitMsec,
        UnitSec,
        UnitPacketPerSec,
        UnitUtilization,
        UnitDataBitsPerSec,
        UnitFrameBitsPerSec,
        UnitTotalBitsPerSec,
        UnitBitTime,
    };
    static const std::array<std::string_view, kUnitCount>& unitTexts();

    IfgConverter() = default;

    // The gap in bit times that sends `pktRate` frames per second with `overheadBits` of frame,
    // FCS and preamble at `lineRate` bit/s, on steps of `gapStep` bit times, rounded down to the
    // step (towards the higher rate). No lower or upper clamp.
    static double StepGap(double lineRate, double overheadBits, double pktRate, double gapStep);

    // Frame geometry, speed type (0: 10, 1: 100, 2: 1000 Mb/s) and gap step; keeps the gap in
    // bit times unless the speed type changes. unitNo 1..10 selects a unit, 0 keeps it.
    bool SetUnitDisplay(uint8_t preambleLen, uint16_t frameLen, uint8_t unitNo, uint8_t speedType,
                        uint8_t gapStep);
    // Like SetUnitDisplay, but sets the gap in bit times instead of the frame geometry.
    bool SetGapDisplay(uint32_t gapBits, uint8_t unitNo, uint8_t speedType, uint8_t gapStep);
    // Like SetUnitDisplay for a custom line speed in Mb/s.
    bool SetUnitDisplay2(uint8_t preambleLen, uint16_t frameLen, uint8_t unitNo, uint16_t speedMbps,
                         uint8_t gapStep);

    // The gap in bit times: whole bit times, or 10 decimals at 1000 Mb/s.
    double GetIFGValue() const;
    int GetUnitType() const { return unitIndex_ + 1; }

    // 60-byte frames, 8-byte preamble, minimum gap, at the stored or the given speed type.
    void InitialFrame();
    void InitialFrame(uint8_t speedType);

    // The unit list's change and the info menu's items: select unit `index` (0..9) and refresh.
    void selectUnit(int index);

    // The user left the rate box with `text` (empty text does nothing). A text that does not
    // convert changes nothing and its conversion error is returned for the caller to show.
    std::optional<ErrorMessage> ApplyEntry(std::string_view text);

    // Refills the rate list for the current unit and rewrites the info captions.
    void RefreshRateList();

    // What the controls show.
    int unitIndex() const { return unitIndex_; }
    const std::vector<std::string>& rateItems() const { return rateItems_; }
    int rateIndex() const { return rateIndex_; }
    std::string rateText() const;
    const std::array<std::string, kUnitCount>& infoCaptions() const { return infoCaptions_; }

    // Current value and ready-list rows of a unit.
    double currentValue(int unit) const;
    double listValue(int unit, int row) const { return Lists[unit][row]; }
    double maxPktRate() const { return MaxPktRate; }
    int speedType() const { return SpeedType; }
    double gapStep() const { return GapStep; }

private:
    double lineRate() const;
    double overhead() const; // frame, FCS and preamble in bits
    int displayDecimals(int unit) const;
    void setSpeedConstants(int speedType);
    void applySpeedType(uint8_t speedType);
    void finishSetter(uint8_t unitNo);
    void RebuildLists();
    void DeriveFromRate();

    int SpeedType = 3; // none yet
    int RateExponent = 0;
    int RateMultiplier = 0;
    uint8_t PreambleLen = 0;
    uint16_t FrameLen = 0;
    uint8_t FcsLen = 4;
    double BitsPerNs = 0;
    double GapStep = 0;
    double MinGapBits = 0;
    double MinGapNs = 0;
    double MaxPktRate = 0;

    double GapNs = 0;
    double GapUs = 0;
    double GapMs = 0;
    double GapSec = 0;
    double PktRate = 0;
    double Utilization = 0;
    double DataBitRate = 0;
    double FrameBitRate = 0;
    double TotalBitRate = 0;
    double GapBits = 0;

    std::array<std::array<double, kRowCount>, kUnitCount> Lists{};

    int unitIndex_ = UnitNsec;
    std::vector<std::string> rateItems_;
    int rateIndex_ = -1;
    std::array<std::string, kUnitCount> infoCaptions_{};
};

} // namespace qx::app
