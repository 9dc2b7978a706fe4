/*
 * Drives CVTXSlider through real mouse, wheel and key events and through direct setter calls. It
 * checks the stored normalized value, the signals emitted and their order, handle geometry, the
 * level meter's two timers and the value label. Most cases build a fresh slider so that no value,
 * timer or spy state carries over. Tests that map pointer positions to values use ShownSlider, so
 * the widget has its final size on screen before events arrive. Values are traced through the
 * handle's travel: the pointer sets the handle's leading edge, and that edge divided by the travel
 * is the normalized value.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ControlEvents.h"
#include "GuiFixtures.h"
#include "VTXSlider.h"

using namespace ControlEvents;

namespace {

// A shown horizontal fader 200 px wide with the default 10 px handle, so the
// handle travels 189 px.
struct ShownSlider {
    // Waits for exposure so the resize has taken effect before any pointer position is turned into
    // a value. A failed wait is only an expectation, so the test carries on.
    ShownSlider()
    {
        slider.resize(200, 40);
        slider.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&slider));
    }
    CVTXSlider slider;
};

// The largest handle left edge: 200 wide less the 10 px handle less one. A pointer at x=100 puts
// the edge at 95 and the value at 95/189.
constexpr double kTravel = 189.0;

// Returns the first child timer with the given interval, or nullptr if there is none. The meter
// test tells the slider's timers apart only this way, so 50 ms and 750 ms must each belong to a
// single timer.
QTimer* TimerWithInterval(QObject& owner, int ms)
{
    for (QTimer* t : owner.findChildren<QTimer*>())
        if (t->interval() == ms)
            return t;
    return nullptr;
}

}  // namespace

TEST(Slider, SetNormalizedValueClampsAndStaysSilent)
{
    struct Case {
        double given;
        double stored;
    };
    // NaN and anything below 0 are stored as 0.0, and anything above 1 as 1.0. The check uses
    // exact equality, so clamping must give exactly these ends.
    const Case cases[] = {{1.7, 1.0}, {-0.2, 0.0}, {0.25, 0.25}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const Case& c : cases) {
        CVTXSlider slider;
        // Setting the value from code must not emit normalizedValueChanged, even when the stored
        // value changes.
        QSignalSpy changed(&slider, &CVTXSlider::normalizedValueChanged);
        slider.setNormalizedValue(c.given);
        EXPECT_EQ(slider.normalizedValue(), c.stored) << c.given;
        EXPECT_EQ(changed.count(), 0) << c.given;
    }
}

TEST(Slider, PressDragReleaseReportsInOrder)
{
    ShownSlider s;
    std::vector<std::string> heard;
    // Both signals append to one log, so the test checks their order as well as their content.
    // Values are logged as handle pixels (v times 189, rounded) so that they compare exactly.
    QObject::connect(&s.slider, &CVTXSlider::mouseDown, [&](bool down) { heard.push_back(down ? "down" : "up"); });
    QObject::connect(&s.slider, &CVTXSlider::normalizedValueChanged,
                     [&](double v) { heard.push_back(std::to_string(std::lround(v * kTravel))); });

    Press(&s.slider, {100, 20});
    EXPECT_TRUE(s.slider.isMouseDown());
    MoveHeld(&s.slider, {150, 20});
    MoveHeld(&s.slider, {150, 25});  // same value: not emitted again
    Release(&s.slider, {150, 25});

    // Handle left edge = pointer - half the handle; the release repeats the value unconditionally.
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "95", "145", "up", "145"}));
    EXPECT_FALSE(s.slider.isMouseDown());
    EXPECT_DOUBLE_EQ(s.slider.normalizedValue(), 145 / kTravel);
    // The handle stays 10x10 inside a widget 40 tall, and its left edge is the value times the
    // travel.
    EXPECT_EQ(s.slider.handleRect(), QRect(145, 0, 10, 10));

    // Beyond the ends the value is held to 0..1.
    Press(&s.slider, {500, 20});
    // x=500 would put the edge at 495, far past 189, so the value clamps to exactly 1.0. x=-40
    // gives -45 and clamps to 0.0.
    EXPECT_EQ(s.slider.normalizedValue(), 1.0);
    MoveHeld(&s.slider, {-40, 20});
    EXPECT_EQ(s.slider.normalizedValue(), 0.0);
    Release(&s.slider, {-40, 20});
}

TEST(Slider, DefaultRestoredAndEmittedEvenWhenUnchanged)
{
    enum class Way { CtrlPress, DoubleClick, PressWhileDisabled };
    for (Way way : {Way::CtrlPress, Way::DoubleClick, Way::PressWhileDisabled}) {
        ShownSlider s;
        s.slider.setDefaultNormalizedValue(0.3);
        // The value already equals the default, so what is checked is that restoring still emits,
        // not that the value moved.
        s.slider.setNormalizedValue(0.3);
        QSignalSpy changed(&s.slider, &CVTXSlider::normalizedValueChanged);
        switch (way) {
        case Way::CtrlPress:
            // Without Ctrl, a press at x=180 would move the value to 175/189; with Ctrl held it
            // restores the default instead.
            Press(&s.slider, {180, 20}, Qt::ControlModifier);
            break;
        case Way::DoubleClick:
            QTest::mouseDClick(&s.slider, Qt::LeftButton, Qt::NoModifier, {180, 20});
            break;
        case Way::PressWhileDisabled:
            // With value changes disabled, a plain press restores the default and the drag that
            // follows is ignored, so the value ends at 0.3.
            s.slider.setDisableValueChange(true);
            Press(&s.slider, {180, 20});
            MoveHeld(&s.slider, {10, 20});  // ignored while disabled
            break;
        }
        // At least one emission is required, since a double click also delivers presses. The last
        // emitted value must be the default.
        ASSERT_GE(changed.count(), 1) << int(way);
        EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), 0.3) << int(way);
        EXPECT_DOUBLE_EQ(s.slider.normalizedValue(), 0.3) << int(way);
    }
}

TEST(Slider, WheelStepsAndZoomLevelsFollowModifiers)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int level;
        double step;
    };
    // Wheel step 0.1; zoomIncrement 0.5 scales only the unmodified wheel.
    const Case cases[] = {{Qt::ShiftModifier | Qt::AltModifier, 100, 0.001},
                          {Qt::ShiftModifier, 10, 0.01},
                          {Qt::AltModifier, 1000, 0.0001},
                          {Qt::NoModifier, 2, 0.05}};
    // In every case the step is 0.1 divided by the reported level. Shift gives level 10 and step
    // 0.01, Shift+Alt 100 and 0.001, Alt 1000 and 0.0001, and no modifier level 2 and step 0.05. A
    // delta of 240 is two notches of 120, so with no modifier the value goes 0.5 + 2 x 0.05 = 0.6.
    for (const Case& c : cases) {
        CVTXSlider slider;
        slider.setZoomIncrement(0.5);
        slider.setNormalizedValue(0.5);
        QSignalSpy zoom(&slider, &CVTXSlider::zoomLevelChanged);
        QSignalSpy changed(&slider, &CVTXSlider::normalizedValueChanged);

        Wheel(&slider, 240, c.modifiers);
        ASSERT_EQ(zoom.count(), 1);
        EXPECT_EQ(zoom.last().at(0).toInt(), c.level);
        EXPECT_NEAR(slider.normalizedValue(), 0.5 + 2 * c.step, 1e-12);
        EXPECT_EQ(changed.count(), 1);

        // Less than a notch moves nothing but still reports the level.
        Wheel(&slider, 60, c.modifiers);
        // A delta of 60 is half a notch: it changes no value and emits no second
        // normalizedValueChanged, yet zoomLevelChanged fires again.
        EXPECT_EQ(zoom.count(), 2);
        EXPECT_EQ(zoom.last().at(0).toInt(), c.level);
        EXPECT_EQ(changed.count(), 1);

        // Keys report the level of the modifiers held.
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // Each press and each release reports the level, taking the count from 2 to 4. Only
            // the modifiers are checked, not the key.
            QKeyEvent key(type, Qt::Key_A, c.modifiers);
            QApplication::sendEvent(&slider, &key);
        }
        EXPECT_EQ(zoom.count(), 4);
        EXPECT_EQ(zoom.last().at(0).toInt(), c.level);
    }
    CVTXSlider slider;
    slider.setNormalizedValue(0.95);
    // Three notches from 0.95 would reach 1.25; the wheel clamps that to exactly 1.0.
    Wheel(&slider, 360, Qt::NoModifier);
    EXPECT_EQ(slider.normalizedValue(), 1.0);
}

TEST(Slider, MeterDecaysToZeroInThirtyTicksAndPeakHolds)
{
    CVTXSlider slider;
    QTimer* decay = TimerWithInterval(slider, 50);
    QTimer* peak = TimerWithInterval(slider, 750);
    ASSERT_NE(decay, nullptr);
    ASSERT_NE(peak, nullptr);
    // At rest neither timer runs.
    EXPECT_FALSE(decay->isActive());
    EXPECT_FALSE(peak->isActive());

    // Decay runs only with metering disabled and only while a level is above zero. Disabling
    // metering alone starts nothing, while a level of 1.0 then starts both timers.
    slider.setEnableMetering(false);
    EXPECT_FALSE(decay->isActive()) << "nothing to lower yet";
    slider.setLevelMeterValue(1.0);
    EXPECT_TRUE(decay->isActive());
    EXPECT_TRUE(peak->isActive());
    // Twenty-nine calls to decrease() leave a positive level. The thirtieth brings it to exactly
    // 0.0, and the decay timer then stops by itself.
    for (int tick = 1; tick <= 29; ++tick) {
        slider.decrease();
        EXPECT_GT(slider.levelMeterValue(), 0.0) << tick;
    }
    slider.decrease();
    EXPECT_EQ(slider.levelMeterValue(), 0.0);
    EXPECT_FALSE(decay->isActive()) << "stops at rest";
    slider.setLevelMeterValue(0.5);
    EXPECT_TRUE(decay->isActive());
    // Enabling metering stops a running decay even though a level is still present.
    slider.setEnableMetering(true);
    EXPECT_FALSE(decay->isActive());

    slider.setLevelMeterValue(1.0);
    // The peak timer's timeout is invoked directly instead of waiting 750 ms. A peak raised since
    // the previous tick survives the tick.
    QMetaObject::invokeMethod(peak, "timeout");
    EXPECT_EQ(slider.peak(), 1.0) << "held while the last level raised it";
    slider.setLevelMeterValue(0.0);
    // Level 0 followed by a tick: nothing raised the peak, so it drops to 0 and the peak timer
    // stops.
    QMetaObject::invokeMethod(peak, "timeout");
    EXPECT_EQ(slider.peak(), 0.0);
    EXPECT_FALSE(peak->isActive()) << "no peak left to clear";
    slider.setLevelMeterValue(0.5);
    EXPECT_TRUE(peak->isActive());
    QMetaObject::invokeMethod(peak, "timeout");
    EXPECT_EQ(slider.peak(), 0.5) << "a peak just raised is held over the tick";
    slider.setLevelMeterValue(0.3);
    EXPECT_EQ(slider.peak(), 0.5);
    // Level 0.3 did not raise the 0.5 peak, so this tick clears the peak to 0.0, not to 0.3. The
    // next level of 0.3 then becomes the peak.
    QMetaObject::invokeMethod(peak, "timeout");
    EXPECT_EQ(slider.peak(), 0.0);
    slider.setLevelMeterValue(0.3);
    EXPECT_EQ(slider.peak(), 0.3);
    EXPECT_EQ(slider.levelMeterValue(), 0.3) << "no decay while metering is on";
}

// A meter level is painted at once when it moves a pixel of the level or
// its peak, and asks for no paint when it moves none.
TEST(Slider, MeterRepaintsOnlyWhenItsPictureChanges)
{
    struct Case {
        const char* what;
        bool strip;  // the strip's 300 rows, else the plain 300 px column
        double first;
        double second;
        int paints;
    };
    // 0.5 and 0.499 of 300 rows are 150 and 149.7, a single row, and the peak stays at 0.5, so the
    // picture is unchanged. 0.3 moves the level and 0.6 moves level and peak. Reaching 0.0 or 1.0
    // from a hair away also counts as a change.
    const Case cases[] = {{"strip, same level", true, 0.5, 0.5, 0},
                          {"strip, same row, peak held", true, 0.5, 0.499, 0},
                          {"strip, lower level", true, 0.5, 0.3, 1},
                          {"strip, higher level and peak", true, 0.5, 0.6, 1},
                          {"strip, level to zero", true, 0.001, 0.0, 1},
                          {"strip, level to full", true, 0.9995, 1.0, 1},
                          {"column, same level", false, 0.5, 0.5, 0},
                          {"column, lower level", false, 0.5, 0.2, 1},
                          {"column, same row", false, 0.5, 0.499, 0}};
    for (const Case& c : cases) {
        CVTXSlider slider;
        // A 60x300 strip makes the slider vertical and 30x300 wide. The column case sets the same
        // shape by hand.
        if (c.strip) {
            QPixmap strip(60, 300);
            strip.fill(Qt::darkGreen);
            slider.setBackGroundMultiBitmap(strip);
        } else {
            slider.setOrientation(Qt::Vertical);
            slider.resize(30, 300);
        }
        // With metering on no decay moves the level between the two setters, so only the setters
        // can cause paints.
        slider.setEnableMetering(true);
        EXPECT_EQ(Veltrix::GuiTest::PaintsFor(
                      slider, [&] { slider.setLevelMeterValue(c.first); },
                      [&] { slider.setLevelMeterValue(c.second); }),
                  c.paints)
            << c.what;
    }
}

TEST(Slider, BackgroundStripSetsOrientationAndSize)
{
    struct Case {
        QSize strip;
        Qt::Orientation orientation;
        QSize size;
    };
    const Case cases[] = {{{60, 300}, Qt::Vertical, {30, 300}}, {{300, 60}, Qt::Horizontal, {300, 30}}};
    for (const Case& c : cases) {
        CVTXSlider slider;
        // Starting from the opposite orientation shows that the strip alone sets it. A tall strip
        // gives vertical at half its width; a wide strip gives horizontal at half its height.
        slider.setOrientation(c.orientation == Qt::Vertical ? Qt::Horizontal : Qt::Vertical);
        QPixmap strip(c.strip);
        strip.fill(Qt::red);
        slider.setBackGroundMultiBitmap(strip);
        EXPECT_EQ(slider.orientation(), c.orientation);
        // The size is fixed: minimum, maximum and size hint all equal it.
        EXPECT_EQ(slider.size(), c.size);
        EXPECT_EQ(slider.minimumSize(), c.size);
        EXPECT_EQ(slider.maximumSize(), c.size);
        EXPECT_EQ(slider.sizeHint(), c.size);
    }
}

TEST(Slider, VerticalFaderHasOneAtTheTop)
{
    CVTXSlider slider;
    slider.setOrientation(Qt::Vertical);
    slider.resize(40, 210);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    // Vertical puts 1.0 at the top. A press at y=5 puts the handle top at 0, value 1.0, and y=105
    // gives top 100 of the 199 px travel (210 - 10 - 1).
    Press(&slider, {20, 5});
    EXPECT_EQ(slider.normalizedValue(), 1.0);
    MoveHeld(&slider, {20, 105});  // y = 100 of a 199 px travel
    EXPECT_DOUBLE_EQ(slider.normalizedValue(), 1.0 - 100.0 / 199.0);
    Release(&slider, {20, 105});
    slider.setNormalizedValue(0.0);
    // Value 0 puts the handle at the bottom of its travel, top 199.
    EXPECT_EQ(slider.handleRect().top(), 199);
}

TEST(Slider, ReleaseWhileLeftStillHeldDoesNothing)
{
    ShownSlider s;
    Press(&s.slider, {100, 20});
    QSignalSpy down(&s.slider, &CVTXSlider::mouseDown);
    QSignalSpy changed(&s.slider, &CVTXSlider::normalizedValueChanged);
    // A right-button release while left is still held must leave the press in force and emit
    // nothing. Only the later left release ends it.
    Release(&s.slider, {100, 20}, Qt::RightButton, Qt::LeftButton);
    EXPECT_EQ(down.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(s.slider.isMouseDown());
    Release(&s.slider, {100, 20});
    ASSERT_EQ(down.count(), 1);
    EXPECT_FALSE(down.last().at(0).toBool());
}

TEST(Slider, ValueLabelTextNeedsTheLabel)
{
    ShownSlider s;
    // With the value label disabled, text that is set is discarded, not kept for later.
    s.slider.setValueTooltipText("lost");
    EXPECT_TRUE(s.slider.valueTooltipText().isEmpty());

    s.slider.setEnableValueTooltip(true);
    // The label pads its text to the character width: the four characters of "75 %" plus two
    // spaces fill six.
    s.slider.setMaxValueTooltipChars(6);
    s.slider.setValueTooltipText("75 %");
    EXPECT_EQ(s.slider.valueTooltipText(), "75 %");
    auto* label = s.slider.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "75 %  ");
    // The label is a separate tooltip window, shown during a press and hidden on release.
    EXPECT_TRUE(label->windowFlags() & Qt::ToolTip);

    Press(&s.slider, {100, 20});
    EXPECT_TRUE(label->isVisible());
    Release(&s.slider, {100, 20});
    EXPECT_FALSE(label->isVisible());

    s.slider.setEnableValueTooltip(false);
    // Once the label is disabled, no QLabel child remains.
    EXPECT_EQ(s.slider.findChild<QLabel*>(), nullptr);
}

// A channel's name stays readable on its fader whatever the channel's colour
// and the level under it: dark on a light colour, light on a dark one, and
// clear of the fader's ends.
TEST(Slider, CaptionReadsOnEveryColourAndClearOfTheEnds)
{
    struct Case {
        QColor colour;
        bool darkText;
    } cases[] = {{QColor(0, 255, 255), true}, {QColor(255, 255, 120), true}, {QColor(0, 70, 0), false},
                 {QColor(40, 40, 160), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour.name().toStdString());
        CVTXSlider fader;
        // The style sheet asks for white text, so the dark-text cases pass only if the caption
        // colour follows the fader colour instead.
        fader.setStyleSheet(QStringLiteral("CVTXSlider { color: white; }"));
        fader.setOrientation(Qt::Vertical);
        fader.resize(60, 190);
        fader.setColor(c.colour);
        // The layout is a 23 px handle at value 1.0 on a 190 px fader with a full meter.
        fader.setHandleRect(QRect(0, 0, 60, 23));
        fader.setNormalizedValue(1.0);
        fader.setText(QString::fromUtf8("Výstup do sálu"));
        fader.setLevelMeterValue(1.0);
        const QImage picture = fader.grab().toImage();
        const QRect caption = fader.captionRect();
        ASSERT_TRUE(caption.isValid());
        // At least two pixel rows stay clear at each end: top at 2 or more, bottom at height-3 or
        // less.
        EXPECT_GE(caption.top(), 2) << "the caption touches the fader's end";
        EXPECT_LE(caption.bottom(), fader.height() - 3) << "the caption touches the fader's end";
        // The text's pixels differ from the colour behind them in lightness.
        int darkest = 255, lightest = 0;
        // Scans the caption box for its darkest and lightest grey. Light colours need a pixel
        // below 60, dark ones a pixel above 200.
        for (int y = caption.top(); y <= caption.bottom(); ++y)
            for (int x = caption.left(); x <= caption.right(); ++x) {
                const int grey = qGray(picture.pixel(x, y));
                darkest = qMin(darkest, grey);
                lightest = qMax(lightest, grey);
            }
        if (c.darkText)
            EXPECT_LT(darkest, 60) << "no dark text on a light colour";
        else
            EXPECT_GT(lightest, 200) << "no light text on a dark colour";
    }
}
