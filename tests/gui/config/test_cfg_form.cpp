// The configuration window as a user works it: typing into the grid and boxes, check boxes,
// the converter's "Set", "Apply", "Save Config" and "Load Config".
#include "ui/config/cfg_form.h"

#include "core/config/cfg_file.h"
#include "core/shell/ap_info.h"
#include "core/shell/child_places.h"
#include "core/shell/message_box.h"
#include "ui/config/cfg_grid.h"
#include "ui/config/frm_ifg_convert.h"
#include "ui/config/mac_address.h"
#include "ui/config/vt_ifg_converter.h"
#include "widgets/mdi_child.h"

#include "../../unit/config/temp_dir.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

using namespace qx::app;
namespace fs = std::filesystem;

namespace {

// It reads a whole file as bytes, so tests can compare it exactly with FormatCfgText output.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// This is the demo configuration without derived packet rates. Tests derive rates on a copy when
// comparing with the block, and compare the file with the underived text.
TestConfig demoBlock() {
    TestConfig cfg;
    ApplyDemoDefaults(cfg);
    return cfg;
}

// Each test starts in a new temporary StartDir, so the default configuration file is absent at
// first. The form sits in an MDI area inside a main window that must be active before key clicks
// reach it. The members are destroyed in reverse order, so the main window and its widgets go
// before the folder and the message box.
class CfgWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The message box is installed first, so messages raised by the first showChildAt are
        // recorded.
        setMessageBox(&box_);
        auto& info = APInfo();
        info.DemoMode = 0;
        info.Cfg = TestConfig{};
        info.StartDir = dir_.path().string();
        main_.setCentralWidget(area_);
        main_.resize(1100, 750);
        form_ = new TTorvoQoSCfgForm;
        sub_ = addLongLivedChild(area_, form_);
        main_.show();
        main_.activateWindow();
        // The keyboard-driven helpers below need the window active, so the test stops here if it
        // never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main_));
        showChildAt(sub_, kPlaceTestCfg); // reads the default file, shows the block
    }
    void TearDown() override {
        // APInfo is shared by every test, so its block and demo flag are put back to a clean
        // state.
        setMessageBox(nullptr);
        APInfo().Cfg = TestConfig{};
        APInfo().DemoMode = 0;
    }

    // Apply writes this file, and showing the window reads it.
    fs::path defaultFile() const { return dir_ / "cfg/testcfg.cfg"; }
    CfgGrid* grid() { return form_->ASGCfg; }
    QTableWidgetItem* cell(int r, int c) { return grid()->cell(r, c); }

    void clickCell(int r, int c) {
        // It clicks 4 px inside the cell's right edge.
        const QRect rect = grid()->visualItemRect(cell(r, c));
        // Right of any check box, so a click selects the cell without toggling it.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          QPoint(rect.right() - 4, rect.center().y()));
    }
    // A click on a cell's check box, where the style draws it.
    void clickCheckBox(int r, int c) {
        // It builds the style option the view would use for a checkable cell, then asks the style
        // where it draws the indicator, so the click lands on the box as a user's would.
        QStyleOptionViewItem opt;
        opt.initFrom(grid()->viewport());
        opt.rect = grid()->visualItemRect(cell(r, c));
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            grid()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, grid());
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Space on a selected check-box cell toggles it.
    void toggle(int r, int c) {
        clickCell(r, c);
        QTest::keyClick(grid()->viewport(), Qt::Key_Space);
    }
    // F2 opens the editor with its text selected; the typed text replaces it.
    void typeCell(int r, int c, const QString& text) {
        // F2 selects the editor's text, so Backspace clears it and the typed text replaces it.
        // Return commits the edit.
        clickCell(r, c);
        QTest::keyClick(grid()->viewport(), Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        // If no editor is open inside the grid, the cell is not editable, for example a greyed
        // one, and the test stops here.
        ASSERT_TRUE(editor && grid()->isAncestorOf(editor)) << "no editor at " << r << "," << c;
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view commits the editor's text queued
    }
    void typeInto(QLineEdit* edit, const QString& text) {
        // It clicks the box first so it has focus, then selects all and deletes, so only the typed
        // text remains.
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    void typeMac(TMacAddress* mac, const QString& text) {
        // "00-80-C8-00-02-01" splits into six pairs, one for each field. Selecting a field's text
        // makes the typed pair replace it.
        const QStringList pairs = text.split('-');
        for (int i = 0; i < 6; ++i) {
            QTest::mouseClick(mac->field(i), Qt::LeftButton);
            mac->field(i)->selectAll();
            QTest::keyClicks(mac->field(i), pairs[i]);
        }
    }
    void choose(QComboBox* combo, int index) {
        // It steps with the arrow keys from the current index, so the combo's change handlers run
        // as for a user.
        combo->setFocus(Qt::MouseFocusReason);
        while (combo->currentIndex() < index)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index)
            QTest::keyClick(combo, Qt::Key_Up);
    }
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Answers the next file dialog as a user would: types a name and accepts.
    void answerFileDialog(const QString& path) {
        // Opening a dialog blocks inside the click, so the answer is queued beforehand and runs
        // once the modal dialog's event loop is going. It fills the dialog's fileNameEdit line
        // edit, so it relies on a Qt-drawn dialog.
        QTimer::singleShot(0, [path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(name);
            name->selectAll();
            QTest::keyClicks(name, path);
            QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible()) // not every platform delivers the key to the dialog
                QMetaObject::invokeMethod(dialog, "accept");
        });
    }
    // The directory is made absolute, so it can be compared with the expected folder's path.
    QString dialogDirectory(QFileDialog* d) { return QDir(d->directory()).absolutePath(); }

    // Enables streams 1..8 with VLAN and types the demo configuration, as a user does.
    void typeDemoConfiguration() {
        // Grid row r holds stream r. VID r + 1, CoS r - 1 and a 96 bit-time gap give the demo
        // values.
        for (int r = 1; r <= 8; ++r) {
            toggle(r, ColEnable);
            toggle(r, ColVlan); // an empty or short length becomes 64
            typeCell(r, ColVid, QString::number(r + 1));
            typeCell(r, ColCos, QString::number(r - 1));
            typeCell(r, ColFrameGap, "96");
        }
        typeInto(form_->edtTestTime, "3600");
        // Index 10 of the 21 utilisation steps is 50 %.
        choose(form_->cbRxUtil, 10);
        typeMac(form_->edtDA, "00-80-C8-00-02-01");
        // The source address is typed in lower case, and the comparisons with the demo block then
        // expect it to be read just the same.
        typeMac(form_->edtSA, "00-80-c8-00-02-02");
    }

    ScriptedMessageBox box_;
    TempDir dir_;
    QMainWindow main_;
    QMdiArea* area_ = new QMdiArea;
    TTorvoQoSCfgForm* form_ = nullptr;
    QMdiSubWindow* sub_ = nullptr;
};

