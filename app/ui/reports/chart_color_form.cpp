/*
 * Edits chart colours and curve widths. Each of the kColorSwatches entries is a radio button
 * paired with a clickable colour swatch, and two combo boxes choose the selected and unselected
 * curve widths. On first show, colours are loaded from the start folder into the shared
 * chartColors(), converted into the working copy Swatches and painted. Edit Color and Default
 * change only that copy. Apply folds the copy back into chartColors(), writes the colour file and
 * calls NotifyChartColorsChanged; Cancel just closes, leaving chartColors() as loaded. kPlaces
 * gives the designed geometry against the object names set here.
 */
#include "ui/reports/chart_color_form.h"

#include "core/reports/chart_colors.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "widgets/place.h"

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

// Places as designed: the window, its group and the controls in the group, the buttons below.
constexpr Place kPlaces[] = {
    {"TTorvoQoSSetChartColorForm", 0, 0, 734, 402},
    {"GroupBox1", 8, 4, 718, 350},
    {"Label1", 12, 20, 694, 20},
    // Three columns of radio button and swatch: selected curves, unselected curves, then
    // panel, axis and grid.
    {"rbSelStream1", 12, 48, 180, 22},
    {"SelStream1Color", 196, 50, 40, 18},
    {"rbSelStream2", 12, 78, 180, 22},
    {"SelStream2Color", 196, 80, 40, 18},
    {"rbSelStream3", 12, 108, 180, 22},
    {"SelStream3Color", 196, 110, 40, 18},
    {"rbSelStream4", 12, 138, 180, 22},
    {"SelStream4Color", 196, 140, 40, 18},
    {"rbSelStream5", 12, 168, 180, 22},
    {"SelStream5Color", 196, 170, 40, 18},
    {"rbSelStream6", 12, 198, 180, 22},
    {"SelStream6Color", 196, 200, 40, 18},
    {"rbSelStream7", 12, 228, 180, 22},
    {"SelStream7Color", 196, 230, 40, 18},
    {"rbSelStream8", 12, 258, 180, 22},
    {"SelStream8Color", 196, 260, 40, 18},
    {"rbUnSelStream1", 250, 48, 180, 22},
    {"UnSelStream1Color", 434, 50, 40, 18},
    {"rbUnSelStream2", 250, 78, 180, 22},
    {"UnSelStream2Color", 434, 80, 40, 18},
    {"rbUnSelStream3", 250, 108, 180, 22},
    {"UnSelStream3Color", 434, 110, 40, 18},
    {"rbUnSelStream4", 250, 138, 180, 22},
    {"UnSelStream4Color", 434, 140, 40, 18},
    {"rbUnSelStream5", 250, 168, 180, 22},
    {"UnSelStream5Color", 434, 170, 40, 18},
    {"rbUnSelStream6", 250, 198, 180, 22},
    {"UnSelStream6Color", 434, 200, 40, 18},
    {"rbUnSelStream7", 250, 228, 180, 22},
    {"UnSelStream7Color", 434, 230, 40, 18},
    {"rbUnSelStream8", 250, 258, 180, 22},
    {"UnSelStream8Color", 434, 260, 40, 18},
    {"rbPanel", 488, 48, 180, 22},
    {"PanelColor", 672, 50, 40, 18},
    {"rbAxis", 488, 78, 180, 22},
    {"AxisColor", 672, 80, 40, 18},
    {"rbGrid", 488, 108, 180, 22},
    {"GridColor", 672, 110, 40, 18},
    {"Label2", 488, 150, 144, 22},
    {"cbSelCurveWidth", 634, 150, 60, 22},
    {"Label3", 488, 180, 144, 22},
    {"cbUnSelCurveWidth", 634, 180, 60, 22},
    {"btnEdtColor", 488, 300, 100, 28},
    // Below the group.
    {"btnOK", 440, 364, 88, 28},
    {"btnDefault", 536, 364, 88, 28},
    {"btnCancel", 632, 364, 88, 28},
};

// One picker is shared by every form, and setColorPicker replaces it for all of them. The default
// opens QColorDialog at the current swatch colour and returns an invalid colour on cancel.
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
        // Lets the palette's Window colour, set in showSwatches, fill the frame.
        setAutoFillBackground(true);
    }

