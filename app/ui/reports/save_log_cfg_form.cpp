/*
 * Edits whether logs are saved and the save interval in seconds. Both values live in APInfo and
 * are stored through a replaceable pair of load and save functions. On first show the settings are
 * loaded and copied into the check box and the edit. The key filter drops typed characters that
 * SaveLogIntervalKeyAllowed refuses, and leaving the edit checks it with CheckSaveLogInterval.
 * Apply checks again, writes both values to APInfo, calls save and closes. Cancel closes without
 * touching APInfo.
 */
#include "ui/reports/save_log_cfg_form.h"

#include "core/config/str_to_int.h"
#include "core/reports/aux_settings.h"
#include "core/shell/ap_info.h"
#include "core/shell/gui_settings.h"
#include "core/shell/message_box.h"
#include "widgets/place.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace qx::app;

namespace {

// Places as designed.
constexpr Place kPlaces[] = {
    {"TTorvoQoSLogCfgForm", 0, 0, 236, 112},
    {"chkSaveLog", 16, 12, 90, 20},
    {"Label1", 16, 42, 50, 20},
    {"edtSaveInterval", 70, 40, 60, 22},
    {"Label2", 136, 42, 30, 20},
    {"btnOK", 40, 76, 80, 26},
    {"btnCancel", 130, 76, 80, 26},
};

// Held as functions so that setSettingsFile can swap them for every form; an empty function is
// skipped.
struct SettingsFile {
    std::function<void()> load;
    std::function<void()> save;
};

SettingsFile& settingsFile() {
    static SettingsFile f{[] { LoadGuiSettings(); }, [] { SaveGuiSettings(); }};
    return f;
}

} // namespace

void TTorvoQoSLogCfgForm::setSettingsFile(std::function<void()> load, std::function<void()> save) {
    settingsFile() = {std::move(load), std::move(save)};
}

TTorvoQoSLogCfgForm::TTorvoQoSLogCfgForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSLogCfgForm");
    setWindowTitle("Save Log");
    chkSaveLog = new QCheckBox("Enable", this);
    chkSaveLog->setObjectName("chkSaveLog");
    // Checked and 1800 show only until the first show replaces them with the loaded settings.
    chkSaveLog->setChecked(true);
    (new QLabel("Interval", this))->setObjectName("Label1");
    edtSaveInterval = new QLineEdit("1800", this);
    edtSaveInterval->setObjectName("edtSaveInterval");
    edtSaveInterval->setMaxLength(kSaveLogIntervalMaxLength);
    edtSaveInterval->setToolTip("60 ~ 3600 sec");
    // Routes the edit's key presses through eventFilter before the edit sees them.
    edtSaveInterval->installEventFilter(this);
    (new QLabel("sec", this))->setObjectName("Label2");
    btnOK = new QPushButton("Apply", this);
    btnOK->setObjectName("btnOK");
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    placeControls(this, kPlaces);
    // editingFinished fires on Return or when the edit loses focus; a refused value puts the
    // previous one back.
    connect(edtSaveInterval, &QLineEdit::editingFinished, this, [this] { edtSaveIntervalExit(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TTorvoQoSLogCfgForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loading on the first show only keeps unapplied edits when the window is shown again.
    if (!Shown) {
        Shown = true;
        FormShow();
    }
}

void TTorvoQoSLogCfgForm::FormShow() {
    if (settingsFile().load)
        settingsFile().load();
    chkSaveLog->setChecked(APInfo().EnableSaveLog != 0);
    edtSaveInterval->setText(QString::number(APInfo().SaveLogInterval));
}

bool TTorvoQoSLogCfgForm::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the key, for example a letter that SaveLogIntervalKeyAllowed
    // refuses. Return, Enter, Tab, Backtab and Escape pass even when they carry text, so the edit
    // can still be finished and focus moved.
    if (watched == edtSaveInterval && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Editing and moving keys carry no text and pass; typed characters are filtered.
        if (!text.isEmpty() && !SaveLogIntervalKeyAllowed(text.at(0).unicode()) &&
            key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
            key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab &&
            key->key() != Qt::Key_Escape)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TTorvoQoSLogCfgForm::edtSaveIntervalExit() {
    const auto error = CheckSaveLogInterval(edtSaveInterval->text().toStdString());
    if (!error)
        return true;
    // Put the value back before the message, so a second focus change finds it valid.
    edtSaveInterval->setText(QString::number(APInfo().SaveLogInterval));
    showMessage(*error);
    return false;
}

void TTorvoQoSLogCfgForm::btnOKClick() {
    // An invalid interval stops Apply; the edit then shows the previous value and the window stays
    // open.
    if (!edtSaveIntervalExit())
        return;
    auto& info = APInfo();
    info.EnableSaveLog = chkSaveLog->isChecked() ? 1 : 0;
    // The text has passed CheckSaveLogInterval; value_or(0) stores 0 only if StrToInt still
    // refuses it.
    info.SaveLogInterval = StrToInt(edtSaveInterval->text().toStdString()).value_or(0);
    // APInfo is updated before save is called.
    if (settingsFile().save)
        settingsFile().save();
    closeWindow();
}

void TTorvoQoSLogCfgForm::btnCancelClick() {
    closeWindow();
}

void TTorvoQoSLogCfgForm::closeWindow() {
    // Closes the enclosing MDI sub-window when there is one, otherwise the form itself.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->close();
            return;
        }
    close();
}
