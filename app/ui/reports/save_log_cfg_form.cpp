#include "ui/reports/save_log_cfg_form.h"

#include "core/config/str_to_int.h"
#include "core/reports/aux_settings.h"
#include "core/shell/ap_info.h"
#include "core/shell/gui_settings.h"
#include "core/shell/message_box.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace qx::app;

namespace {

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
    resize(236, 112);
    chkSaveLog = new QCheckBox("Enable", this);
    chkSaveLog->setGeometry(16, 12, 90, 20);
    chkSaveLog->setChecked(true);
    auto* l = new QLabel("Interval", this);
    l->setGeometry(16, 42, 50, 20);
    edtSaveInterval = new QLineEdit("1800", this);
    edtSaveInterval->setGeometry(70, 40, 60, 22);
    edtSaveInterval->setMaxLength(kSaveLogIntervalMaxLength);
    edtSaveInterval->setToolTip("60 ~ 3600 sec");
    edtSaveInterval->installEventFilter(this);
    auto* sec = new QLabel("sec", this);
    sec->setGeometry(136, 42, 30, 20);
    btnOK = new QPushButton("Apply", this);
    btnOK->setGeometry(40, 76, 80, 26);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setGeometry(130, 76, 80, 26);
    connect(edtSaveInterval, &QLineEdit::editingFinished, this, [this] { edtSaveIntervalExit(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TTorvoQoSLogCfgForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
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
    if (!edtSaveIntervalExit())
        return;
    auto& info = APInfo();
    info.EnableSaveLog = chkSaveLog->isChecked() ? 1 : 0;
    info.SaveLogInterval = StrToInt(edtSaveInterval->text().toStdString()).value_or(0);
    if (settingsFile().save)
        settingsFile().save();
    closeWindow();
}

void TTorvoQoSLogCfgForm::btnCancelClick() {
    closeWindow();
}

void TTorvoQoSLogCfgForm::closeWindow() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->close();
            return;
        }
    close();
}
