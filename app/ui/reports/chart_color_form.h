// The chart colour dialog: colours and line widths of the test panel's and the viewers' charts.
#pragma once

#include "core/reports/aux_settings.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>

class QButtonGroup;
class QComboBox;
class QFrame;
class QPushButton;
class QRadioButton;

class TTorvoQoSSetChartColorForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQoSSetChartColorForm(QWidget* parent = nullptr);

    void FormShow();
    void btnEdtColorClick();
    void btnDefaultClick();
    void btnOKClick();
    void btnCancelClick();

    // The colour picker; a test replaces it. An invalid colour means the user cancelled.
    using ColorPicker = std::function<QColor(QWidget*, const QColor& initial)>;
    static void setColorPicker(ColorPicker picker);

    qx::app::ColorSwatches swatches() const { return Swatches; }
    QRadioButton* radio(int index) const { return Radios[static_cast<size_t>(index)]; }
    QComboBox* selWidth() const { return cbSelCurveWidth; }
    QComboBox* unselWidth() const { return cbUnSelCurveWidth; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void showSwatches();
    void closeWindow();

    qx::app::ColorSwatches Swatches;
    std::array<QRadioButton*, qx::app::kColorSwatches> Radios{};
    std::array<QFrame*, qx::app::kColorSwatches> Frames{};
    QButtonGroup* Group = nullptr;
    QComboBox* cbSelCurveWidth = nullptr;
    QComboBox* cbUnSelCurveWidth = nullptr;
    QPushButton* btnEdtColor = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnCancel = nullptr;
    bool Shown = false;
};
