/*
 * A MAC address edit made of six two-digit hexadecimal fields inside one framed control, with
 * dashes painted between them. Each field's text change updates octets_ and the matching pair of
 * text_ and emits changed; typing two digits moves on to the next field. The event filter on every
 * field handles click selection, Tab leaving the control, arrow keys crossing fields, and pasting
 * a whole address through ParsePastedMac. setText and pasteAddress write through setFieldText,
 * which passes only pairs IsMacPair accepts; every validator holds a reference to charCase_, so a
 * case change applies to later typing.
 */
#include "ui/config/mac_address.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QValidator>

#include <algorithm>

namespace qx::app {

namespace {

// Takes up to two hexadecimal digits and puts them in the control's case; refuses anything else,
// typed or pasted.
class HexPairValidator final : public QValidator {
public:
    // Keeps a reference to the control's charCase_; the validator is owned by a field, which is a
    // child of the control.
    HexPairValidator(const CharCase& charCase, QObject* parent)
        : QValidator(parent), charCase_(charCase) {}

    // Empty input is Acceptable; the input is rewritten in place to the control's case, and any
    // other case setting keeps the digits as typed.
    State validate(QString& input, int&) const override {
        if (input.size() > 2)
            return Invalid;
        for (QChar c : input)
            if (!isHex(c))
                return Invalid;
        if (charCase_ == CharCase::Upper)
            input = input.toUpper();
        else if (charCase_ == CharCase::Lower)
            input = input.toLower();
        return Acceptable;
    }

private:
    static bool isHex(QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }
    const CharCase& charCase_;
};

} // namespace

TMacAddress::TMacAddress(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    // The control takes the focus from Tab and passes it to its first field; the fields
    // themselves are not Tab stops, and Tab in a field leaves the control.
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < 6; ++i) {
        auto* f = new QLineEdit(QStringLiteral("00"), this);
        // The object names run from kFirstFieldId to kFirstFieldId + 5.
        f->setObjectName(QString::number(kFirstFieldId + i));
        f->setFrame(false);
        f->setAlignment(Qt::AlignCenter);
        f->setMaxLength(2);
        f->setFocusPolicy(Qt::ClickFocus);
        f->setValidator(new HexPairValidator(charCase_, f));
        f->setTextMargins(0, 0, 0, 0);
        f->setContentsMargins(0, 0, 0, 0);
        f->installEventFilter(this);
        // textChanged follows program writes as well as typing; textEdited follows typing only, so
        // only typing advances to the next field.
        connect(f, &QLineEdit::textChanged, this, [this, i] { fieldChanged(i); });
        connect(f, &QLineEdit::textEdited, this, [this, i] { fieldEdited(i); });
        fields_[i] = f;
    }
    resize(sizeHint());
    placeFields();
}

int TMacAddress::dashWidth() const {
    return fontMetrics().horizontalAdvance(QLatin1Char('-'));
}

int TMacAddress::fieldWidth() const {
    // Seven dash widths are kept: one before each field and one after the last. For a 130-pixel
    // contents width and 4-pixel dashes, (130 − 28) / 6 = 17 per field; a narrower control gives
    // 0, not a negative width.
    return std::max(0, (contentsRect().width() - 7 * dashWidth()) / 6);
}

void TMacAddress::placeFields() {
    const QRect r = contentsRect();
    const int fw = fieldWidth();
    const int dw = dashWidth();
    for (int i = 0; i < 6; ++i)
        fields_[i]->setGeometry(r.left() + i * (fw + dw) + dw, r.top(), fw, r.height());
}

void TMacAddress::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::Text));
    const QRect r = contentsRect();
    const int fw = fieldWidth();
    const int dw = dashWidth();
    // Dashes are drawn only in the five gaps between fields; the outer gaps stay blank.
    for (int i = 1; i < 6; ++i)
        p.drawText(QRect(r.left() + i * (fw + dw), r.top(), dw, r.height()), Qt::AlignCenter,
                   QStringLiteral("-"));
}

void TMacAddress::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeFields();
}

void TMacAddress::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        placeFields();
}

void TMacAddress::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    // The focus reason is passed on, so the field sees how the control was reached.
    fields_[0]->setFocus(event->reason());
    fields_[0]->selectAll();
}

