/*
 * Edits the program's test configuration held in APInfo().Cfg through a fixed-layout form:
 * direction, test time, media types, receive utilisation, the stream grid, MAC addresses and the
 * frame-gap converter. CfgToForm turns the configuration into CfgFormValues and showValues puts
 * them into the controls; values reads the controls back and FormToCfg writes them into the
 * configuration, and both directions pass the stream packet rates on to the decoder inputs.
 * Entries are checked when they are left: the grid when focus leaves it or the current row
 * changes, the test time when its field loses focus. Each show made by the program rereads
 * testcfg.cfg outside demo mode, and Apply writes it back.
 */
#include "ui/config/cfg_form.h"

#include "core/config/cfg_file.h"
#include "core/config/cfg_form_rules.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "ui/config/cfg_grid.h"
#include "ui/config/mac_address.h"
#include "ui/config/vt_ifg_converter.h"
#include "widgets/place.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSignalBlocker>

using namespace qx::app;

namespace {

// Places and sizes of every control, relative to its group (or the window), in one table.
constexpr Place kPlaces[] = {
    {"TTorvoQoSCfgForm", 0, 0, 795, 411},
    // Left column.
    {"gbDirection", 6, 4, 272, 50},
    {"cbDirection", 10, 20, 252, 22},
    {"gbTestTime", 6, 58, 272, 50},
    {"lblTestTime", 10, 23, 130, 18},
    {"edtTestTime", 142, 20, 120, 22},
    {"gbMediaType", 6, 112, 272, 76},
    {"lblTxMedia", 10, 23, 110, 18},
    {"cbTxMediaType", 122, 20, 140, 22},
    {"lblRxMedia", 10, 49, 110, 18},
    {"cbRxMediaType", 122, 46, 140, 22},
    {"gbBandwidth", 6, 192, 272, 160},
    {"memBandwidth", 8, 20, 256, 60},
    {"lblRxUtil", 10, 93, 130, 18},
    {"cbRxUtil", 142, 90, 120, 22},
    {"lblRxBWCaption", 10, 123, 130, 18},
    {"lblRxBW", 142, 123, 120, 18},
    // The stream group with its grid, MAC and frame-gap groups.
    {"gbStreams", 284, 4, 506, 348},
    {"lblCoSNote", 10, 18, 486, 18},
    {"ASGCfg", 10, 38, 0, 0}, // sized to show every cell
    {"gbMac", 10, 246, 228, 92},
    {"lblDA", 10, 28, 20, 18},
    {"edtDA", 36, 26, 182, 21},
    {"lblSA", 10, 58, 20, 18},
    {"edtSA", 36, 56, 182, 21},
    {"gbFrameGap", 244, 246, 252, 92},
    {"IFGConverter", 8, 24, 0, 0}, // its own size
    {"btnSetUtility", 200, 51, 44, 24},
    // Bottom row.
    {"btnSaveCfg", 424, 362, 86, 28},
    {"btnLoadCfg", 516, 362, 86, 28},
    {"btnOK", 608, 362, 86, 28},
    {"btnCancel", 700, 362, 86, 28},
    // Never shown.
    {"edtOffGap", 10, 380, 80, 22},
    {"lblOffGap", 100, 380, 120, 18},
};

// The item index is the direction that values and showValues exchange, so the order of these texts
// is part of the configuration mapping.
const char* const kDirections[] = {"Port A ----> Port B", "Port B ----> Port A"};
// Indices 0 and 1 are the media values the rules see; both media combos start out at index 1.
const char* const kMedia[] = {"NWay 10 Full", "NWay 100 Full"};
constexpr const char* kDialogFilter = "Configuration File(*.cfg)";

// Every control gets an objectName because placeControls finds its place in kPlaces by that name.
QGroupBox* group(QWidget* parent, const char* name, const char* title) {
    auto* g = new QGroupBox(QString::fromLatin1(title), parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

QLabel* label(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QComboBox* combo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Not auto-default, so the button does not become the default button when it gets focus.
QPushButton* button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// True for the container itself or any descendant, such as the grid's cell editor; a null widget
// is never inside.
bool inside(const QWidget* w, const QWidget* container) {
    return w && (w == container || container->isAncestorOf(w));
}

} // namespace

// The controls must exist and be named before they are placed, and placed before the handlers are
// connected.
TTorvoQoSCfgForm::TTorvoQoSCfgForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSCfgForm");
    setWindowTitle("Set Test Configuration");
    // The fixed column widths and places are sized for a compact dialog font.
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    createControls();
    placeControls();
    connectHandlers();
    IFGConverter->SetUnitDisplay(8, 60, 10, 1, 4);
}

TTorvoQoSCfgForm::~TTorvoQoSCfgForm() {
    // Focus moves while the controls go; the grid must not be read then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TTorvoQoSCfgForm::createControls() {
    // Created in the order Tab visits them.
    QGroupBox* gb = group(this, "gbDirection", "Test Direction");
    cbDirection = combo(gb, "cbDirection");
    for (const char* d : kDirections)
        cbDirection->addItem(QString::fromLatin1(d));

    gb = group(this, "gbTestTime", "Test Time");
    label(gb, "lblTestTime", "Test Time (Second)");
    // The field starts at 120 seconds, inside the 5 to 3600 range its tooltip names.
    edtTestTime = new QLineEdit(QStringLiteral("120"), gb);
    edtTestTime->setObjectName("edtTestTime");
    edtTestTime->setToolTip("5 ~ 3600");
    // Digits and blanks only, typed or pasted; the range is brought in on leaving.
    edtTestTime->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9 ]*")), edtTestTime));

    gb = group(this, "gbMediaType", "Media Type");
    label(gb, "lblTxMedia", "Transmit Port");
    cbTxMediaType = combo(gb, "cbTxMediaType");
    label(gb, "lblRxMedia", "Receive Port");
    cbRxMediaType = combo(gb, "cbRxMediaType");
    for (QComboBox* c : {cbTxMediaType, cbRxMediaType}) {
        for (const char* m : kMedia)
            c->addItem(QString::fromLatin1(m));
        c->setCurrentIndex(1);
    }

    gb = group(this, "gbBandwidth", "Bandwidth between Receive Port and DUT");
    memBandwidth = new QPlainTextEdit(gb);
    memBandwidth->setObjectName("memBandwidth");
    memBandwidth->setPlainText("Besides receiving stream packets from DUT, \n"
                               "receive port sends pause packets to control\n"
                               "bandwidth between itself and DUT.");
    memBandwidth->setReadOnly(true);
    memBandwidth->setFocusPolicy(Qt::NoFocus);
    memBandwidth->setLineWrapMode(QPlainTextEdit::NoWrap);
    memBandwidth->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memBandwidth->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    label(gb, "lblRxUtil", "Available Utilization");
    cbRxUtil = combo(gb, "cbRxUtil");
    // Twenty-one items from 0% to 100% in steps of 5, so index i means i × 5%; the default index
    // 10 is 50%.
    for (int i = 0; i <= 20; ++i)
        cbRxUtil->addItem(QStringLiteral("%1%").arg(i * 5));
    cbRxUtil->setMaxVisibleItems(21);
    cbRxUtil->setCurrentIndex(10);
    label(gb, "lblRxBWCaption", "Available Bandwidth");
    lblRxBW = label(gb, "lblRxBW", "");
    // The starting text uses the same utilisation index and receive media index that the combos
    // start with.
    lblRxBW->setText(QString::fromStdString(RxBandwidthText(10, 1)));

    QGroupBox* streams = group(this, "gbStreams", "Stream Configuration of Transmit Port");
    lblCoSNote = label(streams, "lblCoSNote",
                       "CoS 7 means the stream owns the highest priority in VLAN QoS function.");
    ASGCfg = new CfgGrid(streams);
    ASGCfg->setTabKeyNavigation(false); // Tab leaves the grid; arrows move between cells

    gb = group(streams, "gbMac", "MAC Configuration");
    label(gb, "lblDA", "DA");
    edtDA = new TMacAddress(gb);
    edtDA->setObjectName("edtDA");
    label(gb, "lblSA", "SA");
    edtSA = new TMacAddress(gb);
    edtSA->setObjectName("edtSA");
    // Upper-case mode applies to both MAC fields.
    for (TMacAddress* m : {edtDA, edtSA})
        m->setCharCase(CharCase::Upper);

    gb = group(streams, "gbFrameGap", "Frame Gap");
    IFGConverter = new TVTIFGConverter(gb);
    IFGConverter->setObjectName("IFGConverter");
    btnSetUtility = button(gb, "btnSetUtility", "Set");

    btnSaveCfg = button(this, "btnSaveCfg", "Save Config");
    btnLoadCfg = button(this, "btnLoadCfg", "Load Config");
    btnOK = button(this, "btnOK", "Apply");
    btnCancel = button(this, "btnCancel", "Cancel");

    // The pause offset CalcPauseGap reads; never shown.
    edtOffGap = new QLineEdit(QStringLiteral("FFFF"), this);
    edtOffGap->setObjectName("edtOffGap");
    // Seven characters fit the widest offset the hidden label names.
    edtOffGap->setMaxLength(7);
    edtOffGap->hide();
    lblOffGap = label(this, "lblOffGap", "0x60 ~ 0x1FFFE00");
    lblOffGap->hide();

    // Both dialogs are created once as Qt's own dialog, so the folder and file mode can be set on
    // them before each exec.
    for (QFileDialog** d : {&OpenDialog1, &SaveDialog1}) {
        *d = new QFileDialog(this, QString(), QString(), QString::fromLatin1(kDialogFilter));
        (*d)->setOption(QFileDialog::DontUseNativeDialog);
    }
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    SaveDialog1->setObjectName("SaveDialog1");
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets ".cfg", so "lab" is saved as "lab.cfg".
    SaveDialog1->setDefaultSuffix("cfg");
}

void TTorvoQoSCfgForm::placeControls() {
    qx::app::placeControls(this, kPlaces);
    // The grid's entry in the table has a zero size, so it is resized after placement to show
    // every cell.
    ASGCfg->resize(ASGCfg->fullSize());
    // The window's size from the table becomes its minimum, so the fixed places are never cut off.
    setMinimumSize(size());
}

void TTorvoQoSCfgForm::connectHandlers() {
    connect(btnOK, &QPushButton::clicked, this, &TTorvoQoSCfgForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TTorvoQoSCfgForm::btnCancelClick);
    connect(btnSaveCfg, &QPushButton::clicked, this, &TTorvoQoSCfgForm::btnSaveCfgClick);
    connect(btnLoadCfg, &QPushButton::clicked, this, &TTorvoQoSCfgForm::btnLoadCfgClick);
    connect(btnSetUtility, &QPushButton::clicked, this, &TTorvoQoSCfgForm::btnSetUtilityClick);
    connect(cbTxMediaType, &QComboBox::currentIndexChanged, this,
            &TTorvoQoSCfgForm::cbTxMediaTypeChange);
    connect(cbRxMediaType, &QComboBox::currentIndexChanged, this,
            &TTorvoQoSCfgForm::cbRxMediaTypeChange);
    connect(cbRxUtil, &QComboBox::currentIndexChanged, this, &TTorvoQoSCfgForm::cbRxUtilChange);
    connect(ASGCfg, &CfgGrid::checkBoxClicked, this, &TTorvoQoSCfgForm::ASGCfgCheckBoxClick);
    connect(ASGCfg, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) {
                // Only a move to another row counts; the first current cell has a previous row of
                // -1 and moves within a row do nothing.
                if (previousRow >= 0 && row != previousRow)
                    ASGCfgRowChanging();
            });
    // The grid is left when the focus goes from it or its cell editor to another control.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // A null new focus, as when the whole application loses focus, does not count as leaving
        // the grid.
        if (now && inside(old, ASGCfg) && !inside(now, ASGCfg))
            ASGCfgExit();
    });
    edtTestTime->installEventFilter(this);
}

