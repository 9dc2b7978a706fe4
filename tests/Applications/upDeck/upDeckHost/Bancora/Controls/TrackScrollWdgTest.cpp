/*
 * Tests the track scroll strip's two sliders, position and speed, against a GUI side and a fake
 * engine. Each test builds a fresh Strip and drives the widget through its slots, slider values or
 * mouse input. It then checks the parameters the fake engine received, the sliders' tooltips and
 * the signals caught by QSignalSpy. Durations and positions reach the widget divided by
 * kTimeScale, so expected seconds are scaled the same way. Order matters throughout: a session
 * must be open and a positive duration reported before any seek goes out.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <string>

#include "ControlEvents.h"
#include "GuiFixtures.h"
#include "VTXBancoraTrackScrollWdg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXModule.h"
#include "VTXSlider.h"
#include "VTXTimeText.h"

using namespace ControlEvents;
using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Divisor shared by every duration and position the strip sends or receives in these tests,
// including the recorder time report in NoDurationNoSeek.
constexpr double kTimeScale = 9007199254740991.0;
// ExpectSent requires every parameter the strip sends to target this address, whether speed or
// position.
const std::string kPlayer = MakeEffectModuleAddress(1, 0);

// The strip with a session open and a track of ten minutes.
struct Strip {
    // The widget is shown and exposed first so that geometry-based mouse points and handle
    // rectangles are real. Value tooltips are switched on because the tests read valueTooltipText.
    // With open false the strip has neither a session nor a duration, which FormAsDesigned and the
    // exporting case rely on.
    explicit Strip(bool open = true)
    {
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        position()->setEnableValueTooltip(true);
        speed()->setEnableValueTooltip(true);
        if (open) {
            widget.SessionOpen(true);
            // Index 1 from the engine connection carries the track duration; without a positive
            // one the position slider refuses to seek.
            widget.SetTPParameter(kEngineConnection, 1, kTenMinutes);
        }
    }
    // GetSlider(false) yields the position slider and GetSlider(true) the speed slider, as the
    // object names checked in FormAsDesigned confirm.
    CVTXSlider* position() { return widget.GetSlider(false); }
    CVTXSlider* speed() { return widget.GetSlider(true); }

    // Ten minutes as the widget receives it: 600 seconds divided by kTimeScale.
    static constexpr double kTenMinutes = 600.0 / kTimeScale;
    // Members are built in declaration order, so gui exists before engine and widget take it or
    // its controller, and it is destroyed after them.
    CGuiSide gui;
    CFakeEngine engine{gui};
    CVTXBancoraTrackScrollWdg widget{gui.Controller()};
};

// Index 4 is the speed and index 2 the position in these tests; the sender name and GUI connection
// are the same for both.
void ExpectSent(const sSentParameter& p, long long index, double value)
{
    EXPECT_EQ(p.address, kPlayer);
    EXPECT_EQ(p.connection, kGUIConnection);
    EXPECT_EQ(p.sender, "Track Scroll Widget");
    EXPECT_EQ(p.index, index);
    EXPECT_DOUBLE_EQ(p.value, value);
}

}  // namespace

// Built without a session so that only the designed form is checked, before any report changes
// values or tooltips.
TEST(TrackScrollWdg, FormAsDesigned)
{
    Strip s(false);
    EXPECT_EQ(s.position()->objectName(), "sliderTransport");
    EXPECT_EQ(s.speed()->objectName(), "sliderSpeed");
    EXPECT_EQ(s.position()->toolTip(), "Set Track Position");
    EXPECT_EQ(s.speed()->toolTip(), "Set Track Speed");
    EXPECT_EQ(s.position()->color(), QColor(238, 238, 238));
    EXPECT_EQ(s.position()->offColor(), QColor(0, 70, 0));
    EXPECT_EQ(s.position()->orientation(), Qt::Horizontal);
    EXPECT_EQ(s.position()->minimumSize(), QSize(200, 40));
    EXPECT_EQ(s.speed()->maximumHeight(), 30);
    EXPECT_EQ(s.speed()->defaultNormalizedValue(), 0.5);
    EXPECT_EQ(s.speed()->maxValueTooltipChars(), 6);
    EXPECT_TRUE(s.speed()->centreLine);
    EXPECT_FALSE(s.position()->centreLine);
    for (CVTXSlider* slider : {s.position(), s.speed()})
        EXPECT_EQ(slider->handleRect().width(), 20);
}

TEST(TrackScrollWdg, SpeedSliderSendsSpeedAndShowsPercent)
{
    struct Case {
        double value;
        const char* text;
    };
    // Speed maps linearly from 50 % to 150 %: normalized 0.25 gives 50 + 0.25 × 100 = 75 %, and
    // 0.5 is the 100 % centre that defaultNormalizedValue also marks.
    const Case cases[] = {{0.0, "50 %"}, {0.25, "75 %"}, {0.5, "100 %"}, {1.0, "150 %"}};
    for (const Case& c : cases) {
        Strip s;
        QSignalSpy speedSet(&s.widget, &CVTXBancoraTrackScrollWdg::TrackSpeedSet);
        QSignalSpy speedChanged(&s.widget, &CVTXBancoraTrackScrollWdg::SpeedSliderValueChanged);
        // The slider value is set first and ProcessValueChange(1) then handles it as a speed
        // change, so exactly one send of the unchanged normalized value is expected.
        s.speed()->setNormalizedValue(c.value);
        s.widget.ProcessValueChange(1);

        const auto sent = s.engine.Parameters();
        ASSERT_EQ(sent.size(), 1u) << c.value;
        ExpectSent(sent[0], 4, c.value);
        EXPECT_EQ(s.speed()->valueTooltipText(), c.text);
        EXPECT_EQ(s.speed()->toolTip(), QString("Set Track Speed: ") + c.text);
        ASSERT_EQ(speedSet.count(), 1);
        EXPECT_EQ(speedSet.last().at(0).toString(), c.text);
        EXPECT_EQ(speedChanged.last().at(0).toDouble(), c.value);
    }

    // A click at the right end of the slider is full speed, sent at press and release.
    Strip s;
    const QRect r = s.speed()->rect();
    // r.right() is the slider's last pixel, which maps to normalized 1.0 and so to 150 %.
    QTest::mouseClick(s.speed(), Qt::LeftButton, Qt::NoModifier, QPoint(r.right(), r.center().y()));
    const auto sent = s.engine.Parameters();
    ASSERT_EQ(sent.size(), 2u);
    ExpectSent(sent[0], 4, 1.0);
    ExpectSent(sent[1], 4, 1.0);
    EXPECT_EQ(s.speed()->valueTooltipText(), "150 %");
}

TEST(TrackScrollWdg, PositionDragSeeksOnlyOnRelease)
{
    Strip s;
    QSignalSpy moved(&s.widget, &CVTXBancoraTrackScrollWdg::TransportSliderValueChanged);
    CVTXSlider* slider = s.position();
    const int y = slider->height() / 2;
    // The handle is 20 wide, so its centre travels from 10 to right() − 10; the points 10 +
    // travel/4 and 10 + travel/2 therefore land near 0.25 and 0.5.
    const int travel = slider->rect().right() - 20;

    Press(slider, {10 + travel / 4, y});
    const QString first = slider->valueTooltipText();
    MoveHeld(slider, {10 + travel / 2, y});
    const double half = slider->normalizedValue();
    ASSERT_NEAR(half, 0.5, 0.01);
    // During the drag the tooltip shows the held fraction of the 600-second track, about 300
    // seconds here, as hours, minutes and seconds.
    const QString text = QString::fromStdString(FormatDurationHMS(half * 600.0));
    EXPECT_NE(text, first);
    EXPECT_EQ(slider->valueTooltipText(), text);
    EXPECT_EQ(slider->toolTip(), "Set Track Position: " + text);
    EXPECT_TRUE(s.engine.Parameters().empty());
    EXPECT_EQ(moved.count(), 0);

    Release(slider, {10 + travel / 2, y});
    const auto sent = s.engine.Parameters();
    ASSERT_EQ(sent.size(), 1u);
    // On release the seek goes out as index 2 carrying the normalized value times the scaled
    // duration, so 0.5 sends half of kTenMinutes.
    ExpectSent(sent[0], 2, half * Strip::kTenMinutes);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.last().at(0).toDouble(), half);

    // While the clerk holds the slider, nothing is sent either.
    s.widget.SetTrackSliderDown(true);
    s.engine.Clear();
    s.widget.ProcessValueChange(0, 0.75);
    EXPECT_TRUE(s.engine.Parameters().empty());
}

TEST(TrackScrollWdg, PositionReportsWaitForTheSeekToSettle)
{
    Strip s;
    // Index 0 carries the player state; this test labels 0.5 as playing, 1.0 as paused and 0.0 as
    // stopped.
    s.widget.SetTPParameter(kEngineConnection, 0, 0.5);  // playing
    QSignalSpy timeSet(&s.widget, &CVTXBancoraTrackScrollWdg::TrackTimeSet);
    // A seek to 0.25 of 600 seconds is 150 seconds, which TrackTimeSet reports as 00:02:30.
    s.widget.ProcessValueChange(0, 0.25);
    ASSERT_EQ(s.engine.Parameters().size(), 1u);
    ASSERT_EQ(timeSet.count(), 1);
    EXPECT_EQ(timeSet.last().at(0).toString(), "00:02:30");

    // The player's reports of the moment of the seek do not move the handle back.
    const double before = s.position()->normalizedValue();
    s.widget.SetTPParameter(kEngineConnection, 2, 0.5 * Strip::kTenMinutes);
    EXPECT_EQ(s.position()->normalizedValue(), before);
    EXPECT_DOUBLE_EQ(s.position()->defaultNormalizedValue(), 0.5) << "the default mark follows at once";

    // Once the seek has settled (100 ms; longer on a loaded machine) reports move it again.
    QElapsedTimer waited;
    waited.start();
    // A report that arrives before the seek settles is dropped, so the same report is repeated
    // every 20 ms. The 5-second cap keeps a stalled machine from hanging the test.
    while (s.position()->normalizedValue() != 0.5 && waited.elapsed() < 5000) {
        QTest::qWait(20);
        s.widget.SetTPParameter(kEngineConnection, 2, 0.5 * Strip::kTenMinutes);
    }
    EXPECT_DOUBLE_EQ(s.position()->normalizedValue(), 0.5);

    // Own echoes count only while stopped or playing.
    s.widget.SetTPParameter(kEngineConnection, 0, 1.0);  // paused
    // A report over the GUI connection is the widget's own echo; with the state paused it is
    // ignored, so the handle stays at 0.5 rather than moving to 0.8.
    s.widget.SetTPParameter(kGUIConnection, 2, 0.8 * Strip::kTenMinutes);
    EXPECT_DOUBLE_EQ(s.position()->normalizedValue(), 0.5);
    // A stop puts the handle to the start.
    s.widget.SetTPParameter(kEngineConnection, 0, 0.0);
    EXPECT_EQ(s.position()->normalizedValue(), 0.0);
}

TEST(TrackScrollWdg, NoDurationNoSeek)
{
    for (double duration : {-1.0, 0.0}) {
        Strip s;
        s.widget.SetTPParameter(kEngineConnection, 1, duration);
        const QString text = s.position()->valueTooltipText();
        s.widget.ProcessValueChange(0, 0.5);
        EXPECT_TRUE(s.engine.Parameters().empty()) << duration;
        EXPECT_EQ(s.position()->valueTooltipText(), text) << duration;
        // With no usable duration, a position report is ignored and the handle stays at 0.
        s.widget.SetTPParameter(kEngineConnection, 2, 0.5);
        EXPECT_EQ(s.position()->normalizedValue(), 0.0) << duration;
    }
    // A recorder time report gives the duration while recording.
    Strip s;
    s.widget.SetTPParameter(kEngineConnection, 1, -1.0);
    // Index 1 of SetTRParameter gives a 60-second recording time, so a seek to 0.5 is sent as 30
    // seconds scaled.
    s.widget.SetTRParameter(1, 60.0 / kTimeScale);
    s.widget.ProcessValueChange(0, 0.5);
    ASSERT_EQ(s.engine.Parameters().size(), 1u);
    ExpectSent(s.engine.Parameters()[0], 2, 30.0 / kTimeScale);
}

// With exporting true the strip gets a session, so only the export block applies; with false it
// has no session. Both the speed click and the position change are refused and the sliders snap
// back to 0.0 and 0.5.
TEST(TrackScrollWdg, WithoutSessionOrWhileExportingSlidersReset)
{
    for (bool exporting : {false, true}) {
        Strip s(exporting);
        s.widget.SetIsExporting(exporting);
        QSignalSpy noSession(&s.widget, &CVTXBancoraTrackScrollWdg::NoSessionOpen);
        QSignalSpy isExporting(&s.widget, &CVTXBancoraTrackScrollWdg::IsExporting);
        const QRect r = s.speed()->rect();
        QTest::mouseClick(s.speed(), Qt::LeftButton, Qt::NoModifier, QPoint(r.right(), r.center().y()));
        s.position()->setNormalizedValue(0.7);
        s.widget.ProcessValueChange(0);

        // The click and ProcessValueChange may each raise the refusal signal, so at least one is
        // required, and the other signal must not fire at all.
        EXPECT_GE((exporting ? isExporting : noSession).count(), 1) << exporting;
        EXPECT_EQ((exporting ? noSession : isExporting).count(), 0) << exporting;
        EXPECT_EQ(s.position()->normalizedValue(), 0.0);
        EXPECT_EQ(s.speed()->normalizedValue(), 0.5);
        EXPECT_TRUE(s.engine.Parameters().empty());
    }

    // Closing the session freezes both sliders at their defaults; opening forgets the duration.
    Strip s;
    s.speed()->setNormalizedValue(0.9);
    s.widget.SessionOpen(false);
    EXPECT_TRUE(s.position()->disableValueChange());
    EXPECT_TRUE(s.speed()->disableValueChange());
    EXPECT_EQ(s.speed()->normalizedValue(), 0.5);
    s.widget.SessionOpen(true);
    EXPECT_FALSE(s.speed()->disableValueChange());
    // Reopening clears the duration: the tooltip reads zero time, and a seek sends nothing until a
    // new duration report arrives.
    EXPECT_EQ(s.position()->valueTooltipText(), "00:00:00");
    s.widget.ProcessValueChange(0, 0.5);
    EXPECT_TRUE(s.engine.Parameters().empty());
}

TEST(TrackScrollWdg, SpeedFromEngineSendsNothing)
{
    // The player on the engine side answering its speed.
    class Player : public CVTXModule {
    public:
        // Registered on the engine connection at kPlayer, the address UpdateSpeedFromEngine
        // queries.
        explicit Player(boost::shared_ptr<IVTXController> c) : CVTXModule(std::move(c), kPlayer, kEngineConnection) {}
        ~Player() override { Shutdown(); }
        int Initialize(CVTXSerializablePtr) override { return 0; }
        int ApplyConfig(CVTXSerializablePtr) override { return 0; }
        int OnParameterChange(const std::string&, int, double) override { return 0; }
        int GetParameter(int index, double* value) override
        {
            if (index != 4)
                return 1;
            *value = 0.25;
            return 0;
        }
    };
    Strip s;
    Player player(s.engine.Controller());
    // Runs the engine controller's queued work so that the player is in place before the widget
    // asks it.
    s.engine.Controller()->ProcessQueues();
    QSignalSpy speedSet(&s.widget, &CVTXBancoraTrackScrollWdg::TrackSpeedSet);

    // The speed read from the engine moves the slider and emits TrackSpeedSet but is not sent
    // back, so no send echoes between widget and engine.
    s.widget.UpdateSpeedFromEngine();
    EXPECT_EQ(s.speed()->normalizedValue(), 0.25);
    EXPECT_EQ(s.speed()->valueTooltipText(), "75 %");
    ASSERT_EQ(speedSet.count(), 1);
    EXPECT_EQ(speedSet.last().at(0).toString(), "75 %");
    EXPECT_TRUE(s.engine.Parameters().empty());
}

TEST(TrackScrollWdg, SpeedHiddenWhenDisabledAndAreaReported)
{
    Strip s;
    s.widget.DisableSpeedParameter(true);
    EXPECT_FALSE(s.speed()->isVisible());
    s.widget.DisableSpeedParameter(false);
    EXPECT_TRUE(s.speed()->isVisible());

    // Entering the widget reports its GUI area once, with the value 4.
    QSignalSpy area(&s.widget, &CVTXBancoraTrackScrollWdg::GuiAreaChanged);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&s.widget, &enter);
    ASSERT_EQ(area.count(), 1);
    EXPECT_EQ(area.last().at(0).toInt(), 4);
}