TEST_F(CfgWindow, ShowsEveryGroupAndCaption) {
    EXPECT_EQ(form_->windowTitle(), "Set Test Configuration");
    for (const char* title :
         {"Test Direction", "Test Time", "Media Type", "Bandwidth between Receive Port and DUT",
          "Stream Configuration of Transmit Port", "MAC Configuration", "Frame Gap"}) {
        bool found = false;
        // Each caption must belong to a group box that is visible, not merely present.
        for (QGroupBox* g : form_->findChildren<QGroupBox*>())
            found = found || (g->title() == title && g->isVisible());
        EXPECT_TRUE(found) << title;
    }
    EXPECT_EQ(form_->cbDirection->itemText(1), "Port B ----> Port A");
    // There are 21 entries, 0 % to 100 % in steps of 5 %, so index 7 reads "35%".
    EXPECT_EQ(form_->cbRxUtil->count(), 21);
    EXPECT_EQ(form_->cbRxUtil->itemText(7), "35%");
    EXPECT_EQ(form_->cbTxMediaType->itemText(0), "NWay 10 Full");
    EXPECT_EQ(form_->edtTestTime->toolTip(), "5 ~ 3600");
    EXPECT_EQ(grid()->horizontalHeaderItem(3)->text(), "VID  (0 ~ 4095)");
    EXPECT_EQ(cell(8, ColStream)->text(), "8");
    EXPECT_EQ(grid()->columnWidth(3), 94);
    EXPECT_EQ(grid()->rowHeight(0), 21);
    // The off gap box is hidden but still holds "FFFF".
    EXPECT_FALSE(form_->edtOffGap->isVisible());
    EXPECT_EQ(form_->edtOffGap->text(), "FFFF");
    EXPECT_EQ(form_->IFGConverter->GetUnitType(), 10);
    EXPECT_EQ(form_->IFGConverter->GetIFGValue(), 96);
    for (QWidget* w : {static_cast<QWidget*>(form_->btnOK), static_cast<QWidget*>(grid()),
                       static_cast<QWidget*>(form_->btnCancel)}) // inside the window's client
        EXPECT_TRUE(form_->rect().contains(QRect(w->mapTo(form_, QPoint()), w->size())))
            << w->objectName().toStdString();
    // The viewport is exactly eight rows of 21 px, so every stream row shows without scrolling.
    EXPECT_EQ(grid()->viewport()->size(), QSize(468, 8 * 21)); // every cell, no scrolling
    for (QFileDialog* d : {form_->OpenDialog1, form_->SaveDialog1})
        EXPECT_EQ(d->nameFilters(), QStringList{"Configuration File(*.cfg)"});
    EXPECT_EQ(form_->SaveDialog1->defaultSuffix(), "cfg");
}

