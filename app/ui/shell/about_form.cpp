/*
 * Shows the program's about window: a name line, the release, program, library and hardware
 * versions, and a hidden debug version line. The versions are read from APInfo each time the
 * window is shown. A lower-case "v" toggles the debug line, whether the window or one of its two
 * controls has the focus; the event filter takes those keys from the controls and keyPressEvent
 * takes the ones that reach the window. OK closes the enclosing sub-window when there is one.
 */
#include "ui/shell/about_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include "core/shell/ap_info.h"
#include "widgets/place.h"

namespace {

// Places as designed; the labels are only moved.
constexpr qx::app::Place kPlaces[] = {
    {"Image1", 16, 8, 32, 32},   {"Label1", 56, 24, 0, 0},    {"Memo1", 16, 48, 201, 129},
    {"lblDebug", 16, 184, 0, 0}, {"btnOk", 144, 184, 75, 25},
};

} // namespace

TTorvoQoSAboutForm::TTorvoQoSAboutForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSAboutForm");
    // Closing destroys the form, so each opening of the about command builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* image = new QLabel(this);
    image->setObjectName("Image1");
    // Falls back to the style's computer icon when the application has no window icon.
    image->setPixmap(QApplication::windowIcon().isNull()
                         ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32)
                         : QApplication::windowIcon().pixmap(32, 32));
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setMinimumWidth(160);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    lblDebug = new QLabel(this);
    lblDebug->setObjectName("lblDebug");
    lblDebug->setMinimumWidth(120);
    // Stays hidden until the first "v".
    lblDebug->hide();
    btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    qx::app::placeControls(this, kPlaces);
    connect(btnOk, &QPushButton::clicked, this, &TTorvoQoSAboutForm::btnOkClick);
    // Key preview: the window sees "v" before the focused control does.
    for (QWidget* w : {static_cast<QWidget*>(Memo1), static_cast<QWidget*>(btnOk)})
        w->installEventFilter(this);
}

void TTorvoQoSAboutForm::FormShow() {
    const auto& info = qx::app::APInfo();
    Label1->setText("QX-250VT QoS");
    // Cleared first, so every new showing starts the lines afresh instead of adding to them.
    Memo1->clear();
    Memo1->appendPlainText(QString::fromStdString("Release date: " + info.ReleaseDate));
    Memo1->appendPlainText(QString::fromStdString("QX-250VT QoS version: " + info.APVersion));
    Memo1->appendPlainText(QString::fromStdString("API version: " + info.APIVersion));
    Memo1->appendPlainText("");
    Memo1->appendPlainText(QString::fromStdString("Hardware version: " + info.Device.hwVersion()));
}

void TTorvoQoSAboutForm::FormKeyPress(const QString& text) {
    if (text != "v")
        return;
    if (lblDebug->isVisible()) {
        lblDebug->hide();
    } else {
        // The debug version is read again on every showing, not kept from the first.
        lblDebug->setText(QString::fromStdString("HW Debug Version: " +
                                                 qx::app::APInfo().Device.hwDebugVersion()));
        // Resized to the new text, since the place table gives the label no size.
        lblDebug->adjustSize();
        lblDebug->show();
    }
}

void TTorvoQoSAboutForm::btnOkClick() {
    // The sub-window carries the close to this form; both are then destroyed.
    if (parentWidget())
        parentWidget()->close();
    else
        close();
}

QString TTorvoQoSAboutForm::versionText() const {
    return Memo1->toPlainText();
}

bool TTorvoQoSAboutForm::debugLineShown() const {
    return lblDebug->isVisible();
}

QString TTorvoQoSAboutForm::debugLine() const {
    return lblDebug->text();
}

void TTorvoQoSAboutForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Filled after the base class has handled the show, on every showing.
    FormShow();
}

void TTorvoQoSAboutForm::keyPressEvent(QKeyEvent* event) {
    FormKeyPress(event->text());
    // The base handler still runs, so the key goes on to its usual handling.
    QWidget::keyPressEvent(event);
}

bool TTorvoQoSAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        FormKeyPress(text);
        // Handled here: a key the control ignores would reach the window a second time.
        if (text == "v")
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