protected:
    // Any press on the swatch selects its entry, so Edit Color then works on that entry; the press
    // is not handed on to QFrame.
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
    // 8 points at 96 dpi is 8 × 96 / 72 ≈ 10.7, rounded to 11 pixels. A pixel size keeps the text
    // fitting the fixed kPlaces geometry.
    f.setPixelSize(11);
    setFont(f);
    auto* box = new QGroupBox("Edit Color", this);
    box->setObjectName("GroupBox1");
    auto* hint =
        new QLabel("Select item and click \"Edit Color\" button to change the color of item.", box);
    hint->setObjectName("Label1");
    hint->setAutoFillBackground(true);
    QPalette hp = hint->palette();
    hp.setColor(QPalette::Window, QColor(255, 255, 0));
    hint->setPalette(hp);

    Group = new QButtonGroup(this);
    for (int i = 0; i < kColorSwatches; ++i) {
        auto* rb = new QRadioButton(QString::fromLatin1(SwatchCaption(i).data()), box);
        // Entries 0–7 are the selected streams and 8–15 the unselected ones, each numbered from 1.
        // For example, i = 10 gives rbUnSelStream3, since 10 % 8 + 1 = 3.
        rb->setObjectName(QString(i < 8 ? "rbSelStream%1" : "rbUnSelStream%1").arg(i % 8 + 1));
        // The button id is the swatch index, which btnEdtColorClick reads back through checkedId.
        Group->addButton(rb, i);
        Radios[static_cast<size_t>(i)] = rb;
        auto* sw = new Swatch(rb, box);
        sw->setObjectName(QString::fromLatin1(SwatchName(i).data()));
        Frames[static_cast<size_t>(i)] = sw;
    }
    // Needs kColorSwatches to be at least 19. These three entries take the panel, axis and grid
    // names, which the loop's stream pattern does not fit.
    Radios[16]->setObjectName("rbPanel");
    Radios[17]->setObjectName("rbAxis");
    Radios[18]->setObjectName("rbGrid");
    // Starts with the first entry checked, so Edit Color has an entry to work on from the start.
    Radios[0]->setChecked(true);

    auto widths = [box](const char* labelName, const QString& text, const char* name) {
        (new QLabel(text, box))->setObjectName(labelName);
        auto* cb = new QComboBox(box);
        cb->setObjectName(name);
        // Item k stands for width kMinCurveWidth + k, so a width index in Swatches is the combo's
        // current index.
        for (int w = kMinCurveWidth; w <= kMaxCurveWidth; ++w)
            cb->addItem(QString::number(w));
        return cb;
    };
    cbSelCurveWidth = widths("Label2", "Selected Curve Width", "cbSelCurveWidth");
    cbUnSelCurveWidth = widths("Label3", "Unselected Curve Width", "cbUnSelCurveWidth");
    btnEdtColor = new QPushButton("Edit Color", box);
    btnEdtColor->setObjectName("btnEdtColor");

    btnOK = new QPushButton("Apply", this);
    btnOK->setObjectName("btnOK");
    btnDefault = new QPushButton("Default", this);
    btnDefault->setObjectName("btnDefault");
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    placeControls(this, kPlaces);
    connect(btnEdtColor, &QPushButton::clicked, this, [this] { btnEdtColorClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    btnOK->setDefault(true);
}

void TTorvoQoSSetChartColorForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loading runs on the first show only, so hiding and showing the form again keeps unapplied
    // edits.
    if (!Shown) {
        Shown = true;
        FormShow();
    }
}

void TTorvoQoSSetChartColorForm::FormShow() {
    // A load error is reported but does not stop the form; it continues with whatever
    // chartColors() then holds.
    if (const ColorReadResult r = LoadChartColors(APInfo().StartDir); r.error)
        showMessage(*r.error);
    NotifyChartColorsChanged();
    // The form works on a copy; chartColors() changes only on Apply.
    Swatches = SwatchesFromColors(chartColors());
    showSwatches();
}

void TTorvoQoSSetChartColorForm::showSwatches() {
    for (int i = 0; i < kColorSwatches; ++i) {
        QFrame* f = Frames[static_cast<size_t>(i)];
        QPalette p = f->palette();
        // Stored values are colour references, converted to RGB for display and converted back
        // with RgbToColorRef when edited.
        p.setColor(QPalette::Window, QColor::fromRgb(ColorRefToRgb(Swatches.colors[size_t(i)])));
        f->setPalette(p);
    }
    cbSelCurveWidth->setCurrentIndex(Swatches.selWidthIndex);
    cbUnSelCurveWidth->setCurrentIndex(Swatches.unselWidthIndex);
}

void TTorvoQoSSetChartColorForm::btnEdtColorClick() {
    const int i = Group->checkedId();
    // Guards against -1, which QButtonGroup returns when no button is checked.
    if (i < 0 || i >= kColorSwatches)
        return;
    const QColor initial = QColor::fromRgb(ColorRefToRgb(Swatches.colors[size_t(i)]));
    const QColor chosen = picker()(this, initial);
    // An invalid colour means the picker was cancelled, so nothing changes.
    if (!chosen.isValid())
        return;
    // Masks off the alpha byte so only the 24 RGB bits are converted. For example, 0xFF336699
    // becomes 0x336699.
    Swatches.colors[size_t(i)] = RgbToColorRef(chosen.rgb() & 0xFFFFFFu);
    showSwatches();
}

void TTorvoQoSSetChartColorForm::btnDefaultClick() {
    // Resets only the working copy and the display; nothing is saved until Apply, and Cancel still
    // discards the reset.
    Swatches = SwatchesFromColors(DefaultChartColors());
    showSwatches();
}

void TTorvoQoSSetChartColorForm::btnOKClick() {
    // Widths are read here rather than on each combo change, so they reach Swatches only on Apply.
    Swatches.selWidthIndex = cbSelCurveWidth->currentIndex();
    Swatches.unselWidthIndex = cbUnSelCurveWidth->currentIndex();
    // The shared colours change first, so the written file and the notification both see the new
    // values.
    chartColors() = ColorsFromSwatches(Swatches, chartColors());
    WriteColorFile(ColorFilePath(APInfo().StartDir), chartColors());
    NotifyChartColorsChanged();
    closeWindow();
}

void TTorvoQoSSetChartColorForm::btnCancelClick() {
    closeWindow();
}

void TTorvoQoSSetChartColorForm::closeWindow() {
    // Closes the enclosing MDI sub-window, frame included, when there is one; otherwise the form
    // itself is closed.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->close();
            return;
        }
    close();
}
