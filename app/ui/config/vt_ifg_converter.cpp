/*
 * Wraps one TfrmIFGConvert frame as a control. Each setter forwards its arguments to the frame's
 * model and then calls showModel, so the frame's controls show the model's new state. The getters
 * in the header read the model directly. The frame is created in the constructor as a Qt child and
 * lives as long as the control.
 */
#include "ui/config/vt_ifg_converter.h"

#include <QComboBox>

namespace qx::app {

TVTIFGConverter::TVTIFGConverter(QWidget* parent)
    : QWidget(parent), frmIFGCvt(new TfrmIFGConvert(this)) {
    frmIFGCvt->move(0, 0);
    // The control takes the frame's size once, here, so the frame must already have its designed
    // size; later size changes of the frame are not followed.
    resize(frmIFGCvt->size());
    // Focus given to the control goes on to the frame's unit combo box.
    setFocusProxy(frmIFGCvt->cbUnit);
}

bool TVTIFGConverter::SetUnitDisplay(uint8_t preambleLen, uint16_t frameLen, uint8_t unitNo,
                                     uint8_t speedType, uint8_t gapStep) {
    frmIFGCvt->model().SetUnitDisplay(preambleLen, frameLen, unitNo, speedType, gapStep);
    frmIFGCvt->showModel();
    // True in every case; no outcome of the model's call is checked.
    return true;
}

bool TVTIFGConverter::SetGapDisplay(uint32_t gapBits, uint8_t unitNo, uint8_t speedType,
                                    uint8_t gapStep) {
    frmIFGCvt->model().SetGapDisplay(gapBits, unitNo, speedType, gapStep);
    frmIFGCvt->showModel();
    return true;
}

bool TVTIFGConverter::SetUnitDisplay2(uint8_t preambleLen, uint16_t frameLen, uint8_t unitNo,
                                      uint16_t speedMbps, uint8_t gapStep) {
    frmIFGCvt->model().SetUnitDisplay2(preambleLen, frameLen, unitNo, speedMbps, gapStep);
    frmIFGCvt->showModel();
    return true;
}

// Resets the model and redisplays it; the overload below does the same for a given speed type.
void TVTIFGConverter::InitialFrame() {
    frmIFGCvt->model().InitialFrame();
    frmIFGCvt->showModel();
}

void TVTIFGConverter::InitialFrame(uint8_t speedType) {
    frmIFGCvt->model().InitialFrame(speedType);
    frmIFGCvt->showModel();
}

} // namespace qx::app