bool TTorvoQoSCfgForm::eventFilter(QObject* watched, QEvent* event) {
    // Focus lost to a combo popup or to another window does not count as leaving the field, so
    // opening a list or switching windows neither rewrites the time nor shows a message.
    if (watched == edtTestTime && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
        edtTestTimeExit();
    // The event is never consumed; the field still gets its focus-out.
    return QWidget::eventFilter(watched, event);
}

void TTorvoQoSCfgForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only a
    // show made by the program reloads the configuration, so edits in progress survive.
    if (!event->spontaneous())
        FormShow();
}

QString TTorvoQoSCfgForm::cfgFolder() const {
    return QString::fromStdString(StartPath("/cfg/"));
}

// The raw texts and indices are taken without any check; FormToCfg's rules validate them.
CfgFormValues TTorvoQoSCfgForm::values() const {
    CfgFormValues v;
    v.direction = cbDirection->currentIndex();
    v.testTime = edtTestTime->text().toStdString();
    v.txMedia = cbTxMediaType->currentIndex();
    v.rxMedia = cbRxMediaType->currentIndex();
    v.rxUtil = cbRxUtil->currentIndex();
    v.rows = ASGCfg->rows();
    v.da = edtDA->text().toStdString();
    v.sa = edtSA->text().toStdString();
    return v;
}