// An empty StartDir means no default file, so the block stays all zero with no stream enabled.
TEST_F(CfgWindow, ApplyWithoutStreamIsRefused) {
    // A first start: no default file, the block is all zero, no stream enabled.
    click(form_->btnOK);
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.shown[0].caption, "Error");
    EXPECT_EQ(box_.shown[0].text, "Please enable at least one stream!");
    EXPECT_TRUE(sub_->isVisible());
    EXPECT_FALSE(fs::exists(defaultFile()));
    TestConfig zero;
    // Only the derived rates differ from an empty block, so the block compares equal to a zero
    // block after the same derivation.
    DeriveStreamPktRate(zero); // showing the block derived the rates, nothing else changed
    EXPECT_EQ(APInfo().Cfg, zero);

    // Save Config likewise writes nothing.
    answerFileDialog(QString::fromStdString((dir_ / "cfg/none.cfg").string()));
    click(form_->btnSaveCfg);
    ASSERT_EQ(box_.shown.size(), 2u);
    EXPECT_EQ(box_.shown[1].text, "Please enable at least one stream!");
    EXPECT_FALSE(fs::exists(dir_ / "cfg/none.cfg"));
}

TEST_F(CfgWindow, UserConfiguresTheEightStreamTestAndApplies) {
    typeDemoConfiguration();
    // Stream 3 had no length, so checking VLAN set it to 64.
    EXPECT_EQ(cell(3, ColLength)->text(), "64");
    click(form_->btnOK);
    EXPECT_TRUE(box_.shown.empty()) << box_.shown[0].text;
    EXPECT_FALSE(sub_->isVisible()); // Apply closes (hides) the window
    EXPECT_TRUE(form_->parentWidget() == sub_);

    TestConfig expected = demoBlock();
    // Apply stores a block with derived rates, while the file below holds the underived demo text.
    DeriveStreamPktRate(expected);
    EXPECT_EQ(APInfo().Cfg, expected);
    EXPECT_EQ(APInfo().Cfg.NumOfStream, 8u);
    // 142045 equals 100 000 000 / ((64 + 12) * 8 + 96), rounded down. This is the same per-frame
    // bit count the converter's rate check uses below.
    EXPECT_EQ(APInfo().DecoderInputs.decoderInputs().StreamPktRate[0], 142045);
    EXPECT_EQ(contents(defaultFile()), FormatCfgText(demoBlock()));

    // Shown again, the window reads the default file back.
    APInfo().Cfg = TestConfig{};
    showChildAt(sub_, kPlaceTestCfg);
    EXPECT_EQ(cell(8, ColCos)->text(), "7");
    EXPECT_EQ(form_->edtDA->text(), "00-80-C8-00-02-01");
    EXPECT_EQ(form_->edtTestTime->text(), "3600");
}

