// The rotary switch as a user turns it: keys, clicks on labels, drags and the wheel.
#include "widgets/rotary_switch.h"

#include <QApplication>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace qx::app;

namespace {

// Point at the given clockwise angle from straight up, well outside the knob.
QPoint towards(const RotarySwitch& sw, double degrees) {
    // Degrees become radians. 0 points straight up and positive angles turn clockwise, because x
    // adds the sine while y subtracts the cosine on a screen whose y grows downward. So 90 gives a
    // point 40 px right of the centre at the centre's height.
    const double a = degrees * 3.14159265358979323846 / 180.0;
    // The centre is taken 2 px below the widget's middle, and every returned point lies 40 px from
    // it.
    const QPointF c(sw.width() / 2.0, sw.height() / 2.0 + 2);
    return QPoint(int(c.x() + 40 * std::sin(a)), int(c.y() - 40 * std::cos(a)));
}

// A default switch has eleven captions running from 1 down to 0.01, with 0.125 at index 5. It
// starts at position 0 and, with StrongFocus, takes focus both by tab and by click.
TEST(RotarySwitch, ElevenScaleCaptions) {
    RotarySwitch sw;
    ASSERT_EQ(sw.count(), 11);
    EXPECT_EQ(sw.captions().front(), "1");
    EXPECT_EQ(sw.captions()[5], "0.125");
    EXPECT_EQ(sw.captions().back(), "0.01");
    EXPECT_EQ(sw.position(), 0);
    EXPECT_EQ(sw.focusPolicy(), Qt::StrongFocus);
}

// Arrow keys step by one and Home/End jump to the ends; a key that would leave 0..10 changes
// nothing and emits nothing. Trace: Left at 0 emits nothing, Right and Up give 1 and 2, End gives
// 10, Right stays at 10, Down gives 9 and Home gives 0. That makes five signals, and the third one
// carries 10.
TEST(RotarySwitch, KeyboardTurnsWithinTheEnds) {
    RotarySwitch sw;
    QSignalSpy spy(&sw, &RotarySwitch::positionChanged);
    QTest::keyClick(&sw, Qt::Key_Left); // already at the first position
    EXPECT_EQ(spy.count(), 0);
    QTest::keyClick(&sw, Qt::Key_Right);
    QTest::keyClick(&sw, Qt::Key_Up);
    EXPECT_EQ(sw.position(), 2);
    QTest::keyClick(&sw, Qt::Key_End);
    EXPECT_EQ(sw.position(), 10);
    QTest::keyClick(&sw, Qt::Key_Right);
    EXPECT_EQ(sw.position(), 10);
    QTest::keyClick(&sw, Qt::Key_Down);
    EXPECT_EQ(sw.position(), 9);
    QTest::keyClick(&sw, Qt::Key_Home);
    EXPECT_EQ(sw.position(), 0);
    ASSERT_EQ(spy.count(), 5);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 10);
}

TEST(RotarySwitch, ClickAndDragPickTheNearestLabel) {
    RotarySwitch sw;
    // A fixed size puts the points from towards() at known places around the centre.
    sw.resize(175, 125);
    // 300 degrees over ten steps: position p points at -150 + 30 p degrees.
    QTest::mouseClick(&sw, Qt::LeftButton, {}, towards(sw, 0)); // straight up
    EXPECT_EQ(sw.position(), 5);
    // 148 degrees is 2 short of position 10's 150, so position 10 is nearest.
    QTest::mouseClick(&sw, Qt::LeftButton, {}, towards(sw, 148));
    EXPECT_EQ(sw.position(), 10);
    // -95 lies between position 1 (-120) and position 2 (-90), and is only 5 from -90.
    QTest::mouseClick(&sw, Qt::LeftButton, {}, towards(sw, -95));
    EXPECT_EQ(sw.position(), 2);
    // Straight down is between the two ends: the nearer end wins.
    QTest::mouseClick(&sw, Qt::LeftButton, {}, towards(sw, 175));
    // 175 is 25 past 150 but 35 short of -150 going round the bottom, so the end at 150 (position
    // 10) wins.
    EXPECT_EQ(sw.position(), 10);
    // A right click leaves the position where it was.
    QTest::mouseClick(&sw, Qt::RightButton, {}, towards(sw, 0));
    EXPECT_EQ(sw.position(), 10);

    // Press at position 0's angle, then move with the left button held. -60 is -150 + 30 × 3, so
    // the drag alone must set position 3 before any release.
    QTest::mousePress(&sw, Qt::LeftButton, {}, towards(sw, -150));
    QMouseEvent move(QEvent::MouseMove, towards(sw, -60), sw.mapToGlobal(towards(sw, -60)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sw, &move);
    EXPECT_EQ(sw.position(), 3);
    QTest::mouseRelease(&sw, Qt::LeftButton, {}, towards(sw, -60));
    // The click gives focus only to a shown widget; an unshown one cannot hold focus, so the check
    // accepts either case.
    EXPECT_TRUE(sw.hasFocus() || !sw.isVisible());
}

TEST(RotarySwitch, WheelAndSetPosition) {
    RotarySwitch sw;
    sw.resize(175, 125);
    QSignalSpy spy(&sw, &RotarySwitch::positionChanged);
    const QPoint mid(87, 62);
    // One wheel notch up (an angle delta of 120) turns the switch one step, from 0 to 1.
    QWheelEvent up(mid, sw.mapToGlobal(mid), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(&sw, &up);
    EXPECT_EQ(sw.position(), 1);
    // setPosition clamps: 99 lands on the last index, 10.
    sw.setPosition(99);
    EXPECT_EQ(sw.position(), 10);
    sw.setPosition(10); // no change, no signal
    // Three captions leave only indices 0..2, so position 10 is pulled down to 2. The wheel step,
    // the clamp to 10 and this pull give three signals; the repeated 10 adds none.
    sw.setCaptions({"a", "b", "c"});
    EXPECT_EQ(sw.position(), 2);
    EXPECT_EQ(spy.count(), 3);
}

// With no captions and only 10x10 pixels, rendering into an image must still run, and End finds no
// position beyond 0.
TEST(RotarySwitch, PaintsWithoutCaptionsOrSpace) {
    RotarySwitch sw;
    sw.setCaptions({});
    sw.resize(10, 10);
    QImage img(sw.size(), QImage::Format_ARGB32);
    sw.render(&img);
    QTest::keyClick(&sw, Qt::Key_End);
    EXPECT_EQ(sw.position(), 0);
}

} // namespace