void TTorvoQoSCfgForm::showValues(const CfgFormValues& v) {
    // Set by the program, the lists raise no change: the converter is not touched.
    const QSignalBlocker b1(cbTxMediaType);
    const QSignalBlocker b2(cbRxMediaType);
    const QSignalBlocker b3(cbRxUtil);
    cbDirection->setCurrentIndex(v.direction);
    edtTestTime->setText(QString::fromStdString(v.testTime));
    cbTxMediaType->setCurrentIndex(v.txMedia);
    cbRxMediaType->setCurrentIndex(v.rxMedia);
    cbRxUtil->setCurrentIndex(v.rxUtil);
    // The list signals are blocked, so the bandwidth text is set here instead of by
    // cbRxMediaTypeChange.
    lblRxBW->setText(QString::fromStdString(RxBandwidthText(v.rxUtil, v.rxMedia)));
    ASGCfg->setRows(v.rows);
    edtDA->setText(QString::fromStdString(v.da));
    edtSA->setText(QString::fromStdString(v.sa));
    // The cell rules run after all rows are in place, so each row's enabled cells match its loaded
    // values.
    ASGCfg->applyCellRules();
}

void TTorvoQoSCfgForm::CfgToForm() {
    TestConfig& cfg = APInfo().Cfg;
    const CfgFormValues v = qx::app::CfgToForm(cfg);
    // The decoder's stream packet rates follow the configuration as soon as it is loaded into the
    // form.
    APInfo().DecoderInputs.setStreamPktRates(cfg.StreamPktRate);
    showValues(v);
}

