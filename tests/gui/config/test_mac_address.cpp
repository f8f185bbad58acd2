// The MAC address control as a user types into it, and as the program sets it.
#include "ui/config/mac_address.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qx::app;

namespace {

// The control between two edits, in an active window, so focus moves as it does for a user.
class MacWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window_);
        before_ = new QLineEdit(&window_);
        mac_ = new TMacAddress(&window_);
        after_ = new QLineEdit(&window_);
        layout->addWidget(before_);
        layout->addWidget(mac_);
        layout->addWidget(after_);
        window_.show();
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    // Clicks into a field, as a user does, and selects its digits.
    void clickField(int i) {
        QTest::mouseClick(mac_->field(i), Qt::LeftButton);
        mac_->field(i)->selectAll();
    }

    QWidget window_;
    QLineEdit* before_ = nullptr;
    TMacAddress* mac_ = nullptr;
    QLineEdit* after_ = nullptr;
};

TEST_F(MacWindow, StartsAtZeroWithSixFields) {
    EXPECT_EQ(mac_->text(), "00-00-00-00-00-00");
    EXPECT_EQ(mac_->size(), QSize(182, 21));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mac_->field(i)->objectName(), QString::number(1001 + i));
        EXPECT_EQ(mac_->field(i)->maxLength(), 2);
        EXPECT_EQ(mac_->field(i)->alignment(), Qt::AlignCenter);
    }
    // Fields sit one dash apart, from one dash in.
    const int dash = mac_->fontMetrics().horizontalAdvance('-');
    const int w = mac_->field(0)->width();
    EXPECT_EQ(mac_->field(1)->x() - mac_->field(0)->x(), w + dash);
    EXPECT_LE(6 * w + 7 * dash, mac_->contentsRect().width());
}

TEST_F(MacWindow, TypingTakesHexDigitsOnlyAndReportsTheField) {
    mac_->setCharCase(CharCase::Upper);
    QSignalSpy spy(mac_, &TMacAddress::changed);
    clickField(2);
    QTest::keyClicks(mac_->field(2), "g-c8"); // "g" and "-" are refused
    EXPECT_EQ(mac_->field(2)->text(), "C8");
    EXPECT_EQ(mac_->text(), "00-00-C8-00-00-00");
    EXPECT_EQ(mac_->octets()[2], 0xC8);
    ASSERT_GE(spy.count(), 1);
    for (const auto& args : spy)
        EXPECT_EQ(args.at(0).toInt(), 2);

    // Emptying a field makes its octet 0.
    clickField(2);
    QTest::keyClick(mac_->field(2), Qt::Key_Backspace);
    EXPECT_EQ(mac_->text(), "00-00-00-00-00-00");

    // Pasted text that is not hexadecimal is refused whole.
    QApplication::clipboard()->setText(QStringLiteral("zz"));
    clickField(4);
    QTest::keySequence(mac_->field(4), QKeySequence::Paste);
    EXPECT_EQ(mac_->field(4)->text(), "00");
    QApplication::clipboard()->setText(QStringLiteral("aB"));
    clickField(4);
    QTest::keySequence(mac_->field(4), QKeySequence::Paste);
    EXPECT_EQ(mac_->text(), "00-00-00-00-AB-00");
}