TEST_F(CfgWindow, DemoModeApplyWritesNoFile) {
    APInfo().DemoMode = 1;
    ApplyDemoDefaults(APInfo().Cfg);
    form_->CfgToForm();
    typeCell(2, ColVid, "100");
    click(form_->btnOK);
    EXPECT_FALSE(sub_->isVisible());
    // VID[1] is stream 2, grid row 2: the block is indexed from zero.
    EXPECT_EQ(APInfo().Cfg.VID[1], 100);
    EXPECT_FALSE(fs::exists(defaultFile()));
}

TEST_F(CfgWindow, LeavingTheGridOrRowBringsCellsIntoRange) {
    ApplyDemoDefaults(APInfo().Cfg);
    form_->CfgToForm();
    // Out-of-range values are fixed only when the focus leaves the row or the grid, not while
    // typing.
    typeCell(1, ColCos, "9");
    typeCell(1, ColVid, "5000");
    typeCell(1, ColLength, "1516");          // tagged: stays
    EXPECT_EQ(cell(1, ColCos)->text(), "9"); // nothing changes while in the row
    typeCell(2, ColLength, "60");            // tagged: below 64
    EXPECT_EQ(cell(1, ColCos)->text(), "0"); // the row changed
    typeCell(3, ColFrameGap, "50");
    // Row 3 is still the current row, so the 50 stays for now.
    EXPECT_EQ(cell(3, ColFrameGap)->text(), "50");
    QTest::mouseClick(form_->edtTestTime, Qt::LeftButton); // leave the grid
    // Out of range, CoS falls back to 0 while VID is clamped to 4095: the two rules differ.
    EXPECT_EQ(cell(1, ColCos)->text(), "0");
    EXPECT_EQ(cell(1, ColVid)->text(), "4095");
    // 1516 is within the tagged limit, so it stays; 60 is below 64 and is raised to 64.
    EXPECT_EQ(cell(1, ColLength)->text(), "1516");
    EXPECT_EQ(cell(2, ColLength)->text(), "64");
    // 50 is below the 96 bit-time minimum gap and is raised to 96.
    EXPECT_EQ(cell(3, ColFrameGap)->text(), "96");

    // Moving to another row normalises too, and an emptied cell gets its lower limit.
    typeCell(4, ColFrameGap, "");
    clickCell(5, ColFrameGap);
    EXPECT_EQ(cell(4, ColFrameGap)->text(), "96");

    // Unchecking With VLAN brings 1516 to 1514 at once; checking it brings 60 up to 64.
    toggle(1, ColVlan);
    // Without a tag, the same frame is 4 bytes shorter, so 1516 becomes 1514.
    EXPECT_EQ(cell(1, ColLength)->text(), "1514");
    typeCell(1, ColLength, "60");
    toggle(1, ColVlan);
    EXPECT_EQ(cell(1, ColLength)->text(), "64");
    EXPECT_TRUE(box_.shown.empty());
}

TEST_F(CfgWindow, EditorsTakeDigitsOnly) {
    ApplyDemoDefaults(APInfo().Cfg);
    form_->CfgToForm();
    typeCell(1, ColVid, "12a3b45"); // letters are refused, four digits at most
    // The VID editor accepts at most four digits and drops letters, so "12a3b45" keeps 1234.
    EXPECT_EQ(cell(1, ColVid)->text(), "1234");
    typeCell(1, ColCos, "56");
    // CoS takes a single digit, and the gap takes ten.
    EXPECT_EQ(cell(1, ColCos)->text(), "5");
    typeCell(1, ColFrameGap, "123456789012");
    EXPECT_EQ(cell(1, ColFrameGap)->text(), "1234567890");

    // "abc" on the clipboard is pasted into the length editor, which must refuse it and leave the
    // demo value 64.
    QApplication::clipboard()->setText("abc");
    const QRect rect = grid()->visualItemRect(cell(2, ColLength));
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, rect.center());
    QWidget* editor = QApplication::focusWidget();
    QTest::keySequence(editor, QKeySequence::Paste);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(2, ColLength)->text(), "64");

    typeInto(form_->edtTestTime, "1x0");
    // The test time box drops the letter as well, so "1x0" reads 10.
    EXPECT_EQ(form_->edtTestTime->text(), "10");
}

