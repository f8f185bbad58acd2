#include "ui/reports/chart_color_form.h"

#include "core/reports/chart_colors.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

using namespace qx::app;

namespace {

TTorvoQoSSetChartColorForm::ColorPicker& picker() {
    static TTorvoQoSSetChartColorForm::ColorPicker p = [](QWidget* parent, const QColor& initial) {
        return QColorDialog::getColor(initial, parent, "Color");
    };
    return p;
}

// A swatch that checks its radio button when clicked.
class Swatch : public QFrame {
public:
    Swatch(QRadioButton* radio, QWidget* parent) : QFrame(parent), radio_(radio) {
        setFrameShape(QFrame::Box);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent*) override { radio_->setChecked(true); }

private:
    QRadioButton* radio_;
};

} // namespace

void TTorvoQoSSetChartColorForm::setColorPicker(ColorPicker p) {
    picker() = std::move(p);
}

TTorvoQoSSetChartColorForm::TTorvoQoSSetChartColorForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSSetChartColorForm");
    setWindowTitle("Set Chart Color");
    FormCreate();
}

void TTorvoQoSSetChartColorForm::FormCreate() {
    // The designed 8-point face at 96 dpi.
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    resize(734, 402);
    auto* box = new QGroupBox("Edit Color", this);
    box->setGeometry(8, 4, 718, 350);
    auto* hint =
        new QLabel("Select item and click \"Edit Color\" button to change the color of item.", box);
    hint->setGeometry(12, 20, 694, 20);
    hint->setAutoFillBackground(true);
    QPalette hp = hint->palette();
    hp.setColor(QPalette::Window, QColor(255, 255, 0));
    hint->setPalette(hp);

    Group = new QButtonGroup(this);
    // Three columns: selected curves, unselected curves, then panel, axis and grid.
    for (int i = 0; i < kColorSwatches; ++i) {
        const int col = i < 8 ? 0 : i < 16 ? 1 : 2;
        const int row = i < 16 ? i % 8 : i - 16;
        auto* rb = new QRadioButton(QString::fromLatin1(SwatchCaption(i).data()), box);
        rb->setObjectName(QString(i < 8 ? "rbSelStream%1" : "rbUnSelStream%1").arg(i % 8 + 1));
        rb->setGeometry(12 + col * 238, 48 + row * 30, 180, 22);
        Group->addButton(rb, i);
        Radios[static_cast<size_t>(i)] = rb;
        auto* sw = new Swatch(rb, box);
        sw->setObjectName(QString::fromLatin1(SwatchName(i).data()));
        sw->setGeometry(12 + col * 238 + 184, 50 + row * 30, 40, 18);
        Frames[static_cast<size_t>(i)] = sw;
    }
    Radios[16]->setObjectName("rbPanel");
    Radios[17]->setObjectName("rbAxis");
    Radios[18]->setObjectName("rbGrid");
    Radios[0]->setChecked(true);

    auto widths = [box](const QString& text, int y) {
        auto* l = new QLabel(text, box);
        l->setGeometry(488, y, 144, 22);
        auto* cb = new QComboBox(box);
        cb->setGeometry(634, y, 60, 22);
        for (int w = kMinCurveWidth; w <= kMaxCurveWidth; ++w)
            cb->addItem(QString::number(w));
        return cb;
    };
    cbSelCurveWidth = widths("Selected Curve Width", 150);
    cbUnSelCurveWidth = widths("Unselected Curve Width", 180);
    btnEdtColor = new QPushButton("Edit Color", box);
    btnEdtColor->setGeometry(488, 300, 100, 28);

    btnOK = new QPushButton("Apply", this);
    btnOK->setGeometry(440, 364, 88, 28);
    btnDefault = new QPushButton("Default", this);
    btnDefault->setGeometry(536, 364, 88, 28);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setGeometry(632, 364, 88, 28);
    connect(btnEdtColor, &QPushButton::clicked, this, [this] { btnEdtColorClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    btnOK->setDefault(true);
}

void TTorvoQoSSetChartColorForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!Shown) {
        Shown = true;
        FormShow();
    }
}

void TTorvoQoSSetChartColorForm::FormShow() {
    if (const ColorReadResult r = LoadChartColors(APInfo().StartDir); r.error)
        showMessage(*r.error);
    NotifyChartColorsChanged();
    Swatches = SwatchesFromColors(chartColors());
    showSwatches();
}

void TTorvoQoSSetChartColorForm::showSwatches() {
    for (int i = 0; i < kColorSwatches; ++i) {
        QFrame* f = Frames[static_cast<size_t>(i)];
        QPalette p = f->palette();
        p.setColor(QPalette::Window, QColor::fromRgb(ColorRefToRgb(Swatches.colors[size_t(i)])));
        f->setPalette(p);
    }
    cbSelCurveWidth->setCurrentIndex(Swatches.selWidthIndex);
    cbUnSelCurveWidth->setCurrentIndex(Swatches.unselWidthIndex);
}

void TTorvoQoSSetChartColorForm::btnEdtColorClick() {
    const int i = Group->checkedId();
    if (i < 0 || i >= kColorSwatches)
        return;
    const QColor initial = QColor::fromRgb(ColorRefToRgb(Swatches.colors[size_t(i)]));
    const QColor chosen = picker()(this, initial);
    if (!chosen.isValid())
        return;
    Swatches.colors[size_t(i)] = RgbToColorRef(chosen.rgb() & 0xFFFFFFu);
    showSwatches();
}

void TTorvoQoSSetChartColorForm::btnDefaultClick() {
    Swatches = SwatchesFromColors(DefaultChartColors());
    showSwatches();
}

void TTorvoQoSSetChartColorForm::btnOKClick() {
    Swatches.selWidthIndex = cbSelCurveWidth->currentIndex();
    Swatches.unselWidthIndex = cbUnSelCurveWidth->currentIndex();
    chartColors() = ColorsFromSwatches(Swatches, chartColors());
    WriteColorFile(ColorFilePath(APInfo().StartDir), chartColors());
    NotifyChartColorsChanged();
    closeWindow();
}

void TTorvoQoSSetChartColorForm::btnCancelClick() {
    closeWindow();
}

void TTorvoQoSSetChartColorForm::closeWindow() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->close();
            return;
        }
    close();
}
