// The log-saving dialog: EnableSaveLog and SaveLogInterval of the GUI settings.
#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TTorvoQoSLogCfgForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQoSLogCfgForm(QWidget* parent = nullptr);

    void FormShow();
    // Leaving the interval edit: an empty or out-of-range value is refused with a message and
    // the previous value put back. Returns whether the text was kept.
    bool edtSaveIntervalExit();
    void btnOKClick();
    void btnCancelClick();

    // Reading and writing the GUI settings file: LoadGuiSettings and SaveGuiSettings unless a
    // test replaces them.
    static void setSettingsFile(std::function<void()> load, std::function<void()> save);

    QCheckBox* enable() const { return chkSaveLog; }
    QLineEdit* interval() const { return edtSaveInterval; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeWindow();

    QCheckBox* chkSaveLog = nullptr;
    QLineEdit* edtSaveInterval = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    bool Shown = false;
};