TEST_F(CfgWindow, BlankBetweenDigitsIsReportedAndApplyChangesNothing) {
    ApplyDemoDefaults(APInfo().Cfg);
    form_->CfgToForm();
    // Apply writes the default file and hides the window, so it is shown again before editing.
    click(form_->btnOK); // writes the default file
    ASSERT_TRUE(fs::exists(defaultFile()));
    const std::string before = contents(defaultFile());
    const TestConfig block = APInfo().Cfg;
    showChildAt(sub_, kPlaceTestCfg);

    typeInto(form_->edtTestTime, "60");
    typeCell(4, ColVid, "1 2");
    click(form_->btnOK); // leaving the grid reports it, and so does Apply
    // The same message comes twice: once when the click leaves the grid, once from Apply.
    ASSERT_EQ(box_.shown.size(), 2u);
    EXPECT_EQ(box_.shown[0].text, "'1 2' is not a valid integer value");
    EXPECT_EQ(box_.shown[1].text, "'1 2' is not a valid integer value");
    EXPECT_TRUE(sub_->isVisible());
    EXPECT_EQ(APInfo().Cfg, block); // not even the test time
    // The failed Apply writes nothing, so the file keeps its earlier bytes.
    EXPECT_EQ(contents(defaultFile()), before);
}

TEST_F(CfgWindow, TestTimeIsBroughtIntoRangeOnLeaving) {
    // Leaving the box clamps the time to 5..3600. An empty box gives 5, and a number too large for
    // 32 bits still gives 3600.
    const std::pair<QString, QString> cases[] = {{"0", "5"},       {"", "5"},
                                                 {"4000", "3600"}, {"5", "5"},
                                                 {"3600", "3600"}, {"99999999999", "3600"}};
    for (const auto& [typed, expected] : cases) {
        typeInto(form_->edtTestTime, typed);
        QTest::keyClick(form_->edtTestTime, Qt::Key_Tab);
        EXPECT_EQ(form_->edtTestTime->text(), expected) << typed.toStdString();
    }
}

