/*
 * A read-only text log in a window with Save, Clear and Close buttons; callers fill it through
 * memo(). Save asks, through a replaceable chooser, for an .alm file name in the start path's
 * Alarm folder. It then splits the text into lines, hands them to SaveAlarmFile and shows any
 * error it returns. Close closes the enclosing MDI sub-window if there is one, and otherwise only
 * hides the form.
 */
#include "ui/reports/alarm_form.h"

#include "core/reports/aux_settings.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"

#include <QDir>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qx::app;

namespace {

// One chooser is shared by every alarm form, so setSaveChooser swaps it for all of them. The
// default opens a QFileDialog filtered to *.alm files.
TTorvoQoSAlarmForm::SaveChooser& chooser() {
    static TTorvoQoSAlarmForm::SaveChooser c = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getSaveFileName(parent, "Save", folder, "alarm file (*.alm)");
    };
    return c;
}

} // namespace

void TTorvoQoSAlarmForm::setSaveChooser(SaveChooser c) {
    chooser() = std::move(c);
}

TTorvoQoSAlarmForm::TTorvoQoSAlarmForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSAlarmForm");
    setWindowTitle("Alarm");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnSave = new QPushButton("Save", this);
    btnClear = new QPushButton("Clear", this);
    btnClose = new QPushButton("Close", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClear);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    Memo1->clear();
}

void TTorvoQoSAlarmForm::btnSaveClick() {
    const QString folder = QString::fromStdString(StartPath("/Alarm/"));
    // The folder is created first, so the dialog can start in it even on first use.
    QDir().mkpath(folder);
    const QString name = chooser()(this, folder);
    if (name.isEmpty())
        return;
    std::vector<std::string> lines;
    const QString text = Memo1->toPlainText();
    // Empty text saves zero lines rather than one empty line, because splitting an empty string
    // would yield a single empty element.
    if (!text.isEmpty())
        for (const QString& l : text.split('\n'))
            lines.push_back(l.toStdString());
    if (const auto error = SaveAlarmFile(name.toStdString(), lines))
        showMessage(*error);
}

void TTorvoQoSAlarmForm::btnClearClick() {
    Memo1->clear();
}

void TTorvoQoSAlarmForm::btnCloseClick() {
    // Walks up the parents to the MDI sub-window that holds the form, so closing it also removes
    // the frame. With no such parent the form is only hidden.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->close();
            return;
        }
    hide();
}