int TTorvoQoSCfgForm::FormToCfg() {
    TestConfig& cfg = APInfo().Cfg;
    if (const auto error = qx::app::FormToCfg(values(), cfg)) {
        showMessage(*error);
        // On a rejected form the message is shown, the decoder rates are left as they were, and 0
        // tells the caller to stop.
        return 0;
    }
    APInfo().DecoderInputs.setStreamPktRates(cfg.StreamPktRate);
    return 1;
}

void TTorvoQoSCfgForm::CalcPauseGap() {
    // The hidden offset field's text is handed to the rules with the configuration; only an error
    // is shown.
    if (const auto error = qx::app::CalcPauseGap(APInfo().Cfg, edtOffGap->text().toStdString()))
        showMessage(*error);
}

void TTorvoQoSCfgForm::setRxBandwidthText(const QString& text) {
    lblRxBW->setText(text);
}

void TTorvoQoSCfgForm::FormShow() {
    if (!APInfo().DemoMode) {
        // Read aside: a file that stops on a bad value leaves the block as it was.
        TestConfig next = APInfo().Cfg;
        const CfgReadResult r = ReadCfgFile(StartPath("/cfg/testcfg.cfg"), next);
        if (r.error) {
            showMessage(*r.error);
            // A read error returns before CfgToForm, so the form keeps the values it showed
            // before.
            return;
        }
        APInfo().Cfg = next;
    }
    // In demo mode no file is read and the form shows the configuration as it is.
    CfgToForm();
}

void TTorvoQoSCfgForm::closeWindow() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close(); // hides it; the window lives on
    else
        close();
}

void TTorvoQoSCfgForm::btnOKClick() {
    // A rejected form leaves the window open with the message shown.
    if (!FormToCfg())
        return;
    // In demo mode the configuration is applied but no file is written.
    if (!APInfo().DemoMode) {
        const std::string path = StartPath("/cfg/testcfg.cfg");
        QDir().mkpath(cfgFolder());
        if (!WriteCfgFile(path, APInfo().Cfg)) {
            // The old file is kept whole; the user can still save elsewhere.
            showMessage("Error", "Cannot write the configuration file \"" + path + "\".");
            return;
        }
    }
    closeWindow();
}

void TTorvoQoSCfgForm::btnCancelClick() {
    closeWindow();
}

