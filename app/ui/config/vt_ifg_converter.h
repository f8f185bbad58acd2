// TVTIFGConverter: the frame-gap converter control; its frame frmIFGCvt does the work.
#pragma once

#include "ui/config/frm_ifg_convert.h"

#include <QWidget>

#include <cstdint>

namespace qx::app {

// A thin front over frmIFGCvt: setters go to its model and redisplay the frame, while getters read
// the model without redisplaying.
class TVTIFGConverter : public QWidget {
    Q_OBJECT

public:
    explicit TVTIFGConverter(QWidget* parent = nullptr);

    bool SetUnitDisplay(uint8_t preambleLen, uint16_t frameLen, uint8_t unitNo, uint8_t speedType,
                        uint8_t gapStep);
    bool SetGapDisplay(uint32_t gapBits, uint8_t unitNo, uint8_t speedType, uint8_t gapStep);
    bool SetUnitDisplay2(uint8_t preambleLen, uint16_t frameLen, uint8_t unitNo, uint16_t speedMbps,
                         uint8_t gapStep);
    // Reads the model as it stands; nothing is recomputed or shown here.
    double GetIFGValue() const { return frmIFGCvt->model().GetIFGValue(); }
    int GetUnitType() const { return frmIFGCvt->model().GetUnitType(); }
    void InitialFrame();
    void InitialFrame(uint8_t speedType);

    // Set once in the constructor and never reseated; callers reach the frame's controls through
    // it.
    TfrmIFGConvert* const frmIFGCvt;
};

} // namespace qx::app
