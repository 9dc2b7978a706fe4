/*
 * Drives the button and knob controls with synthetic mouse and wheel events, then checks their
 * normalized values, the signals they emit and the pixels they draw. In checkable mode the button
 * snaps values to 0 or 1 and a click toggles it. In momentary mode a press holds 1.0 until
 * release, and the overlay frame alternates with each click. The knob tests check where the handle
 * is drawn for a value, how far linear and circular drags move it, and the wheel's step sizes.
 * Small helpers build two-frame bitmaps and read rendered pixels back, so drawing can be compared
 * by colour.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "ControlEvents.h"
#include "GuiFixtures.h"
#include "VTXButton.h"
#include "VTXKnob.h"

using namespace ControlEvents;

namespace {

// Two frames one above the other.
QPixmap TwoFrames(QColor top, QColor bottom)
{
    // A 20x20 pixmap read as two stacked 20x10 frames: the whole is filled with the top colour,
    // then rows 10 to 19 are painted with the bottom colour.
    QPixmap pixmap(20, 20);
    pixmap.fill(top);
    QPainter painter(&pixmap);
    painter.fillRect(0, 10, 20, 10, bottom);
    return pixmap;
}

QColor Shown(QWidget& w, QPoint at)
{
    // Renders the widget into a pixmap and reads one pixel in widget coordinates, so the check
    // sees what was painted without the widget being shown.
    return w.grab().toImage().pixelColor(at);
}

bool Greenish(QColor c)
{
    // Thresholds rather than an exact colour, so any strongly green pixel from the handle's
    // painting passes.
    return c.green() > 150 && c.red() < 100 && c.blue() < 100;
}

}  // namespace

TEST(Button, CheckableSnapsValueAndEmitsOnlyWhenSnapped)
{
    CVTXButton button;
    button.setCheckable(true);
    QSignalSpy changed(&button, &CVTXButton::normalizedValueChanged);

    // 0.5 is neither state: the checkable button snaps it to 1.0, checks itself and emits the
    // snapped value once.
    button.setNormalizedValue(0.5);
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(button.normalizedValue(), 1.0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toDouble(), 1.0);

    // Setting 1.0, which it already holds, and then 0.0, which unchecks it, adds no emission here;
    // the count stays at 1.
    button.setNormalizedValue(1.0);
    EXPECT_EQ(changed.count(), 1);
    button.setNormalizedValue(0.0);
    EXPECT_FALSE(button.isChecked());
    EXPECT_EQ(changed.count(), 1);

    // A click toggles and reports the new state.
    button.resize(20, 10);
    // QTest clicks the widget's centre by default, and the 20x10 size gives it an area to hit.
    // From unchecked, the click checks it and emits 1.0 as the second emission.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.isChecked());
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).toDouble(), 1.0);
}

TEST(Button, MomentaryEmitsWhileHeldAndTogglesOverlay)
{
    CVTXButton button;
    EXPECT_EQ(button.sizeHint(), QSize(40, 20)) << "the built-in background";
    button.setBackGroundBitmap(TwoFrames(Qt::gray, Qt::green));
    button.setOverlayBitmap(TwoFrames(Qt::red, Qt::blue));
    button.setAutoOverlayActivation(true);
    // The 20x20 two-frame background makes the button one frame big, 20x10.
    EXPECT_EQ(button.size(), QSize(20, 10));
    QSignalSpy changed(&button, &CVTXButton::normalizedValueChanged);
    QSignalSpy clicked(&button, &CVTXButton::clicked);

    // With auto overlay activation each full click flips the overlay frame: blue (bottom frame)
    // after the first click, red after the second, blue again after the third. Pixel (5,5) lies
    // inside the frame being shown.
    const QColor expected[] = {Qt::blue, Qt::red, Qt::blue};
    for (int press = 0; press < 3; ++press) {
        QTest::mousePress(&button, Qt::LeftButton);
        EXPECT_EQ(button.normalizedValue(), 1.0);
        QTest::mouseRelease(&button, Qt::LeftButton);
        EXPECT_EQ(button.normalizedValue(), 0.0);
        EXPECT_EQ(Shown(button, {5, 5}), expected[press]) << press;
    }
    // Three press/release pairs give six emissions, alternating 1.0 on press and 0.0 on release,
    // plus three clicked signals.
    ASSERT_EQ(changed.count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(changed.at(i).at(0).toDouble(), i % 2 == 0 ? 1.0 : 0.0);
    EXPECT_EQ(clicked.count(), 3);

    // A checkable button draws its state frame and never the overlay.
    CVTXButton toggle;
    toggle.setBackGroundBitmap(TwoFrames(Qt::gray, Qt::green));
    toggle.setOverlayBitmap(TwoFrames(Qt::red, Qt::blue));
    toggle.setCheckable(true);
    // Unchecked shows the background's top frame (gray) and checked shows its bottom frame
    // (green); the overlay colours never appear.
    EXPECT_EQ(Shown(toggle, {5, 5}), QColor(Qt::gray));
    toggle.setCheckedValue(true);
    EXPECT_EQ(Shown(toggle, {5, 5}), QColor(Qt::green));
}

TEST(Button, RightClickDoesNothingAndDisabledChangeOnlyResets)
{
    // Runs once as momentary and once as checkable, each starting at value 1.0.
    for (bool checkable : {false, true}) {
        CVTXButton button;
        button.setCheckable(checkable);
        button.setNormalizedValue(1.0);
        QSignalSpy changed(&button, &CVTXButton::normalizedValueChanged);
        QSignalSpy clicked(&button, &CVTXButton::clicked);

        QTest::mouseClick(&button, Qt::RightButton);
        EXPECT_EQ(changed.count(), 0) << checkable;
        EXPECT_EQ(clicked.count(), 0) << checkable;
        EXPECT_EQ(button.normalizedValue(), 1.0) << checkable;

        // With value changes disabled, a left click neither toggles nor reports a click; its first
        // emission resets the value to 0.0. Only at least one emission is required, so any later
        // ones are not pinned.
        button.setDisableValueChange(true);
        QTest::mouseClick(&button, Qt::LeftButton);
        ASSERT_GE(changed.count(), 1) << checkable;
        EXPECT_EQ(changed.first().at(0).toDouble(), 0.0) << checkable;
        EXPECT_EQ(button.normalizedValue(), 0.0) << checkable;
        EXPECT_EQ(clicked.count(), 0) << checkable;
    }
}

TEST(Button, TriStateMakesMomentary)
{
    CVTXButton button;
    button.setCheckable(true);
    // Turning on tri-state after checkable clears the checkable flag.
    button.setTriState(true);
    EXPECT_FALSE(button.isCheckable());
}

TEST(Knob, HandlePointsAlongTheArc)
{
    struct Case {
        double value;
        double degrees;
    };
    // Angles are counter-clockwise from the positive x axis with y up: 0.0 is at lower left (225),
    // 0.5 straight up (90) and 1.0 at lower right (-45), a 270-degree sweep.
    const Case cases[] = {{0.0, 225.0}, {0.5, 90.0}, {1.0, -45.0}};
    for (const Case& c : cases) {
        CVTXKnob knob;
        // The default 41x41 size puts the centre at (20.5, 20.5), which the expected points are
        // computed from.
        ASSERT_EQ(knob.size(), QSize(41, 41));
        knob.setNormalizedValue(c.value);
        // Radius 20.5, handle centre 5 px in from the rim.
        const double a = c.degrees * M_PI / 180.0;
        // Screen y grows downward, hence the minus on sine, and adding 0.5 before the int cast
        // rounds. For 0.5 at 90 degrees: x = 20.5 + 0 + 0.5 gives 21 and y = 20.5 - 15.5 + 0.5 =
        // 5.5 gives 5, so (21, 5). For 0.0 at 225 degrees: 20.5 - 10.96 + 0.5 gives 10 and 20.5 +
        // 10.96 + 0.5 gives 31.
        const QPoint expected(int(20.5 + 15.5 * std::cos(a) + 0.5), int(20.5 - 15.5 * std::sin(a) + 0.5));
        // The angle is taken in single precision: a pixel either way.
        EXPECT_LE((knob.handleCentre() - expected).manhattanLength(), 1) << c.value;
        const QImage image = knob.grab().toImage();
        EXPECT_TRUE(Greenish(image.pixelColor(knob.handleCentre()))) << c.value;
        // The opposite side of the disc is plain grey.
        EXPECT_FALSE(Greenish(image.pixelColor(40 - expected.x(), 40 - expected.y()))) << c.value;
    }
}

TEST(Knob, LinearDragCoversHalfTheRangeInHundredPixels)
{
    struct Case {
        Qt::KeyboardModifiers atPress;
        QPoint to;
        double value;
    };
    // From the press at (20,20): 100 px right gives 0.5, Shift held halves that to 0.25, 100 px up
    // also gives 0.5, and 380 px right clamps at 1.0.
    const Case cases[] = {{Qt::NoModifier, {120, 20}, 0.5},
                          {Qt::ShiftModifier, {120, 20}, 0.25},
                          {Qt::NoModifier, {20, -80}, 0.5},  // upwards counts the same
                          {Qt::NoModifier, {400, 20}, 1.0}};
    for (const Case& c : cases) {
        CVTXKnob knob;
        QSignalSpy changed(&knob, &CVTXKnob::normalizedValueChanged);
        QSignalSpy begin(&knob, &CVTXKnob::beginEdit);
        QSignalSpy end(&knob, &CVTXKnob::endEdit);
        // Press and MoveHeld carry the case's modifiers, so Shift is present both at the press and
        // during the move.
        Press(&knob, {20, 20}, c.atPress);
        EXPECT_EQ(changed.count(), 0) << "a press alone does not move a linear knob";
        EXPECT_EQ(begin.count(), 1);
        MoveHeld(&knob, c.to, c.atPress);
        EXPECT_DOUBLE_EQ(knob.normalizedValue(), c.value);
        ASSERT_EQ(changed.count(), 1);
        Release(&knob, c.to);
        // beginEdit at the press and endEdit at the release bracket the gesture, once each.
        EXPECT_EQ(end.count(), 1);
    }
}

TEST(Knob, CircularDragDoesNotWrapAcrossTheGap)
{
    CVTXKnob knob;
    // In circular mode the value follows the pointer's angle around the centre rather than the
    // drag distance.
    knob.setKnobMode(CVTXKnob::Circular);
    // Centre (20.5, 20.5): slightly right of straight down is the end of the arc.
    Press(&knob, {22, 40});
    // (22, 40) is 1.5 px right of the centre and 19.5 px below it: inside the gap under the disc,
    // on the side nearer the arc's end. So the press itself sets 1.0.
    EXPECT_EQ(knob.normalizedValue(), 1.0);
    // Crossing the gap to the start side would mean a jump to 0; the knob keeps 1.0 instead.
    MoveHeld(&knob, {19, 40});  // slightly left of straight down would be 0
    EXPECT_EQ(knob.normalizedValue(), 1.0);
    // Back along the arc, a step at a time, to its start.
    const struct {
        QPoint at;
        double value;
    } sweep[] = {{{34, 32}, 0.98}, {{38, 20}, 0.83}, {{33, 8}, 0.67}, {{20, 2}, 0.5},
                 {{8, 8}, 0.33},   {{2, 20}, 0.17},  {{8, 33}, 0.0}};
    for (const auto& step : sweep) {
        MoveHeld(&knob, step.at);
        EXPECT_NEAR(knob.normalizedValue(), step.value, 0.03) << step.at.x() << "," << step.at.y();
    }
    MoveHeld(&knob, {22, 40});  // across the gap from the start: stays at 0
    EXPECT_EQ(knob.normalizedValue(), 0.0);
    Release(&knob, {22, 40});

    // Ctrl+press restores the default.
    knob.setDefaultNormalizedValue(0.7);
    QSignalSpy changed(&knob, &CVTXKnob::normalizedValueChanged);
    Press(&knob, {22, 40}, Qt::ControlModifier);
    EXPECT_EQ(knob.normalizedValue(), 0.7);
    ASSERT_EQ(changed.count(), 1);
}

TEST(Knob, WheelStepsAreATenthOrAHundredth)
{
    CVTXKnob knob;
    // One wheel notch is 120 of angle delta. 240 is two notches of 0.1, giving 0.2. Shift makes a
    // notch 0.01, so -120 gives 0.19. -12000 is 100 notches down and clamps at 0.0.
    Wheel(&knob, 240, Qt::NoModifier);
    EXPECT_NEAR(knob.normalizedValue(), 0.2, 1e-12);
    Wheel(&knob, -120, Qt::ShiftModifier);
    EXPECT_NEAR(knob.normalizedValue(), 0.19, 1e-12);
    Wheel(&knob, -12000, Qt::NoModifier);
    EXPECT_EQ(knob.normalizedValue(), 0.0);
}
