/*
 * A frameless splash window that deletes itself when closed. Its caption and geometry come from
 * kPlaceSplash. It shows the version label over a picture painted in code.
 */
#include "ui/shell/startup_form.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include "core/shell/ap_info.h"
#include "core/shell/child_places.h"

TTorvoQosStartupForm::TTorvoQosStartupForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("TTorvoQosStartupForm");
    setAttribute(Qt::WA_DeleteOnClose);
    const auto& place = qx::app::kPlaceSplash;
    setWindowTitle(place.caption);
    setGeometry(place.left, place.top, place.width, place.height);
    auto* lblver = new QLabel(qx::app::kAPVersion, this);
    lblver->setObjectName("lblver");
    QFont f = lblver->font();
    f.setPixelSize(13);
    f.setBold(true);
    lblver->setFont(f);
    lblver->setStyleSheet("color: white");
    // A fixed pixel position in the painted picture; adjustSize then fits the label to the version
    // text.
    lblver->move(408, 288);
    lblver->adjustSize();
}

void TTorvoQosStartupForm::paintEvent(QPaintEvent*) {
    // The splash picture: drawn, so the program carries no image files.
    QPainter p(this);
    // A vertical gradient, dark at the top, that fills the whole window before the two centred
    // lines are drawn.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(20, 40, 90));
    g.setColorAt(1, QColor(40, 110, 170));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont f("Arial");
    f.setPixelSize(40);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 90, width(), 60), Qt::AlignHCenter | Qt::AlignVCenter, "QX-250VT QoS");
    f.setPixelSize(15);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 150, width(), 30), Qt::AlignHCenter | Qt::AlignVCenter,
               "Connecting to the tester ...");
}