TEST_F(CfgWindow, ClearingEnableGreysTheRow) {
    ApplyDemoDefaults(APInfo().Cfg);
    form_->CfgToForm();
    // The box is clicked where the style draws it, not toggled with Space.
    clickCheckBox(3, ColEnable);
    ASSERT_EQ(cell(3, ColEnable)->checkState(), Qt::Unchecked);
    for (int c = ColVid; c <= ColFrameGap; ++c) {
        EXPECT_FALSE(cell(3, c)->flags() & Qt::ItemIsEditable) << c;
        // The greyed cells use the palette's disabled text colour, not just a flag.
        EXPECT_EQ(cell(3, c)->foreground().color(),
                  grid()->palette().color(QPalette::Disabled, QPalette::Text));
    }
    EXPECT_FALSE(cell(3, ColVlan)->flags() & Qt::ItemIsUserCheckable);
    // Double-clicking a greyed cell opens no editor.
    const QRect rect = grid()->visualItemRect(cell(3, ColVid));
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    // The VLAN check box of a disabled row ignores Space and stays checked.
    toggle(3, ColVlan); // refused
    EXPECT_EQ(cell(3, ColVlan)->checkState(), Qt::Checked);

    toggle(3, ColEnable);
    EXPECT_TRUE(cell(3, ColVid)->flags() & Qt::ItemIsEditable);
    // Unchecking VLAN greys only the tag fields, VID and CoS.
    toggle(3, ColVlan); // untagged: VID and CoS grey, Length and Frame Gap stay
    EXPECT_FALSE(cell(3, ColVid)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(cell(3, ColCos)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(cell(3, ColLength)->flags() & Qt::ItemIsEditable);
}

TEST_F(CfgWindow, BandwidthLabelFollowsUtilisationAndReceiveMedia) {
    choose(form_->cbRxUtil, 7);
    // The label is the chosen percentage of the receive media speed: 35 % of 100 Mb/s is 35.
    EXPECT_EQ(form_->lblRxBW->text(), "35Mb/sec");
    choose(form_->cbRxMediaType, 0);
    // With receive media 0, 35 % gives 3.5, that is 35 % of 10 Mb/s.
    EXPECT_EQ(form_->lblRxBW->text(), "3.5Mb/sec");
    choose(form_->cbTxMediaType, 0); // the transmit side plays no part
    EXPECT_EQ(form_->lblRxBW->text(), "3.5Mb/sec");
    choose(form_->cbRxUtil, 0);
    EXPECT_EQ(form_->lblRxBW->text(), "0Mb/sec");
}

TEST_F(CfgWindow, SetCopiesTheConvertersGapIntoEnabledStreams) {
    TestConfig cfg = demoBlock();
    cfg.PktLen = {64, 100, 64, 64, 64, 64, 64, 64};
    // Only streams 1 and 2 are enabled, with lengths 64 and 100.
    cfg.EnableStream = {1, 1, 0, 0, 0, 0, 0, 0};
    APInfo().Cfg = cfg;
    form_->CfgToForm();
    TfrmIFGConvert* frm = form_->IFGConverter->frmIFGCvt;
    QTest::mouseClick(frm->cbRate->lineEdit(), Qt::LeftButton);
    frm->cbRate->lineEdit()->selectAll();
    QTest::keyClicks(frm->cbRate->lineEdit(), "200");
    // The click moves focus out of the rate box, which applies 200 before Set copies it.
    click(form_->btnSetUtility); // leaving the rate box applies 200 first
    EXPECT_EQ(cell(1, ColFrameGap)->text(), "200");
    EXPECT_EQ(cell(2, ColFrameGap)->text(), "200");
    // Stream 3 is disabled, so its gap stays 96.
    EXPECT_EQ(cell(3, ColFrameGap)->text(), "96");
    // The converter now works for (64 + 100) / 2 = 82-byte frames.
    EXPECT_DOUBLE_EQ(frm->model().maxPktRate(), 100'000'000.0 / ((82 + 12) * 8 + 96));
    // With the numbers above, the maximum rate is 1e8 / ((82 + 12) * 8 + 96) = 1e8 / 848, about
    // 117925 frames/s.
    EXPECT_EQ(frm->cbUnit->currentText(), "BitTime");

    // A gap below 96 is refused and no cell changes.
    QTest::mouseClick(frm->cbRate->lineEdit(), Qt::LeftButton);
    frm->cbRate->lineEdit()->selectAll();
    QTest::keyClicks(frm->cbRate->lineEdit(), "10");
    click(form_->btnSetUtility);
    // 10 is below 96, so the Note appears and the cells keep 200.
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.shown[0].caption, "Note");
    EXPECT_EQ(box_.shown[0].text, "Frame gap must be between 96 and 1324217727 bit time!");
    EXPECT_EQ(cell(1, ColFrameGap)->text(), "200");
}

TEST_F(CfgWindow, TransmitMediaChangeKeepsTheGapInBitTimes) {
    TfrmIFGConvert* frm = form_->IFGConverter->frmIFGCvt;
    QTest::mouseClick(frm->cbRate->lineEdit(), Qt::LeftButton);
    frm->cbRate->lineEdit()->selectAll();
    QTest::keyClicks(frm->cbRate->lineEdit(), "300");
    // Changing the transmit media moves the converter to speed type 0, but the gap stays 300 bit
    // times.
    choose(form_->cbTxMediaType, 0);
    EXPECT_EQ(form_->IFGConverter->GetIFGValue(), 300);
    EXPECT_EQ(frm->model().speedType(), 0);
    EXPECT_EQ(frm->cbUnit->currentText(), "BitTime");
    EXPECT_EQ(frm->cbRate->currentText(), "300");

    // Showing a block does not touch the converter.
    ApplyDemoDefaults(APInfo().Cfg);
    form_->CfgToForm();
    // The demo block selects transmit media 1, yet the converter keeps speed type 0.
    EXPECT_EQ(form_->cbTxMediaType->currentIndex(), 1);
    EXPECT_EQ(frm->model().speedType(), 0);
}

TEST_F(CfgWindow, SaveThenLoadRoundTrip) {
    ApplyDemoDefaults(APInfo().Cfg);
    form_->CfgToForm();
    typeCell(5, ColVid, "4000");
    typeInto(form_->edtTestTime, "77");
    choose(form_->cbDirection, 1);
    const QString saved = QString::fromStdString((dir_ / "cfg/mine").string());
    // "mine" has no extension, so the dialog's default suffix makes it mine.cfg.
    answerFileDialog(saved);
    click(form_->btnSaveCfg);
    // The save dialog starts in the cfg folder under StartDir.
    EXPECT_EQ(dialogDirectory(form_->SaveDialog1), QString::fromStdString((dir_ / "cfg").string()));
    ASSERT_TRUE(fs::exists(dir_ / "cfg/mine.cfg")); // the default extension
    EXPECT_TRUE(sub_->isVisible());                 // Save keeps the window open
    EXPECT_FALSE(fs::exists(defaultFile()));        // and leaves the default file alone
    // Saving also updates the block, so it holds the typed VID and test time.
    const TestConfig stored = APInfo().Cfg;
    EXPECT_EQ(stored.VID[4], 4000);
    EXPECT_EQ(stored.TestTime, 77u);

    // Something else on screen and in the block, then Load Config brings the file back.
    APInfo().Cfg = TestConfig{};
    form_->CfgToForm();
    answerFileDialog(saved + ".cfg");
    click(form_->btnLoadCfg);
    EXPECT_EQ(APInfo().Cfg, stored);
    EXPECT_EQ(cell(5, ColVid)->text(), "4000");
    EXPECT_EQ(form_->edtTestTime->text(), "77");
    EXPECT_EQ(form_->cbDirection->currentIndex(), 1);
    EXPECT_EQ(dialogDirectory(form_->OpenDialog1), QString::fromStdString((dir_ / "cfg").string()));
    EXPECT_TRUE(box_.shown.empty());
}

TEST_F(CfgWindow, LoadingABadFileChangesNothing) {
    ApplyDemoDefaults(APInfo().Cfg);
    form_->CfgToForm();
    const TestConfig before = APInfo().Cfg;
    fs::create_directories(dir_ / "cfg");
    // The file has CRLF lines and an end marker. Its valid TestTime=10 must not be taken because
    // VID1 is not a number.
    std::ofstream(dir_ / "cfg/bad.cfg") << "TestTime=10\r\nVID1=x\r\n##end##\r\n";
    answerFileDialog(QString::fromStdString((dir_ / "cfg/bad.cfg").string()));
    click(form_->btnLoadCfg);
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.shown[0].text, "'x' is not a valid integer value");
    EXPECT_EQ(APInfo().Cfg, before);
    // The form still shows 3600, not the file's 10: a failed load changes neither the block nor
    // the screen.
    EXPECT_EQ(form_->edtTestTime->text(), "3600");
}

