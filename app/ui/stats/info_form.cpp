/*
 * An information MDI window: a painted product picture, one sky-blue panel per port, and a status
 * bar. Each panel holds a MediaCircle and a media label. ShowPortMedia reads a port's media code
 * from APInfo, turns it into text and a colour with MediaLookFor, and updates that port's items.
 * Controls are placed from kPlaces by their object names. Closing the window only minimises it.
 */
#include "ui/stats/info_form.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStatusBar>

#include <array>

#include "api/media/media_look.h"
#include "core/shell/ap_info.h"
#include "core/shell/child_places.h"
#include "widgets/mdi_child.h"
#include "widgets/place.h"

// A filled circle in the colour of a media state.
class MediaCircle : public QWidget {
public:
    // The size is fixed at 15 by 15, which the circle in paintEvent fills.
    MediaCircle(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
        setFixedSize(15, 15);
    }
    void setColour(QColor c) {
        // update schedules a repaint with the new colour.
        colour_ = c;
        update();
    }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(colour_);
        // Inset by half a pixel: the circle spans 0.5 to 14.5, so the one-pixel black outline
        // stays inside the 15-pixel widget.
        p.drawEllipse(QRectF(0.5, 0.5, 14, 14));
    }

private:
    QColor colour_;
};

namespace {

// Places as designed; the port items in their panels, the labels the size of their text.
constexpr qx::app::Place kPlaces[] = {
    {"Image1", 0, 0, 320, 73},       {"Panel1", 3, 77, 157, 51},   {"Label2", 15, 8, 0, 0},
    {"spPAMedia", 13, 26, 0, 0},     {"lblPAMedia", 38, 27, 0, 0}, {"Panel3", 164, 75, 157, 53},
    {"Label3", 15, 8, 0, 0},         {"spPBMedia", 13, 26, 0, 0},  {"lblPBMedia", 38, 27, 0, 0},
    {"StatusBar1", 0, 141, 337, 17},
};

// Port A starts orange and Port B lime until ShowPortMedia first sets them; kSkyBlue is the panel
// background.
constexpr QColor kOrange(255, 128, 0);
constexpr QColor kLime(0, 255, 0);
constexpr QColor kSkyBlue(166, 202, 240);

// The product picture: the tester's name on a dark band, drawn rather than shipped.
class ProductPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A diagonal gradient; both lines of text are inset 12 pixels on each side.
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(20, 40, 90));
        g.setColorAt(1, QColor(40, 110, 170));
        p.fillRect(rect(), g);
        p.setPen(Qt::white);
        QFont f("Arial");
        f.setPixelSize(26);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(12, 6, width() - 24, 38), Qt::AlignLeft | Qt::AlignVCenter, "QX-250VT");
        f.setPixelSize(12);
        f.setBold(false);
        p.setFont(f);
        p.drawText(QRect(12, 44, width() - 24, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   "Two-port 10/100 Ethernet QoS tester");
    }
};

// A port's panel; names of the panel, its caption, circle and media label.
void portPanel(QWidget* parent, const std::array<const char*, 4>& names, const char* title,
               QLabel*& label, MediaCircle*& circle, QColor initial) {
    // The names array gives, in order, the object names of the panel, caption, circle and media
    // label. The label and circle are returned through the reference parameters.
    auto* panel = new QFrame(parent);
    panel->setObjectName(names[0]);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, kSkyBlue);
    panel->setPalette(pal);
    auto* caption = new QLabel(title, panel);
    caption->setObjectName(names[1]);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    circle = new MediaCircle(initial, panel);
    circle->setObjectName(names[2]);
    // The label shows "100 Full" until ShowPortMedia replaces it. Its minimum width keeps it at
    // least 110 pixels, though kPlaces sizes labels to their text.
    label = new QLabel("100 Full", panel);
    label->setObjectName(names[3]);
    label->setFont(bold);
    label->setMinimumWidth(110);
}

} // namespace

TTorvoQoSInfoForm::TTorvoQoSInfoForm(QMdiArea* area, QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSInfoForm");
    // An 11-pixel font set on the window, which its children inherit unless they set their own.
    QFont f("MS Sans Serif");
    f.setPixelSize(11);
    setFont(f);
    auto* picture = new ProductPicture(this);
    picture->setObjectName("Image1");
    portPanel(this, {"Panel1", "Label2", "spPAMedia", "lblPAMedia"}, "Port A Media Type",
              lblPAMedia, spPAMedia, kOrange);
    portPanel(this, {"Panel3", "Label3", "spPBMedia", "lblPBMedia"}, "Port B Media Type",
              lblPBMedia, spPBMedia, kLime);
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    status->setSizeGripEnabled(false);
    // kPlaces refers to the children by the object names set above, so placement runs once they
    // all exist.
    qx::app::placeControls(this, kPlaces);

    const auto& place = qx::app::kPlaceInfo;
    setWindowTitle(place.caption);
    sub_ = qx::app::addLongLivedChild(area, this, true);
    // Title, system menu and minimise button only; no maximise button is requested.
    sub_->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint);
    qx::app::showChildAt(sub_, place);
}

void TTorvoQoSInfoForm::ShowPortMedia(int port) {
    // Port 1 reads media code 1; every other value reads code 2 and updates the Port B items,
    // matching the label and circle choice below.
    const auto look =
        qx::stats::MediaLookFor(qx::app::APInfo().Device.mediaType(port == 1 ? 1 : 2));
    QLabel* label = port == 1 ? lblPAMedia : lblPBMedia;
    MediaCircle* circle = port == 1 ? spPAMedia : spPBMedia;
    label->setText(look.Text);
    circle->setColour(QColor(look.Red, look.Green, look.Blue));
}

QString TTorvoQoSInfoForm::mediaText(int port) const {
    return (port == 1 ? lblPAMedia : lblPBMedia)->text();
}

QColor TTorvoQoSInfoForm::mediaColor(int port) const {
    return (port == 1 ? spPAMedia : spPBMedia)->colour();
}

// Ignoring the event keeps the form alive.
void TTorvoQoSInfoForm::closeEvent(QCloseEvent* event) {
    // Lives until the process ends: closing only minimises it.
    event->ignore();
    sub_->showMinimized();
}
