// The frame-gap converter control as a user works it: units, typed entries, the info menu.
#include "ui/config/vt_ifg_converter.h"

#include "core/shell/message_box.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qx::app;

namespace {

// Puts the converter in an active window beside a second edit, because a typed rate only takes
// effect when focus leaves the rate box. Error boxes go to a scripted box that records what would
// be shown.
class ConverterWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted box is installed before the converter is built, so every error raised lands
        // in box_. TearDown resets it to nullptr so nothing keeps pointing at this fixture's
        // member after it is destroyed.
        setMessageBox(&box_);
        auto* layout = new QVBoxLayout(&window_);
        cvt_ = new TVTIFGConverter(&window_);
        other_ = new QLineEdit(&window_);
        layout->addWidget(cvt_);
        layout->addWidget(other_);
        cvt_->setMinimumSize(cvt_->size());
        window_.show();
        window_.activateWindow();
        // Focus moves in the helpers only count in an active window, so SetUp stops here if the
        // window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        // As the configuration window sets it up.
        cvt_->SetUnitDisplay(8, 60, 10, 1, 4);
    }
    void TearDown() override { setMessageBox(nullptr); }

    TfrmIFGConvert& frm() { return *cvt_->frmIFGCvt; }

    QStringList rateItems() {
        QStringList items;
        for (int i = 0; i < frm().cbRate->count(); ++i)
            items << frm().cbRate->itemText(i);
        return items;
    }

    // Picks a unit with the keyboard, as from the drop-down list.
    void chooseUnit(int index) {
        QComboBox* unit = frm().cbUnit;
        unit->setFocus();
        // Arrow keys step the selection one row at a time, the way a user picks a unit from the
        // list. The index must be within the list, because the keys stop at either end and the
        // loop would never finish.
        while (unit->currentIndex() < index)
            QTest::keyClick(unit, Qt::Key_Down);
        while (unit->currentIndex() > index)
            QTest::keyClick(unit, Qt::Key_Up);
    }

    // Types into the rate box and leaves it with Tab.
    void typeRate(const QString& text) {
        QComboBox* rate = frm().cbRate;
        // Clicking, selecting all and Backspace clear the old text, so the typed text replaces it.
        // With an empty string the box is left empty.
        QTest::mouseClick(rate->lineEdit(), Qt::LeftButton);
        rate->lineEdit()->selectAll();
        QTest::keyClick(rate->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(rate->lineEdit(), text);
        // Moving focus to the other edit is what commits the entry.
        other_->setFocus(Qt::TabFocusReason);
    }

    ScriptedMessageBox box_;
    QWidget window_;
    TVTIFGConverter* cvt_ = nullptr;
    QLineEdit* other_ = nullptr;
};

// This is the state right after SetUnitDisplay: BitTime is chosen, and the list has 20 rows
// starting at the minimum of 96. With no completer, typed text is not filled in from list rows.
TEST_F(ConverterWindow, ShowsUnitRateAndReadyList) {
    EXPECT_EQ(frm().Label1->text(), "Unit:");
    EXPECT_EQ(frm().Label2->text(), "Rate:");
    EXPECT_EQ(frm().btInfo->text(), "V");
    EXPECT_EQ(frm().pos(), QPoint(0, 0));
    ASSERT_EQ(frm().cbUnit->count(), 10);
    EXPECT_EQ(frm().cbUnit->itemText(0), "nsec");
    EXPECT_EQ(frm().cbUnit->itemText(5), "%Utilization");
    EXPECT_EQ(frm().cbUnit->currentText(), "BitTime");
    EXPECT_FALSE(frm().cbUnit->isEditable());
    EXPECT_TRUE(frm().cbRate->isEditable());
    EXPECT_EQ(frm().cbRate->completer(), nullptr);
    EXPECT_EQ(cvt_->GetIFGValue(), 96);
    const QStringList items = rateItems();
    ASSERT_EQ(items.size(), 20);
    EXPECT_EQ(items.mid(0, 4), (QStringList{"96", "128", "168", "212"}));
    EXPECT_EQ(items.last(), "12864");
    EXPECT_EQ(frm().cbRate->currentIndex(), 0);
}