TEST_F(MacWindow, TypingFlowsFromOctetToOctet) {
    // A click selects the field's digits, so the first key replaces them.
    QTest::mouseClick(mac_->field(0), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(mac_->field(0)->selectedText(), "00");
    QTest::keyClicks(QApplication::focusWidget(), "00");
    for (const char* pair : {"80", "c8", "00", "02", "01"})
        QTest::keyClicks(QApplication::focusWidget(), pair);
    EXPECT_EQ(mac_->text(), "00-80-C8-00-02-01");
    EXPECT_TRUE(mac_->field(5)->hasFocus()); // the last field keeps the caret
}

TEST_F(MacWindow, PastingAWholeAddressFillsEveryField) {
    for (const char* form :
         {"00:80:C8:00:02:01", "00-80-c8-00-02-01", "0080.c800.0201", "0080c8000201"}) {
        mac_->setText("11-11-11-11-11-11");
        QApplication::clipboard()->setText(QString::fromLatin1(form));
        clickField(3);
        QTest::keySequence(mac_->field(3), QKeySequence::Paste);
        EXPECT_EQ(mac_->text(), "00-80-C8-00-02-01") << form;
    }
    // Part of an address is no address: the field refuses it as before.
    QApplication::clipboard()->setText(QStringLiteral("00:80:C8"));
    clickField(3);
    QTest::keySequence(mac_->field(3), QKeySequence::Paste);
    EXPECT_EQ(mac_->text(), "00-80-C8-00-02-01");
}

TEST_F(MacWindow, CaseFollowsTheControl) {
    mac_->setCharCase(CharCase::Lower);
    clickField(0);
    QTest::keyClicks(mac_->field(0), "AB");
    EXPECT_EQ(mac_->text(), "ab-00-00-00-00-00");
    mac_->setCharCase(CharCase::Upper);
    EXPECT_EQ(mac_->field(0)->text(), "AB");
    EXPECT_EQ(mac_->text(), "AB-00-00-00-00-00");
}

TEST_F(MacWindow, SettingTextChecksEveryCharacter) {
    mac_->setCharCase(CharCase::Upper);
    QSignalSpy spy(mac_, &TMacAddress::changed);
    EXPECT_EQ(mac_->setText("00-80-c8-00-02-01"), std::nullopt);
    EXPECT_EQ(mac_->text(), "00-80-C8-00-02-01");
    EXPECT_EQ(mac_->octets(), (MacOctets{0x00, 0x80, 0xC8, 0x00, 0x02, 0x01}));
    EXPECT_EQ(spy.count(), 4); // only fields whose text changed: 80, C8, 02, 01

    const auto error = mac_->setText("00-80-C8-00-02-0G");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->caption, "Error");
    EXPECT_EQ(error->text, " 00-80-C8-00-02-0G is not a valid MAC string.");
    EXPECT_EQ(mac_->text(), "00-80-C8-00-02-01"); // nothing changed

    EXPECT_EQ(mac_->setText("11-22"), std::nullopt); // a short text sets the first fields
    EXPECT_EQ(mac_->text(), "11-22-C8-00-02-01");
}

TEST_F(MacWindow, CaretMovesBetweenFields) {
    clickField(1);
    mac_->field(1)->setCursorPosition(0);
    QTest::keyClick(mac_->field(1), Qt::Key_Left);
    ASSERT_TRUE(mac_->field(0)->hasFocus());
    EXPECT_EQ(mac_->field(0)->cursorPosition(), 2);
    QTest::keyClick(mac_->field(0), Qt::Key_Right);
    ASSERT_TRUE(mac_->field(1)->hasFocus());
    EXPECT_EQ(mac_->field(1)->cursorPosition(), 0);
    QTest::keyClick(mac_->field(1), Qt::Key_Right); // within the field
    QTest::keyClick(mac_->field(1), Qt::Key_Right);
    EXPECT_TRUE(mac_->field(1)->hasFocus());
    QTest::keyClick(mac_->field(1), Qt::Key_Right);
    EXPECT_TRUE(mac_->field(2)->hasFocus());
    mac_->field(5)->setFocus();
    mac_->field(5)->setCursorPosition(2);
    QTest::keyClick(mac_->field(5), Qt::Key_Right); // the last field keeps the caret
    EXPECT_TRUE(mac_->field(5)->hasFocus());
}

TEST_F(MacWindow, TabEntersTheFirstFieldAndLeavesTheControl) {
    before_->setFocus();
    QTest::keyClick(before_, Qt::Key_Tab);
    ASSERT_TRUE(mac_->field(0)->hasFocus());
    EXPECT_EQ(mac_->field(0)->selectedText(), "00");
    QTest::keyClick(mac_->field(0), Qt::Key_Tab);
    EXPECT_TRUE(after_->hasFocus());
    QTest::keyClick(after_, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(mac_->field(0)->hasFocus());
    QTest::keyClick(mac_->field(0), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before_->hasFocus());
    clickField(3);
    QTest::keyClick(mac_->field(3), Qt::Key_Tab);
    EXPECT_TRUE(after_->hasFocus());
}

} // namespace
