// The configuration window: edits the test configuration block. Its rules live in
// config/cfg_form_rules.h; this class lays out the controls and moves values.
#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qx::app {
class CfgGrid;
class TMacAddress;
class TVTIFGConverter;
struct CfgFormValues;
} // namespace qx::app

class TTorvoQoSCfgForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQoSCfgForm(QWidget* parent = nullptr);
    ~TTorvoQoSCfgForm() override;

    // Moves the test configuration block of APInfo into the controls and derives the streams'
    // frame rates.
    void CfgToForm();
    // Moves the controls into the block; on failure shows why, leaves the block alone and
    // returns 0.
    int FormToCfg();
    // Sets the block's PauseGap from its utilisation and the hidden pause offset.
    void CalcPauseGap();
    // The receive bandwidth label (lblRxBW), e.g. "50Mb/sec" in demo mode.
    void setRxBandwidthText(const QString& text);

    // Handlers, as the window's controls call them.
    void FormShow();
    void btnOKClick();
    void btnCancelClick();
    void btnSaveCfgClick();
    void btnLoadCfgClick();
    void ASGCfgExit();
    void ASGCfgRowChanging();
    void ASGCfgCheckBoxClick(int column, int row);
    void edtTestTimeExit();
    void cbTxMediaTypeChange(int index);
    void cbRxMediaTypeChange(int index);
    void cbRxUtilChange(int index);
    void btnSetUtilityClick();

    // Controls, named as the handlers and tests know them.
    QComboBox* cbDirection = nullptr;
    QLineEdit* edtTestTime = nullptr;
    QComboBox* cbTxMediaType = nullptr;
    QComboBox* cbRxMediaType = nullptr;
    QPlainTextEdit* memBandwidth = nullptr;
    QComboBox* cbRxUtil = nullptr;
    QLabel* lblRxBW = nullptr;
    QLabel* lblCoSNote = nullptr;
    qx::app::CfgGrid* ASGCfg = nullptr;
    qx::app::TMacAddress* edtDA = nullptr;
    qx::app::TMacAddress* edtSA = nullptr;
    qx::app::TVTIFGConverter* IFGConverter = nullptr;
    QPushButton* btnSetUtility = nullptr;
    QPushButton* btnSaveCfg = nullptr;
    QPushButton* btnLoadCfg = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLineEdit* edtOffGap = nullptr;
    QLabel* lblOffGap = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void placeControls();
    void connectHandlers();
    qx::app::CfgFormValues values() const;
    void showValues(const qx::app::CfgFormValues& v);
    void normaliseGrid();
    void refreshConverter();
    void closeWindow();
    QString cfgFolder() const;

    bool normalising_ = false;
};