TEST_F(ConverterWindow, TypedEntriesApplyOnLeavingTheRateBox) {
    // Each case gives a unit index, the typed text, the expected gap in bits, the text shown
    // afterwards and the list size. For example, BitTime "97" becomes 100, which is not a row, so
    // it is added and the count goes from 20 to 21.
    const struct {
        int unit;
        QString typed;
        double gapBits;
        QString shown;
        int items;
    } cases[] = {
        {9, "97", 100, "100", 21}, // rounded up to the step, not a list row: inserted on top
        {5, "50", 768, "50", 20},  // half the first row's rate; a list row
        {5, "150", 96, "100", 20}, // above 100 % counts as 100 %
        {5, "0", 96, "100", 20},      {9, "10", 48, "48", 21}, // the step's lower clamp
        {0, "7680", 768, "7680", 20},
    };
    for (const auto& c : cases) {
        // Resetting to 96 before each case keeps the cases independent. It also removes any row a
        // previous case inserted, which is why later cases expect 20 rows again.
        cvt_->SetGapDisplay(96, 10, 1, 4);
        chooseUnit(c.unit);
        typeRate(c.typed);
        EXPECT_EQ(cvt_->GetIFGValue(), c.gapBits) << c.typed.toStdString();
        EXPECT_EQ(frm().cbRate->currentText(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(frm().cbRate->count(), c.items) << c.typed.toStdString();
    }
    EXPECT_TRUE(box_.shown.empty());
    // Typing 50 % gives 7680 ns, shown in the info menu.
    cvt_->SetGapDisplay(96, 6, 1, 4);
    typeRate("50");
    // The nsec row of the info menu is updated on commit, without the menu being opened. 768 bits
    // shows as 7680 ns, which is 10 ns per bit at this speed.
    EXPECT_EQ(frm().itmInfo[0]->text(), "nsec:\t 7680");
}

TEST_F(ConverterWindow, TextThatIsNoNumberIsReportedAndChangesNothing) {
    chooseUnit(9);
    typeRate("1x2");
    // A text that is not a number raises exactly one box and leaves the gap at 96.
    ASSERT_EQ(box_.shown.size(), 1u);
    EXPECT_EQ(box_.shown[0].caption, "Error");
    EXPECT_EQ(box_.shown[0].text, "'1x2' is not a valid floating point value");
    EXPECT_EQ(cvt_->GetIFGValue(), 96);

    chooseUnit(6); // bit rates take whole numbers only
    typeRate("1.5");
    ASSERT_EQ(box_.shown.size(), 2u);
    EXPECT_EQ(box_.shown[1].text, "'1.5' is not a valid integer value");

    // An empty box is left alone.
    typeRate("");
    EXPECT_EQ(box_.shown.size(), 2u);
}

TEST_F(ConverterWindow, InfoMenuShowsEveryUnitAndSelectsOne) {
    QTest::mouseClick(frm().btInfo, Qt::LeftButton);
    QMenu* menu = frm().pmInfo;
    // Waits until the popup is on screen before reading it or clicking it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    ASSERT_EQ(menu->actions().size(), 10);
    // The default gap of 96 bits at 10 ns per bit gives 960 ns, 0.96 µs and 100 % utilization. The
    // utilization row differs in format: it has an extra space and two decimals.
    EXPECT_EQ(frm().itmInfo[0]->text(), "nsec:\t 960");
    EXPECT_EQ(frm().itmInfo[1]->text(), "usec:\t 0.96");
    EXPECT_EQ(frm().itmInfo[5]->text(), "%Utilization: \t 100.00");
    EXPECT_EQ(frm().itmInfo[9]->text(), "BitTime:\t 96");
    EXPECT_EQ(frm().itmInfo[1]->objectName(), "itmInfo1");

    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(frm().itmInfo[1]).center());
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(frm().cbUnit->currentText(), "usec");
    // GetUnitType counts from 1: usec, the list's second entry, reports 2.
    EXPECT_EQ(cvt_->GetUnitType(), 2);
    EXPECT_EQ(rateItems().mid(0, 3), (QStringList{"0.96", "1.28", "1.68"}));
}

TEST_F(ConverterWindow, SpeedChangeResetsAndGapDisplayRestores) {
    chooseUnit(9);
    typeRate("300");
    // At the new speed the gap drops back to its minimum of 96 bits. That shows as 9600 ns, which
    // is 100 ns per bit.
    cvt_->SetUnitDisplay(8, 60, 10, 0, 4); // to 10 Mb/s: back to the minimum
    EXPECT_EQ(cvt_->GetIFGValue(), 96);
    chooseUnit(0);
    EXPECT_EQ(frm().cbRate->currentText(), "9600");
    // SetGapDisplay brings back the 300-bit gap and selects nsec.
    cvt_->SetGapDisplay(300, 0, 0, 4);
    EXPECT_EQ(cvt_->GetIFGValue(), 300);
    EXPECT_EQ(frm().cbUnit->currentText(), "nsec");
}

} // namespace