TEST_F(CfgWindow, ApplyThatCannotWriteKeepsTheWindowOpen) {
    ApplyDemoDefaults(APInfo().Cfg);
    form_->CfgToForm();
    // A folder at the file's path makes the write fail.
    fs::create_directories(defaultFile()); // a folder where the file should be
    click(form_->btnOK);
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.shown[0].caption, "Error");
    // The error names the file, and the window stays open so nothing typed is lost.
    EXPECT_NE(box_.shown[0].text.find("testcfg.cfg"), std::string::npos);
    EXPECT_TRUE(sub_->isVisible());
}

TEST_F(CfgWindow, KeyboardReachesEveryControl) {
    QWidget* w = form_->cbDirection;
    w->setFocus(Qt::TabFocusReason);
    QList<QWidget*> visited;
    // It presses Tab up to 40 times and stops once focus returns to a widget already visited.
    for (int i = 0; i < 40 && !visited.contains(QApplication::focusWidget()); ++i) {
        visited << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Only the first field of each MAC address is checked.
    for (QWidget* c : std::initializer_list<QWidget*>{
             form_->cbDirection, form_->edtTestTime, form_->cbTxMediaType, form_->cbRxMediaType,
             form_->cbRxUtil, grid(), form_->edtDA->field(0), form_->edtSA->field(0),
             form_->IFGConverter->frmIFGCvt->cbUnit, form_->IFGConverter->frmIFGCvt->cbRate,
             form_->IFGConverter->frmIFGCvt->btInfo, form_->btnSetUtility, form_->btnSaveCfg,
             form_->btnLoadCfg, form_->btnOK, form_->btnCancel})
        EXPECT_TRUE(visited.contains(c)) << c->objectName().toStdString();
}

} // namespace
