/*
 * A knob control that picks one of a list of captioned positions spread over an arc; its captions
 * start as the rate scale captions. Painting and hit testing both work from geometry(), recomputed
 * from the font and current size, and from angleOf, which spreads the positions over sweep_
 * degrees centred on the top. Clicks, drags, the wheel and the keys all end in setPosition, which
 * clamps to the captions and emits positionChanged only when the position really changes.
 */
#include "widgets/rotary_switch.h"

#include "core/reports/rate_scale.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qx::app {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Degrees run clockwise from the top, because y grows downwards: 0 is straight up and 90 is to the
// right.
QPointF onCircle(const QPointF& centre, double radius, double degrees) {
    const double a = degrees * kPi / 180.0;
    return {centre.x() + radius * std::sin(a), centre.y() - radius * std::cos(a)};
}

} // namespace

RotarySwitch::RotarySwitch(QWidget* parent) : QWidget(parent) {
    for (std::string_view c : kRateScaleCaptions)
        captions_ << QString::fromLatin1(c.data(), static_cast<qsizetype>(c.size()));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Scale"));
}

void RotarySwitch::setCaptions(const QStringList& captions) {
    captions_ = captions;
    const int old = position_;
    // With no captions the position becomes 0, and a position past the end of a shorter list is
    // clamped to its last entry and reported.
    position_ = std::clamp(position_, 0, std::max(0, count() - 1));
    updateGeometry();
    update();
    if (position_ != old)
        emit positionChanged(position_);
}

void RotarySwitch::setPosition(int position) {
    // Example: with five captions, 7 becomes 4 and -1 becomes 0; an unchanged result emits
    // nothing.
    const int p = std::clamp(position, 0, std::max(0, count() - 1));
    if (p == position_)
        return;
    position_ = p;
    update();
    emit positionChanged(position_);
}

void RotarySwitch::setSweepDegrees(double degrees) {
    sweep_ = std::clamp(degrees, 0.0, 360.0);
    update();
}

QSize RotarySwitch::sizeHint() const {
    return {175, 125};
}
QSize RotarySwitch::minimumSizeHint() const {
    return {110, 90};
}

RotarySwitch::Geometry RotarySwitch::geometry() const {
    const QFontMetricsF fm(font());
    double labelW = 0;
    for (const QString& c : captions_)
        labelW = std::max(labelW, fm.horizontalAdvance(c));
    const double labelH = fm.height();
    // The labels stand outside the knob; keep room for the widest one on each side.
    const double rx = width() / 2.0 - labelW - 4;
    const double ry = height() / 2.0 - labelH - 2;
    // Example at 175 by 125 with labels 30 wide and 14 high: rx 53.5, ry 46.5, a knob radius of
    // 42.5 and labels on radius 55.5.
    const double knob = std::max(8.0, std::min(rx, ry) - 4);
    return {QPointF(width() / 2.0, height() / 2.0 + 2), knob, knob + 6 + labelH / 2};
}

double RotarySwitch::angleOf(int position) const {
    const int n = count();
    if (n <= 1)
        return 0;
    // A full circle would put the last position on the first: share it out over n steps.
    const double steps = sweep_ >= 360.0 ? n : n - 1;
    // Example: a 270 degree sweep over ten positions puts them 30 degrees apart, from -135 to 135;
    // a full 360 over four positions gives -180, -90, 0 and 90.
    return -sweep_ / 2.0 + position * sweep_ / steps;
}

int RotarySwitch::positionAt(const QPointF& point) const {
    const QPointF d = point - geometry().centre;
    // Within 2 px of the centre the angle means nothing, so no position is chosen; the same holds
    // for an empty list.
    if (std::hypot(d.x(), d.y()) < 2.0 || count() == 0)
        return -1;
    const double a = std::atan2(d.x(), -d.y()) * 180.0 / kPi;
    int best = 0;
    double bestDist = 1e9;
    for (int p = 0; p < count(); ++p) {
        // remainder wraps the difference into -180..180, so 179 and -180 are 1 degree apart; on a
        // tie the lower position wins.
        double dist = std::fabs(std::remainder(a - angleOf(p), 360.0));
        if (dist < bestDist) {
            bestDist = dist;
            best = p;
        }
    }
    return best;
}

void RotarySwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometry();
    const QPalette& pal = palette();

    // Ticks and labels, the current one bold.
    const QFontMetricsF fm(font());
    for (int i = 0; i < count(); ++i) {
        const double a = angleOf(i);
        p.setPen(QPen(pal.color(QPalette::WindowText), 1.2));
        p.drawLine(onCircle(g.centre, g.knobRadius + 1, a),
                   onCircle(g.centre, g.knobRadius + 5, a));
        QFont f = font();
        f.setBold(i == position_);
        p.setFont(f);
        const QFontMetricsF fmi(f);
        const QString& text = captions_[i];
        const double w = fmi.horizontalAdvance(text);
        const double h = fm.height();
        // Anchor the label so it grows away from the knob on either side.
        const QPointF at = onCircle(g.centre, g.labelRadius, a);
        const double s = std::sin(a * kPi / 180.0);
        // s is 1 on the right and -1 on the left, so right-hand labels start at the anchor,
        // left-hand ones end there, and labels at the top are centred on it.
        const double x = at.x() - w / 2.0 + s * w / 2.0;
        const QRectF box(x, at.y() - h / 2.0, w, h);
        p.drawText(box, Qt::AlignCenter, text);
    }

    // The knob with its pointer.
    QRadialGradient grad(g.centre - QPointF(g.knobRadius / 3, g.knobRadius / 3),
                         g.knobRadius * 1.4);
    // The gradient is centred up and to the left of the knob's centre and is lighter there, which
    // gives the knob a lit look.
    grad.setColorAt(0, pal.color(QPalette::Light));
    grad.setColorAt(1, pal.color(QPalette::Mid));
    p.setPen(QPen(pal.color(QPalette::Shadow), 1));
    p.setBrush(grad);
    p.drawEllipse(g.centre, g.knobRadius, g.knobRadius);
    const double a = angleOf(position_);
    p.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(onCircle(g.centre, g.knobRadius * 0.25, a), onCircle(g.centre, g.knobRadius - 3, a));

    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(g.centre, g.knobRadius + 2.5, g.knobRadius + 2.5);
    }
}

void RotarySwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Taking focus on a click lets the keys and the focus ring follow at once; a press in the
    // centre only takes focus.
    setFocus(Qt::MouseFocusReason);
    const int p = positionAt(event->position());
    if (p >= 0)
        setPosition(p);
}

void RotarySwitch::mouseMoveEvent(QMouseEvent* event) {
    // Without mouse tracking Qt sends moves only while a button is held; this check makes only
    // left-button drags turn the knob.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int p = positionAt(event->position());
    if (p >= 0)
        setPosition(p);
}

void RotarySwitch::wheelEvent(QWheelEvent* event) {
    const int dy = event->angleDelta().y();
    if (dy == 0) {
        // Each event moves exactly one step, whatever its delta; a purely horizontal scroll is
        // ignored so that the parent can take it.
        event->ignore();
        return;
    }
    // Turning the wheel away from the user turns the knob clockwise.
    setPosition(position_ + (dy > 0 ? 1 : -1));
    event->accept();
}

void RotarySwitch::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        setPosition(position_ + 1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        setPosition(position_ - 1);
        break;
    case Qt::Key_Home:
        setPosition(0);
        break;
    case Qt::Key_End:
        // With no captions End asks for -1, which setPosition clamps to 0.
        setPosition(count() - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace qx::app