void TTorvoQoSCfgForm::btnSaveCfgClick() {
    QDir().mkpath(cfgFolder());
    SaveDialog1->setDirectory(cfgFolder());
    // A cancelled dialog leaves both the form and the configuration untouched.
    if (SaveDialog1->exec() != QDialog::Accepted)
        return;
    const QString name = SaveDialog1->selectedFiles().value(0);
    // Saving also applies the form to the program's configuration, as Apply does, before it writes
    // the chosen file.
    if (name.isEmpty() || !FormToCfg())
        return;
    if (!WriteCfgFile(name.toStdString(), APInfo().Cfg))
        showMessage("Error", "Cannot write the configuration file \"" + name.toStdString() + "\".");
}

void TTorvoQoSCfgForm::btnLoadCfgClick() {
    QDir().mkpath(cfgFolder());
    OpenDialog1->setDirectory(cfgFolder());
    if (OpenDialog1->exec() != QDialog::Accepted)
        return;
    const QString name = OpenDialog1->selectedFiles().value(0);
    if (name.isEmpty())
        return;
    // The file is read into a copy, so a file that fails leaves the configuration as it was; a
    // loaded file replaces it and is shown, but testcfg.cfg is not rewritten until Apply.
    TestConfig next = APInfo().Cfg;
    const CfgReadResult r = ReadCfgFile(name.toStdString(), next);
    if (r.error) {
        showMessage(*r.error);
        return;
    }
    APInfo().Cfg = next;
    CfgToForm();
}

void TTorvoQoSCfgForm::normaliseGrid() {
    // A message shown from here moves the focus; that must not start another round.
    if (normalising_)
        return;
    normalising_ = true;
    StreamRows rows = ASGCfg->rows();
    const auto error = NormaliseGrid(rows);
    // The rows are written back whether or not an error is reported, so any corrections the rules
    // made are shown with the message.
    ASGCfg->setRows(rows);
    if (error)
        showMessage(*error);
    normalising_ = false;
}

void TTorvoQoSCfgForm::ASGCfgExit() {
    normaliseGrid();
}

void TTorvoQoSCfgForm::ASGCfgRowChanging() {
    normaliseGrid();
}

void TTorvoQoSCfgForm::ASGCfgCheckBoxClick(int column, int row) {
    // Rows outside 1 to kStreamCount are ignored.
    if (row < 1 || row > kStreamCount)
        return;
    if (column == ColEnable) {
        // Enabling or disabling a stream only re-applies the cell rules across the columns from
        // ColVlan to ColFrameGap.
        ASGCfg->applyCellRules(row, ColVlan, ColFrameGap);
        return;
    }
    if (column != ColVlan)
        return;
    // Toggling VLAN first re-applies the rules for ColVid to ColCos; VlanToggled may then change
    // the row's texts, which are written back before any message.
    ASGCfg->applyCellRules(row, ColVid, ColCos);
    StreamRowText r = ASGCfg->row(row);
    const auto error = VlanToggled(r);
    ASGCfg->setRow(row, r);
    if (error)
        showMessage(*error);
}

void TTorvoQoSCfgForm::edtTestTimeExit() {
    std::string text = edtTestTime->text().toStdString();
    const auto error = NormaliseTestTime(text);
    // The normalised text is written back even when an error is reported, so the field always
    // shows what the rules left.
    edtTestTime->setText(QString::fromStdString(text));
    if (error)
        showMessage(*error);
}

void TTorvoQoSCfgForm::refreshConverter() {
    IFGConverter->frmIFGCvt->showModel();
}

void TTorvoQoSCfgForm::cbTxMediaTypeChange(int index) {
    // The converter's model is retargeted to the new transmit media using the current grid rows;
    // the converter is redrawn before any message is shown.
    const auto error = RetargetConverter(ASGCfg->rows(), index, IFGConverter->frmIFGCvt->model());
    refreshConverter();
    if (error)
        showMessage(*error);
}

void TTorvoQoSCfgForm::cbRxMediaTypeChange(int) {
    // The index passed in is not used: the text is always built from both combos, which lets the
    // utilisation handler reuse this one.
    lblRxBW->setText(QString::fromStdString(
        RxBandwidthText(cbRxUtil->currentIndex(), cbRxMediaType->currentIndex())));
}

void TTorvoQoSCfgForm::cbRxUtilChange(int index) {
    cbRxMediaTypeChange(index);
}

void TTorvoQoSCfgForm::btnSetUtilityClick() {
    StreamRows rows = ASGCfg->rows();
    const auto error =
        SetUtility(rows, cbTxMediaType->currentIndex(), IFGConverter->frmIFGCvt->model());
    refreshConverter();
    ASGCfg->setRows(rows);
    if (error)
        showMessage(*error);
}