void TMacAddress::leave(bool forward) {
    // The nearest Tab stop outside this control, in the window's focus chain.
    QWidget* w = forward ? fields_[5]->nextInFocusChain() : previousInFocusChain();
    while (w && w != this) {
        const bool inside = isAncestorOf(w);
        if (!inside && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(window()) && !w->focusProxy()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    }
}

bool TMacAddress::eventFilter(QObject* watched, QEvent* event) {
    // The field's index, or 6 when the watched object is not one of the fields.
    const int i =
        static_cast<int>(std::find(fields_.begin(), fields_.end(), watched) - fields_.begin());
    if (i >= 6)
        return QFrame::eventFilter(watched, event);
    QLineEdit* f = fields_[i];
    if (event->type() == QEvent::FocusIn) {
        // A click selects the field's digits, so typing replaces them; queued, because the
        // click itself places the caret after the focus came.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            QTimer::singleShot(0, f, &QLineEdit::selectAll);
        return false;
    }
    if (event->type() == QEvent::ContextMenu) {
        // The menu's Paste takes a whole address too.
        QMenu* menu = f->createStandardContextMenu();
        // The menu deletes itself once closed, so each right click makes a fresh one.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QLatin1String("edit-paste")) {
                // The field's own paste is replaced: a whole address fills all six fields,
                // anything else falls back to the field's normal paste, still checked by the
                // validator.
                disconnect(a, &QAction::triggered, nullptr, nullptr);
                connect(a, &QAction::triggered, f, [this, f] {
                    if (!pasteAddress(QGuiApplication::clipboard()->text()))
                        f->paste();
                });
            }
        }
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        // Consumed so the field does not open its own context menu as well.
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A clipboard text that is not an address falls through to the field's ordinary paste.
    if (key->matches(QKeySequence::Paste) && pasteAddress(QGuiApplication::clipboard()->text()))
        return true;
    // Tab and Shift+Tab go to the window's next or previous control, not to the next field.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        // Ctrl or Alt with Tab is left to the default handling.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        leave(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return false; // selecting with the keyboard stays inside the field
    // Left at the start of a field moves to the end of the previous one; Right at the end moves to
    // the start of the next. At the first or last field the key stays in the field.
    if (key->key() == Qt::Key_Left && f->cursorPosition() == 0 && !f->hasSelectedText() && i > 0) {
        fields_[i - 1]->setFocus(Qt::OtherFocusReason);
        fields_[i - 1]->setCursorPosition(fields_[i - 1]->text().size());
        return true;
    }
    if (key->key() == Qt::Key_Right && f->cursorPosition() == f->text().size() &&
        !f->hasSelectedText() && i < 5) {
        fields_[i + 1]->setFocus(Qt::OtherFocusReason);
        fields_[i + 1]->deselect();
        fields_[i + 1]->setCursorPosition(0);
        return true;
    }
    return false;
}

void TMacAddress::fieldChanged(int index) {
    const std::optional<uint8_t> v = MacFieldValue(fields_[index]->text().toStdString());
    // Text that gives no value counts as octet 0. The pair at 3 × index in text_ is replaced, so
    // index 2 rewrites characters 6 and 7.
    octets_[index] = v.value_or(0);
    const std::string pair = FormatMacText(octets_, charCase_).substr(3 * index, 2);
    text_.replace(3 * index, 2, pair);
    emit changed(index);
}

void TMacAddress::fieldEdited(int index) {
    // Two digits typed: the next octet follows, its digits selected to be typed over.
    QLineEdit* f = fields_[index];
    // Requiring the caret at 2 means that editing a digit in the middle does not jump ahead.
    if (index < 5 && f->text().size() == 2 && f->cursorPosition() == 2) {
        fields_[index + 1]->setFocus(Qt::OtherFocusReason);
        fields_[index + 1]->selectAll();
    }
}

bool TMacAddress::pasteAddress(const QString& text) {
    const std::optional<MacOctets> octets = ParsePastedMac(text.toStdString());
    if (!octets)
        return false;
    const std::string formatted =
        FormatMacText(*octets, charCase_ == CharCase::Lower ? CharCase::Lower : CharCase::Upper);
    for (int i = 0; i < 6; ++i)
        setFieldText(i, QString::fromStdString(formatted.substr(3 * i, 2)));
    return true;
}

void TMacAddress::setFieldText(int index, const QString& pair) {
    // A pair that IsMacPair rejects leaves the field unchanged, with no error.
    if (IsMacPair(pair.toStdString()))
        fields_[index]->setText(pair);
}

std::optional<ErrorMessage> TMacAddress::setText(const QString& text) {
    std::vector<std::string> pairs;
    // On error no field changes and the error is returned; otherwise only as many fields as
    // CheckMacText returned pairs are written.
    if (auto error = CheckMacText(text.toStdString(), charCase_, pairs))
        return error;
    for (size_t i = 0; i < pairs.size(); ++i)
        setFieldText(static_cast<int>(i), QString::fromStdString(pairs[i]));
    return std::nullopt;
}

void TMacAddress::setCharCase(CharCase charCase) {
    charCase_ = charCase;
    for (int i = 0; i < 6; ++i) {
        // Each field is rewritten in the new case, and its textChanged updates the pair of text_
        // from the unchanged octet.
        const std::string t = ApplyCharCase(fields_[i]->text().toStdString(), charCase);
        fields_[i]->setText(QString::fromStdString(t));
    }
    text_ = FormatMacText(octets_, charCase_); // digits need not change for the text to
}

} // namespace qx::app
