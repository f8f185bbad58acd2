// TfrmIFGConvert: the frame inside the frame-gap converter control. It shows one IfgConverter:
// "Unit:" with the ten units, "Rate:" with the twenty ready values or a typed one, and "V" with
// the current setting in every unit.
#pragma once

#include "core/config/ifg_converter.h"

#include <QFrame>

#include <array>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace qx::app {

class TfrmIFGConvert : public QFrame {
    Q_OBJECT

public:
    explicit TfrmIFGConvert(QWidget* parent = nullptr);

    // The converter's state; after changing it directly, call showModel().
    IfgConverter& model() { return model_; }
    const IfgConverter& model() const { return model_; }
    // Puts the converter's unit, rate list and info captions into the controls.
    void showModel();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cbUnit = nullptr;
    QComboBox* cbRate = nullptr;
    QPushButton* btInfo = nullptr;
    QMenu* pmInfo = nullptr;
    QLabel* lbVersion = nullptr;
    std::array<QAction*, IfgConverter::kUnitCount> itmInfo{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cbUnitChange(int index);
    void cbRateExit();
    void btInfoClick();
    void itmInfoOnClick(QAction* item);

    IfgConverter model_;
};

} // namespace qx::app
