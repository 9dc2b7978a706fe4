/*
 * Tests the transport control widget: the record and stop-record hold buttons, play, pause and
 * stop, held forward and rewind, disk-space warnings, and a remote panel of custom buttons and
 * faders. Each Transport fixture pairs a GUI side with a fake engine and drives the widget by its
 * slots or by simulated mouse input. Describe turns each send the engine received into a short
 * line such as "recorder 0=1", so that whole send sequences can be compared in order.
 * PlayerRecordingStates reads back the configuration messages sent to the player, and
 * CBoxResponder records and answers message boxes. Player and recorder reports arrive as
 * SetPlaybackParameter and SetRecordParameter calls, and many checks depend on their order and on
 * timers firing.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "GuiFixtures.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXHoldButton.h"
#include "VTXSlider.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Player positions are divided by kPositionScale and recorder times by kRecordTimeScale. The two
// values differ, so each kind of value must use its own.
constexpr double kPositionScale = 9007199254740991.0;
constexpr double kRecordTimeScale = 9007199254740992.0;
const std::string kPlayer = MakeEffectModuleAddress(1, 0);

// Pos(5) gives a value that Describe multiplies back and prints as "player pos 5.0".
double Pos(double seconds)
{
    return seconds / kPositionScale;
}

// "recorder 0=1", "player pos 5.0", "chain4 2=0 (manager)": what the engine got, in order.
std::string Describe(const sSentParameter& p)
{
    // Known addresses print as short names and any other address prints as it is. Index 2 on the
    // player prints as a position in seconds with one decimal, and every other send prints as
    // index=value.
    static const std::vector<std::pair<std::string, std::string>> names = {
        {MakeEffectModuleAddress(0, 1), "recorder"},  {MakeEffectModuleAddress(1, 0), "player"},
        {MakeEffectModuleAddress(3, 0), "exporter3"}, {MakeEffectModuleAddress(2, 0), "exporter2"},
        {MakeEffectModuleAddress(2, 3), "streamer"},  {MakeEffectModuleAddress(1, 2), "mixer"},
        {MakeChainConfigAddress(4), "chain4"}};
    std::string name = p.address;
    for (const auto& n : names)
        if (n.first == p.address)
            name = n.second;
    QString text = name == "player" && p.index == 2
                       ? QString("player pos %1").arg(p.value * kPositionScale, 0, 'f', 1)
                       : QString("%1 %2=%3").arg(QString::fromStdString(name)).arg(p.index).arg(p.value);
    // The widget's own sends carry no suffix; sends from the session manager are marked, any other
    // sender is named, and any connection other than the GUI one is named.
    if (p.sender == "Session Manager")
        text += " (manager)";
    else if (p.sender != "Transport Control Widget")
        text += " from " + QString::fromStdString(p.sender);
    if (p.connection != kGUIConnection)
        text += " over " + QString::fromStdString(p.connection);
    return text.toStdString();
}

using Sends = std::vector<std::string>;

// Records what the GUI controller sends besides parameters (events kept on the GUI side).
struct SinkRecorder : IVTXMessageSink {
    // A message counts once if its text contains the part, however often the part occurs in it.
    void OnSinkMessage(sSinkMessage& message) override { texts.push_back(message.text); }
    int Count(const std::string& part) const
    {
        int n = 0;
        for (const auto& t : texts)
            n += t.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> texts;
};

// The transport with a session open and the recorder reported stopped, as
// after opening a session.
struct Transport {
    // SessionOpen followed by a stopped recorder report (index 0 = 0.0) enables the buttons.
    // engine.Clear then drops what that start-up sent, so each test sees only its own sends.
    explicit Transport(bool open = true)
    {
        if (open) {
            widget.SessionOpen(true);
            widget.SetRecordParameter(0, 0.0);
            engine.Clear();
        }
    }
    // The widget is destroyed after this body runs, so detaching the sink here keeps anything sent
    // during teardown from reaching a sink that a test has already destroyed.
    ~Transport() { gui.Controller()->SetMessageSink(nullptr); }

    Sends Sent() const
    {
        Sends out;
        for (const auto& p : engine.Parameters())
            out.push_back(Describe(p));
        return out;
    }
    // The recording-state records sent to the player: their marker times.
    std::vector<double> PlayerRecordingStates() const
    {
        // Each message to kPlayer must be an update to "Temp_Dis_ST" carrying a marker named "1".
        // Its time is 1.0 when recording starts and 0.0 when it stops in these tests, and a
        // message lacking either part records a failure and is skipped.
        std::vector<double> times;
        for (const auto& m : engine.Messages()) {
            if (m.address != kPlayer)
                continue;
            EXPECT_EQ(m.eventType, EventType::FxModuleEvent);
            EXPECT_EQ(m.eventID, EventID::FxConfigMessageSent);
            EXPECT_EQ(m.sender, "Transport Control Widget");
            auto event = boost::dynamic_pointer_cast<CVTXMessageEvent>(m.message);
            auto config = event ? boost::dynamic_pointer_cast<CVTXConfigMessage>(event->GetCarriedMessage())
                                : boost::shared_ptr<CVTXConfigMessage>();
            if (!config) {
                ADD_FAILURE() << "no configuration in " << m.text;
                continue;
            }
            EXPECT_EQ(config->GetAddress(), "Temp_Dis_ST");
            EXPECT_EQ(config->GetCommand(), CmdUpdate);
            auto marker = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(config->GetConfig());
            if (!marker) {
                ADD_FAILURE() << "no marker in " << m.text;
                continue;
            }
            EXPECT_EQ(marker->name, "1");
            times.push_back(marker->time);
        }
        return times;
    }
    // findChild searches all descendants by object name; a missing child records a failure and
    // returns null.
    template <class T>
    T* Child(const char* name)
    {
        T* child = widget.findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QPushButton* Button(const char* name) { return Child<QPushButton>(name); }
    QTimer* Timer(const char* name) { return Child<QTimer>(name); }
    // The player's reports, as the player listener hands them on.
    void PlayerReports(int index, double value) { widget.SetPlaybackParameter(kEngineConnection, index, value); }
    // Presses record as the GUI does, confirms with the recorder's report of 1.0, then clears the
    // sends so that a test sees only what follows.
    void StartRecording()
    {
        widget.RecPlayKicked(true);
        widget.SetRecordParameter(0, 1.0);
        engine.Clear();
    }

    // Declared first, so the responder is built before the widget and destroyed after it.
    CBoxResponder boxes;
    CGuiSide gui;
    CFakeEngine engine{gui};
    CVTXBancoraTransportControlWdg widget{gui.Controller()};
};

// Collects the logName of the first argument of each caught SendLog emission, in emission order.
QStringList LogNames(const QSignalSpy& spy)
{
    QStringList names;
    for (const auto& args : spy)
        names << QString::fromStdString(args.at(0).value<sLogDescription>().logName);
    return names;
}

}  // namespace

TEST(HoldButton, ChecksOnlyAfterTheHoldTime)
{
    struct Case {
        const char* what;
        Qt::MouseButton button;
        bool checkedBefore;
        bool held;
        bool checkedAfter;
    };
    // Only a left press on an unchecked button puts it down. Holding it until it checks itself
    // emits clicked once, while a right button or an already checked button never emits.
    const Case cases[] = {
        {"released at once", Qt::LeftButton, false, false, false},
        {"held", Qt::LeftButton, false, true, true},
        {"right button held", Qt::RightButton, false, true, false},
        {"already checked", Qt::LeftButton, true, true, true},
    };
    for (const Case& c : cases) {
        QWidget parent;
        mQPushButton button(&parent, 40);
        button.resize(96, 48);
        button.setChecked(c.checkedBefore);
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::mousePress(&button, c.button, Qt::NoModifier, QPoint(10, 10));
        EXPECT_EQ(button.isDown(), c.button == Qt::LeftButton && !c.checkedBefore) << c.what;
        // A case that should check waits up to 2 seconds for it; any other held case waits 80 ms.
        if (c.held && c.checkedAfter && !c.checkedBefore)
            EXPECT_TRUE(QTest::qWaitFor([&] { return button.isChecked(); }, 2000)) << c.what;
        else if (c.held)
            QTest::qWait(80);
        QTest::mouseRelease(&button, c.button, Qt::NoModifier, QPoint(10, 10));
        QTest::qWait(60);  // a hold timer left running would fire now
        EXPECT_EQ(button.isChecked(), c.checkedAfter) << c.what;
        EXPECT_FALSE(button.isDown()) << c.what;
        EXPECT_EQ(clicked.count(), c.checkedAfter && !c.checkedBefore ? 1 : 0) << c.what;
    }
}

// Built without a session, so every transport button starts disabled. Each named button must have
// a fixed size and take no focus.
TEST(TransportControl, FormAndStartState)
{
    Transport t(false);
    struct Named {
        const char* name;
        QSize size;
    };
    for (const Named& n : {Named{"recordButton", {96, 48}}, Named{"stopRecordingButton", {96, 48}},
                           Named{"playSvg_d", {96, 48}}, Named{"stopSvg_d", {96, 48}}, Named{"rewindSvg", {96, 48}},
                           Named{"forwardSvg", {96, 48}}, Named{"customBtn1", {96, 48}}}) {
        QPushButton* b = t.Button(n.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->minimumSize(), n.size) << n.name;
        EXPECT_EQ(b->maximumSize(), n.size) << n.name;
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << n.name;
    }
    EXPECT_TRUE(t.Button("recordButton")->styleSheet().contains("REC_RED_1.svg"));
    EXPECT_TRUE(t.Button("playSvg_d")->isCheckable());
    EXPECT_EQ(t.Button("recordButton")->toolTip(), "Hold to Start Recording");
    EXPECT_EQ(t.Button("stopRecordingButton")->toolTip(), "Hold to Stop Recording");
    EXPECT_EQ(t.Button("playSvg_d")->toolTip(), "Start Playback");
    EXPECT_EQ(t.Button("pushButtonRemainingTime")->text(), "-");
    EXPECT_EQ(t.Child<QLabel>("labelTime")->text(), "00:00:00");
    // The mini view's 410 px hold it; its height is what the shown controls need.
    EXPECT_EQ(t.widget.minimumSize(), QSize(400, 0));
    // The transport buttons stay disabled until a session opens and the recorder reports its
    // state.
    for (const char* name : {"recordButton", "stopRecordingButton", "playSvg_d", "stopSvg_d", "rewindSvg", "forwardSvg"})
        EXPECT_FALSE(t.Button(name)->isEnabled()) << name;
    CVTXSlider* fader = t.Child<CVTXSlider>("customSlider1");
    EXPECT_EQ(fader->orientation(), Qt::Horizontal);
    EXPECT_DOUBLE_EQ(fader->normalizedValue(), 0.8);
    for (const char* name : {"blinkTimer", "forwardTimer", "rewindTimer", "diskWarningBlinkTimer"})
        EXPECT_EQ(t.Timer(name)->interval(), 500) << name;
    EXPECT_EQ(t.Timer("pauseWatchdogTimer")->interval(), 30000);
}

// The main road: the clerk holds the red button, and everything that records switches on together.
TEST(TransportControl, HoldingTheRecordButtonsSwitchesRecordingOnAndOff)
{
    Transport t;
    SinkRecorder sink;
    t.gui.Controller()->SetMessageSink(&sink);
    t.widget.SetExport4TSubmix(true);
    t.widget.SetAutomarkInsertEnabled(true);
    // The recorder time of 3600 seconds reappears in the start mark as 3600000, that is, times
    // 1000.
    t.widget.SetRecordParameter(1, 3600.0 / kRecordTimeScale);
    t.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.widget));
    QSignalSpy marks(&t.widget, &CVTXBancoraTransportControlWdg::AutoMarkInsert);
    QPushButton* record = t.Button("recordButton");
    ASSERT_TRUE(record->isEnabled());

    QElapsedTimer clock;
    clock.start();
    // A press held 400 ms is short of the hold time, so nothing may be sent. The checks are
    // skipped if the machine stalled past 490 ms, because the hold may then have fired.
    QTest::mousePress(record, Qt::LeftButton);
    QTest::qWait(400);
    QTest::mouseRelease(record, Qt::LeftButton);
    if (clock.elapsed() < 490) {  // a stalled machine may have held it longer
        EXPECT_TRUE(t.Sent().empty());
        EXPECT_TRUE(t.engine.Messages().empty());
        EXPECT_FALSE(record->isChecked());
    }

    QTest::mousePress(record, Qt::LeftButton);
    QTest::qWait(600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return record->isChecked(); }, 2000));
    QTest::mouseRelease(record, Qt::LeftButton);
    // Starting switches on recorder, exporter3, exporter2 (only because the 4T submix is on) and
    // streamer, in that order, and sends the player a start marker of 1.0. Because markers are
    // enabled, one AutoMarkInsert is emitted with the time text, the scaled recording time and
    // true.
    EXPECT_EQ(t.Sent(), (Sends{"recorder 0=1", "exporter3 0=1", "exporter2 0=1", "streamer 0=1"}));
    EXPECT_EQ(t.PlayerRecordingStates(), std::vector<double>{1.0});
    ASSERT_EQ(marks.count(), 1);
    EXPECT_TRUE(QRegularExpression("^Recording Started \\d\\d:\\d\\d:\\d\\d$")
                    .match(marks[0].at(0).toString())
                    .hasMatch())
        << marks[0].at(0).toString().toStdString();
    EXPECT_DOUBLE_EQ(marks[0].at(1).toDouble(), 3600000.0);
    EXPECT_TRUE(marks[0].at(2).toBool());
    // Only the start sends a DriverStart message; stopping sends no second one, as the later count
    // of 1 shows.
    EXPECT_EQ(sink.Count("DriverStart"), 1);
    EXPECT_TRUE(t.widget.IsRecording());
    EXPECT_FALSE(record->isEnabled());

    // The recorder confirms; now the stop button can be held.
    t.widget.SetRecordParameter(0, 1.0);
    QPushButton* stop = t.Button("stopRecordingButton");
    ASSERT_TRUE(stop->isEnabled());
    t.engine.Clear();
    QTest::mousePress(stop, Qt::LeftButton);
    QTest::qWait(600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stop->isChecked(); }, 2000));
    QTest::mouseRelease(stop, Qt::LeftButton);
    // Stopping switches the same four modules off in the same order and sends the player a 0.0
    // marker; afterwards record is enabled again and unchecked.
    EXPECT_EQ(t.Sent(), (Sends{"recorder 0=0", "exporter3 0=0", "exporter2 0=0", "streamer 0=0"}));
    EXPECT_EQ(t.PlayerRecordingStates(), std::vector<double>{0.0});
    ASSERT_EQ(marks.count(), 2);
    EXPECT_TRUE(marks[1].at(0).toString().startsWith("Recording Stopped "));
    EXPECT_EQ(sink.Count("DriverStart"), 1);
    EXPECT_FALSE(t.widget.IsRecording());
    EXPECT_TRUE(record->isEnabled());
    EXPECT_FALSE(record->isChecked());
}

TEST(TransportControl, RecordingSwitchFollowsTheSubmixAndMarkerSettings)
{
    struct Case {
        bool submix;
        bool markers;
        Sends on;
    };
    // exporter2 is switched only when the submix is on. The marker setting changes only whether
    // AutoMarkInsert fires, not what is sent.
    const Case cases[] = {
        {false, false, {"recorder 0=1", "exporter3 0=1", "streamer 0=1"}},
        {true, false, {"recorder 0=1", "exporter3 0=1", "exporter2 0=1", "streamer 0=1"}},
        {false, true, {"recorder 0=1", "exporter3 0=1", "streamer 0=1"}},
    };
    for (const Case& c : cases) {
        Transport t;
        t.widget.SetExport4TSubmix(c.submix);
        t.widget.SetAutomarkInsertEnabled(c.markers);
        QSignalSpy marks(&t.widget, &CVTXBancoraTransportControlWdg::AutoMarkInsert);
        QSignalSpy metering(&t.widget, &CVTXBancoraTransportControlWdg::MeteringRecEnableState);
        t.widget.RecPlayKicked(false);
        EXPECT_EQ(t.Sent(), c.on) << c.submix;
        EXPECT_EQ(marks.count(), c.markers ? 1 : 0);
        ASSERT_EQ(metering.count(), 1);
        // A start reports metering state 2.
        EXPECT_EQ(metering[0].at(0).toInt(), 2);

        // A second start only keeps the button down.
        t.engine.Clear();
        // Id 5 is the record path, as RecordControlActivated also reports 5; repeated while
        // starting, it sends nothing.
        t.widget.ProcessValueChange(5, 1.0);
        EXPECT_TRUE(t.Sent().empty());
        EXPECT_TRUE(t.engine.Messages().empty());
    }

    Transport t;
    // Id 6 is the stop path, as RecordControlActivated reports 6 on stop. With nothing recording
    // neither it nor id 4 sends or posts anything.
    t.widget.ProcessValueChange(6, 1.0);  // nothing records
    t.widget.ProcessValueChange(4, 1.0);
    EXPECT_TRUE(t.Sent().empty());
    EXPECT_TRUE(t.engine.Messages().empty());
}

TEST(TransportControl, PlaybackCommandsSendToThePlayer)
{
    // before prepares the state, act is the command under test, sent is the exact expected
    // sequence, and timerRunning names the one seek timer that must be active, or is null.
    struct Case {
        const char* what;
        std::function<void(Transport&)> before;
        std::function<void(Transport&)> act;
        Sends sent;
        const char* timerRunning;
    };
    const auto play = [](Transport& t) { t.widget.ClickOnPlayButton(); };
    // Same body as play; it is named for the playing state it leaves behind when used as a before
    // step.
    const auto playing = [](Transport& t) { t.widget.ClickOnPlayButton(); };
    // Builds a step that optionally starts playback and then reports a position in seconds as
    // player index 2.
    const auto at = [](double seconds, bool isPlaying) {
        return [=](Transport& t) {
            if (isPlaying)
                t.widget.ClickOnPlayButton();
            t.PlayerReports(2, Pos(seconds));
        };
    };
    // With a start offset of 10 enabled and a recording running, this reports the track length.
    // Pressing play then pauses and seeks to the length minus the offset: 60 − 10 = 50 seconds, or
    // 0 when 4 − 10 falls below zero.
    const auto recordingWithOffset = [](double trackSeconds) {
        return [=](Transport& t) {
            t.widget.SetPlayerStartOffset(10);
            t.widget.SetPlayerStartOffsetEnabled(true);
            t.StartRecording();
            t.PlayerReports(1, Pos(trackSeconds));
        };
    };
    const auto rewindDown = [](Transport& t) { t.widget.ClickOnRewindButton(1); };
    const auto forwardDown = [](Transport& t) { t.widget.ClickOnForwardButton(1); };
    const auto nothing = [](Transport&) {};
    // Play sends chain4 2=0 from the manager, then player 0=1; pause sends chain4 2=1 and player
    // 0=0.5; stop also seeks to 0. A seek step is 5 seconds: 12 − 5 = 7, 3 − 5 clamps to 0, and 58
    // + 5 clamps to the 60-second length. At 0, rewind neither sends nor starts its timer, while
    // with no report yet forward still sends 5.
    const Case cases[] = {
        {"play", nothing, play, {"chain4 2=0 (manager)", "player 0=1"}, nullptr},
        {"pause", playing, play, {"chain4 2=1 (manager)", "player 0=0.5"}, nullptr},
        {"resume", [](Transport& t) { t.widget.ClickOnPlayButton(); t.widget.ClickOnPlayButton(); }, play,
         {"chain4 2=0 (manager)", "player 0=1"}, nullptr},
        {"stop", playing, [](Transport& t) { t.widget.ClickOnStopButton(); },
         {"chain4 2=1 (manager)", "player 0=0", "player pos 0.0"}, nullptr},
        {"play while recording, near the live end", recordingWithOffset(60), play,
         {"chain4 2=1 (manager)", "player 0=0.5", "player pos 50.0"}, nullptr},
        {"play while recording, offset longer than the track", recordingWithOffset(4), play,
         {"chain4 2=1 (manager)", "player 0=0.5", "player pos 0.0"}, nullptr},
        {"rewind at 3 s, stopped", at(3, false), rewindDown, {"player pos 0.0"}, "rewindTimer"},
        {"rewind at 12 s, playing", at(12, true), rewindDown, {"player pos 7.0"}, "rewindTimer"},
        {"rewind at 0, playing", at(0, true), rewindDown, {}, nullptr},
        {"forward at 0, stopped", at(0, false), forwardDown, {"player pos 5.0"}, "forwardTimer"},
        {"forward 2 s before the end, playing",
         [](Transport& t) {
             t.PlayerReports(1, Pos(60));
             t.widget.ClickOnPlayButton();
             t.PlayerReports(2, Pos(58));
         },
         forwardDown, {"player pos 60.0"}, "forwardTimer"},
        {"forward before any report", nothing, forwardDown, {"player pos 5.0"}, "forwardTimer"},
    };
    for (const Case& c : cases) {
        Transport t;
        c.before(t);
        t.engine.Clear();
        c.act(t);
        EXPECT_EQ(t.Sent(), c.sent) << c.what;
        // Exactly the named timer must run; the other must be stopped.
        for (const char* timer : {"rewindTimer", "forwardTimer"})
            EXPECT_EQ(t.Timer(timer)->isActive(), c.timerRunning && std::string(c.timerRunning) == timer)
                << c.what << " " << timer;
    }
}

TEST(TransportControl, PauseStepsBackAfterAMoment)
{
    struct Case {
        int backSeconds;
        double atSeconds;
        const char* sentAfter;  // null: nothing
    };
    // Stepping back 3 seconds from 10 gives 7 and from 2 clamps to 0; a step of 0 sends nothing.
    const Case cases[] = {{3, 2.0, "player pos 0.0"}, {3, 10.0, "player pos 7.0"}, {0, 10.0, nullptr}};
    for (const Case& c : cases) {
        Transport t;
        t.widget.SetPlayerBackOnPauseSec(c.backSeconds);
        // The negative value is ignored, so the step set on the line before still applies.
        t.widget.SetPlayerBackOnPauseSec(-1);  // ignored
        t.widget.ClickOnPlayButton();
        t.PlayerReports(2, Pos(c.atSeconds));
        t.engine.Clear();
        t.widget.ClickOnPlayButton();
        // Right after the click only the pause itself has been sent.
        EXPECT_EQ(t.Sent(), (Sends{"chain4 2=1 (manager)", "player 0=0.5"}));
        Sends expected = {"chain4 2=1 (manager)", "player 0=0.5"};
        if (c.sentAfter)
            expected.push_back(c.sentAfter);
        // The step back comes 100 ms after the click.
        ASSERT_TRUE(WaitPastTimer(150));
        EXPECT_EQ(t.Sent(), expected) << c.backSeconds << " " << c.atSeconds;
    }
}

TEST(TransportControl, HeldForwardAndRewindSpeedUpAndStayInTheTrack)
{
    Transport t;
    // The huge length keeps the early steps from being clamped at the end.
    t.PlayerReports(1, Pos(100000));
    t.PlayerReports(2, 0.0);
    t.widget.ClickOnForwardButton(1);
    QTimer* forward = t.Timer("forwardTimer");
    EXPECT_EQ(forward->interval(), 500);
    EXPECT_EQ(t.Sent(), Sends{"player pos 5.0"});

    // The timer itself: a tick at 500 ms, then every 200 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.engine.Parameters().size() == 2; }, 2000));
    EXPECT_EQ(forward->interval(), 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.engine.Parameters().size() == 3; }, 1000));
    forward->stop();

    // Steps from the reported position: 5 s for ticks 0-4, 20 s for 5-9, 60 s for 10-19, then 600 s.
    const double steps[] = {5, 5, 5, 5, 5, 20, 20, 20, 20, 20, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 600, 600};
    // The timer is stopped, so FastForward is called directly to run the next ticks without
    // waiting. The reported position stays 0, so each sent position equals the step for that tick.
    t.engine.Clear();
    for (int tick = 2; tick < int(std::size(steps)); ++tick)
        t.widget.FastForward();
    Sends expected;
    for (int tick = 2; tick < int(std::size(steps)); ++tick)
        expected.push_back(QString("player pos %1").arg(steps[tick], 0, 'f', 1).toStdString());
    EXPECT_EQ(t.Sent(), expected);

    // Past the end the position stays at the end.
    t.PlayerReports(1, Pos(1000));
    t.PlayerReports(2, Pos(900));
    t.engine.Clear();
    t.widget.FastForward();
    EXPECT_EQ(t.Sent(), Sends{"player pos 1000.0"});

    // Releasing stops and resets; the next hold starts slow again.
    t.widget.ClickOnForwardButton(0);
    EXPECT_FALSE(forward->isActive());
    EXPECT_EQ(forward->interval(), 500);
    t.PlayerReports(2, Pos(100));
    t.engine.Clear();
    t.widget.FastForward();
    EXPECT_EQ(t.Sent(), Sends{"player pos 105.0"});

    // Rewind ticks: never below 0, nothing at 0.
    t.widget.ClickOnRewindButton(1);
    QTimer* rewind = t.Timer("rewindTimer");
    EXPECT_FALSE(forward->isActive());
    rewind->stop();
    t.engine.Clear();
    t.widget.FastBackward();
    t.PlayerReports(2, Pos(3));
    t.widget.FastBackward();
    t.PlayerReports(2, 0.0);
    t.widget.FastBackward();
    EXPECT_EQ(t.Sent(), (Sends{"player pos 95.0", "player pos 0.0"}));
    t.widget.ClickOnRewindButton(0);
    EXPECT_FALSE(rewind->isActive());
}

TEST(TransportControl, CommandsAreRefusedWithoutSessionWhileExportingAndRecordingOff)
{
    struct Case {
        const char* what;
        std::function<void(Transport&)> setup;
        int noSession, exporting;  // signals expected per command
        bool recordIgnored;
    };
    // The counts are the NoSessionOpen and IsExporting emissions expected for one refused command.
    // With recorder mode off only ids 5 and 6 are refused, and without any signal.
    const Case cases[] = {
        {"no session", [](Transport& t) { t.widget.SessionOpen(false); }, 1, 0, false},
        {"exporting", [](Transport& t) { t.widget.SetIsExporting(true); }, 0, 1, false},
        {"recorder mode off", [](Transport& t) { t.widget.SetRecorderMode(false); }, 0, 0, true},
    };
    for (const Case& c : cases) {
        for (int id : {0, 1, 2, 3, 5, 6}) {
            Transport t;
            c.setup(t);
            t.engine.Clear();
            QSignalSpy noSession(&t.widget, &CVTXBancoraTransportControlWdg::NoSessionOpen);
            QSignalSpy exporting(&t.widget, &CVTXBancoraTransportControlWdg::IsExporting);
            t.widget.ProcessValueChange(id, 1.0);
            // With recorder mode off the lower ids still reach the engine, so only that is checked
            // for them.
            if (c.recordIgnored && id < 5) {
                EXPECT_FALSE(t.Sent().empty()) << c.what << " " << id;
                continue;
            }
            EXPECT_TRUE(t.Sent().empty()) << c.what << " " << id;
            EXPECT_TRUE(t.engine.Messages().empty()) << c.what << " " << id;
            EXPECT_EQ(noSession.count(), c.noSession) << c.what << " " << id;
            EXPECT_EQ(exporting.count(), c.exporting) << c.what << " " << id;
        }
    }
}

TEST(TransportControl, RecorderReportsDriveTimesButtonsAndLog)
{
    Transport t;
    QPushButton* record = t.Button("recordButton");
    QPushButton* stop = t.Button("stopRecordingButton");
    QSignalSpy duration(&t.widget, &CVTXBancoraTransportControlWdg::TrackDurationChanged);
    QSignalSpy control(&t.widget, &CVTXBancoraTransportControlWdg::RecordControlActivated);
    QSignalSpy state(&t.widget, &CVTXBancoraTransportControlWdg::RecordStateChanged);
    QSignalSpy log(&t.widget, &CVTXBancoraTransportControlWdg::SendLog);

    // 3600 seconds scaled shows as 01:00:00, and TrackDurationChanged carries the plain seconds.
    t.widget.SetRecordParameter(1, 3600.0 / kRecordTimeScale);
    EXPECT_EQ(t.Child<QLabel>("labelTime")->text(), "01:00:00");
    ASSERT_EQ(duration.count(), 1);
    EXPECT_DOUBLE_EQ(duration[0].at(0).toDouble(), 3600.0);

    // A recording started elsewhere is neither logged as started nor as stopped.
    t.widget.SetRecordParameter(0, 1.0);
    t.widget.SetRecordParameter(0, 0.0);
    EXPECT_TRUE(LogNames(log).isEmpty());

    // After a start from this widget, both reports of 1.0 emit RecordControlActivated with 5, and
    // the first emits RecordStateChanged with 2.0. Record stays checked and disabled while stop
    // becomes available.
    t.widget.RecPlayKicked(true);
    control.clear();
    state.clear();
    t.widget.SetRecordParameter(0, 1.0);
    t.widget.SetRecordParameter(0, 1.0);
    EXPECT_FALSE(record->isEnabled());
    EXPECT_TRUE(record->isChecked());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(stop->isChecked());
    ASSERT_EQ(control.count(), 2);
    EXPECT_EQ(control[0].at(0).toInt(), 5);
    EXPECT_EQ(state[0].at(0).toDouble(), 2.0);

    // A state between the steps is no state.
    control.clear();
    t.widget.SetRecordParameter(0, 0.7);
    EXPECT_EQ(control.count(), 0);
    EXPECT_FALSE(record->isEnabled());

    // The report 0.5 enables both buttons and unchecks record.
    t.widget.SetRecordParameter(0, 0.5);
    EXPECT_TRUE(record->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(record->isChecked());

    // After RecStopKicked the widget has already switched everything off, so the recorder's stop
    // reports send nothing. The log holds one start and one stop, and the start entry is of kind
    // 0.
    t.widget.RecStopKicked(true);
    t.engine.Clear();
    t.widget.SetRecordParameter(0, 0.0);
    t.widget.SetRecordParameter(0, 0.0);
    EXPECT_TRUE(t.Sent().empty()) << "already switched off";
    EXPECT_TRUE(record->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(stop->isChecked());
    EXPECT_EQ(control.last().at(0).toInt(), 6);
    EXPECT_EQ(LogNames(log), (QStringList{"Recording started", "Recording stopped"}));
    EXPECT_EQ(log[0].at(0).value<sLogDescription>().kind, 0);

    // Without a session a report only clears the record time.
    t.widget.SessionOpen(false);
    // The record time set here is cleared to 00:00:00 by the next report instead of showing 60
    // seconds.
    t.widget.SetRecTime("00:00:07");
    t.widget.SetRecordParameter(1, 60.0 / kRecordTimeScale);
    EXPECT_EQ(t.Child<QLabel>("labelTime")->text(), "00:00:00");
}

// A recorder that stops by itself (write error, full disk) takes everything else along.
TEST(TransportControl, RecorderStoppingByItselfSwitchesTheRestOff)
{
    Transport t;
    t.widget.SetExport4TSubmix(true);
    t.widget.SetAutomarkInsertEnabled(true);
    t.StartRecording();
    QSignalSpy marks(&t.widget, &CVTXBancoraTransportControlWdg::AutoMarkInsert);
    QSignalSpy log(&t.widget, &CVTXBancoraTransportControlWdg::SendLog);
    // A stop report while this widget records switches everything off again in the usual order,
    // recorder included, and gives the player a 0.0 marker. It emits one stop mark and one log
    // entry.
    t.widget.SetRecordParameter(0, 0.0);
    EXPECT_EQ(t.Sent(), (Sends{"recorder 0=0", "exporter3 0=0", "exporter2 0=0", "streamer 0=0"}));
    EXPECT_EQ(t.PlayerRecordingStates(), std::vector<double>{0.0});
    ASSERT_EQ(marks.count(), 1);
    EXPECT_TRUE(marks[0].at(0).toString().startsWith("Recording Stopped"));
    EXPECT_EQ(LogNames(log), QStringList{"Recording stopped"});
    EXPECT_FALSE(t.widget.IsRecording());
}

TEST(TransportControl, PlayerReportsDriveTimesAndButtons)
{
    Transport t;
    QSignalSpy time(&t.widget, &CVTXBancoraTransportControlWdg::TrackTimeSet);
    QPushButton* play = t.Button("playSvg_d");
    QPushButton* stop = t.Button("stopSvg_d");
    // Index 1 gives a track length of 600 seconds.
    t.PlayerReports(1, Pos(600));

    // The first report after opening shows even 0; later zeros while stopped keep the shown time.
    t.PlayerReports(2, 0.0);
    // 75 seconds shows as 00:01:15, and the zero after it keeps that time because playback is
    // stopped.
    t.PlayerReports(2, Pos(75));
    t.PlayerReports(2, 0.0);
    // A position over the GUI connection is ignored here, so no third time is emitted.
    t.widget.SetPlaybackParameter(kGUIConnection, 2, Pos(30));
    ASSERT_EQ(time.count(), 2);
    EXPECT_EQ(time[0].at(0).toString(), "00:00:00");
    EXPECT_EQ(time[1].at(0).toString(), "00:01:15");
    double duration = 0;
    // The later zero does not replace the last non-zero position of 75 seconds.
    EXPECT_DOUBLE_EQ(t.widget.GetLastNonZeroPosition(duration), 75.0);

    // Index 3 is the remaining time and shows with a leading minus.
    t.PlayerReports(3, Pos(45));
    EXPECT_EQ(t.Child<QLabel>("labelRemaining")->text(), "-00:00:45");

    // Playing, as reported by the engine.
    QSignalSpy metering(&t.widget, &CVTXBancoraTransportControlWdg::MeteringEnabled);
    t.widget.ClickOnPlayButton();
    t.engine.Clear();
    t.PlayerReports(0, 1.0);
    EXPECT_TRUE(play->isChecked());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_EQ(play->toolTip(), "Pause Playback");
    // The engine's playing report makes the manager send the mixer 100000=0 and then chain4 2=0,
    // and metering is switched on.
    EXPECT_EQ(t.Sent(), (Sends{"mixer 100000=0 (manager)", "chain4 2=0 (manager)"}));
    EXPECT_TRUE(metering.last().at(0).toBool());

    // Paused: the play button blinks.
    t.widget.ClickOnPlayButton();
    t.PlayerReports(0, 0.5);
    QTimer* blink = t.Timer("blinkTimer");
    EXPECT_TRUE(blink->isActive());
    const bool shown = play->isChecked();
    t.widget.Blink();
    EXPECT_NE(play->isChecked(), shown);
    t.widget.Blink();
    EXPECT_EQ(play->isChecked(), shown);
    EXPECT_FALSE(t.Timer("pauseWatchdogTimer")->isActive()) << "nothing records";

    // Stopped.
    t.engine.Clear();
    // Stopping sends the manager's two switches back in reverse order and resets the shown time to
    // zero.
    t.PlayerReports(0, 0.0);
    EXPECT_FALSE(blink->isActive());
    EXPECT_FALSE(play->isChecked());
    EXPECT_TRUE(play->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(t.Sent(), (Sends{"chain4 2=1 (manager)", "mixer 100000=1 (manager)"}));
    EXPECT_EQ(time.last().at(0).toString(), "00:00:00");
}

TEST(TransportControl, PausedPlaybackDuringARecordingEndsAsAStop)
{
    Transport t;
    t.StartRecording();
    t.widget.ClickOnPlayButton();  // loaded paused
    t.PlayerReports(0, 0.5);
    QTimer* watchdog = t.Timer("pauseWatchdogTimer");
    EXPECT_TRUE(watchdog->isActive());
    EXPECT_EQ(watchdog->interval(), 30000);
    t.engine.Clear();
    // The watchdog check runs directly here instead of waiting 30 seconds. While recording it
    // turns the pause into a full stop with a seek to 0 and stops the watchdog.
    t.widget.CheckPlayPauseState();
    EXPECT_EQ(t.Sent(), (Sends{"chain4 2=1 (manager)", "player 0=0", "player pos 0.0"}));
    EXPECT_FALSE(watchdog->isActive());

    // Paused before the recording started: the recorder's report starts it.
    Transport u;
    u.widget.ClickOnPlayButton();
    u.widget.ClickOnPlayButton();
    u.widget.RecPlayKicked(true);
    u.widget.SetRecordParameter(0, 1.0);
    EXPECT_TRUE(u.Timer("pauseWatchdogTimer")->isActive());
}

TEST(TransportControl, ClosingTheSessionResetsTheTransport)
{
    Transport t;
    QWidget speed, position;
    // Hands the widget the speed and position widgets it enables and disables; opening the session
    // enables them.
    t.widget.SetLinkedWidgets(&speed, &position);
    t.widget.SessionOpen(true);
    EXPECT_TRUE(speed.isEnabled());
    t.widget.SetRecordParameter(1, 90.0 / kRecordTimeScale);
    t.PlayerReports(3, Pos(20));
    t.widget.ClickOnStopButton();
    t.StartRecording();
    EXPECT_FALSE(speed.isEnabled()) << "no speed changes while recording";

    QSignalSpy duration(&t.widget, &CVTXBancoraTransportControlWdg::TrackDurationChanged);
    QSignalSpy time(&t.widget, &CVTXBancoraTransportControlWdg::TrackTimeSet);
    QSignalSpy recTime(&t.widget, &CVTXBancoraTransportControlWdg::TrackRecTimeSet);
    QSignalSpy remaining(&t.widget, &CVTXBancoraTransportControlWdg::TrackRemainingTimeSet);
    // Closing resets every label and time signal to zero or empty, disables all transport buttons
    // and both linked widgets, ends recording and forgets the last position.
    t.widget.SessionOpen(false);
    EXPECT_EQ(t.Child<QLabel>("labelTime")->text(), "00:00:00");
    EXPECT_EQ(t.Child<QLabel>("labelRemaining")->text(), "");
    EXPECT_EQ(duration.last().at(0).toDouble(), 0.0);
    EXPECT_EQ(time.last().at(0).toString(), "00:00:00");
    EXPECT_EQ(recTime.last().at(0).toString(), "00:00:00");
    EXPECT_EQ(remaining.last().at(0).toString(), "");
    for (const char* name : {"recordButton", "stopRecordingButton", "playSvg_d", "stopSvg_d", "rewindSvg", "forwardSvg"})
        EXPECT_FALSE(t.Button(name)->isEnabled()) << name;
    EXPECT_FALSE(t.widget.IsRecording());
    EXPECT_FALSE(speed.isEnabled());
    EXPECT_FALSE(position.isEnabled());
    double trackDuration = 0;
    EXPECT_EQ(t.widget.GetLastNonZeroPosition(trackDuration), 0.0);
}

// The warning blink shows its colour on the button without laying the window
// out again each half second.
TEST(TransportControl, DiskWarningBlinkRepaintsTheButtonOnly)
{
    // Counts LayoutRequest events across the application and lets every event through.
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    Transport t;
    t.widget.resize(900, 120);
    t.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.widget));
    QPushButton* remaining = t.Button("pushButtonRemainingTime");
    remaining->setText("23:15:52");
    // Installed only after the window is shown and laid out; the wait that follows lets pending
    // layouts finish before the count is reset.
    qApp->installEventFilter(&requests);
    // The first layouts settle before counting.
    QTest::qWait(200);
    requests.count = 0;
    const QRect before = remaining->geometry();
    const QPoint inside(3, remaining->height() / 2);

    // Two blinks alternate, first transparent and then opaque red. A transparent blink shows the
    // button's own background, so that step checks only that the pixel is not red.
    for (const QColor& expected : {QColor(0, 0, 0, 0), QColor(255, 0, 0)}) {
        t.widget.WarningBlinkr();
        QCoreApplication::processEvents();
        // grab renders the button as it is now, so the pixel reflects the last blink's style.
        const QColor shown = remaining->grab().toImage().pixelColor(inside);
        if (expected.alpha() == 0)
            EXPECT_NE(shown, QColor(255, 0, 0));
        else
            EXPECT_EQ(shown, expected);
    }
    qApp->removeEventFilter(&requests);
    // No layout request and unchanged geometry mean the blink only restyled the button.
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(remaining->geometry(), before);
    EXPECT_EQ(remaining->styleSheet(), "background-color: rgba(255, 0, 0, 255);");

    // A style set from elsewhere still lays the button out.
    remaining->setStyleSheet("font-size: 30px;");
    QCoreApplication::processEvents();
    EXPECT_GT(remaining->sizeHint().height(), before.height());
}

TEST(TransportControl, RemainingDiskTimeWarnsAndStopsARecordingBeforeTheDiskIsFull)
{
    {
        Transport t;
        QSignalSpy text(&t.widget, &CVTXBancoraTransportControlWdg::RemainingTimeSet);
        // 86400 seconds prints as 24:00:00; one second more switches to the "Over 24 hours" text,
        // which the button shows too.
        t.widget.CheckDiskSpaceWarning(86400);
        t.widget.CheckDiskSpaceWarning(86401);
        EXPECT_EQ(text[0].at(0).toString(), "24:00:00");
        EXPECT_EQ(text[1].at(0).toString(), "Over 24 hours");
        EXPECT_EQ(t.Button("pushButtonRemainingTime")->text(), "Over 24 hours");
    }
    // The warning: blinking at the first fall, a question at a later one.
    for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        // With a threshold of 600, the first fall below it starts the blinker and logs once
        // without a box. Rising to the threshold stops the blinker and clears the colour, and a
        // later fall asks in a critical box; only a Yes answer emits AskForDeleteSessionsDlg. No
        // engine sends result from any of this.
        Transport t;
        t.widget.SetDiskSpaceWarningThr(600);
        t.widget.EnableDiskSpaceWarning(true);
        QSignalSpy log(&t.widget, &CVTXBancoraTransportControlWdg::SendLog);
        QSignalSpy ask(&t.widget, &CVTXBancoraTransportControlWdg::AskForDeleteSessionsDlg);
        QPushButton* remaining = t.Button("pushButtonRemainingTime");
        QTimer* blink = t.Timer("diskWarningBlinkTimer");

        // The first fall shows no box.
        t.widget.CheckDiskSpaceWarning(500);
        EXPECT_TRUE(blink->isActive());
        EXPECT_EQ(LogNames(log), QStringList{"Disk space warning blinker activated"});
        EXPECT_TRUE(t.boxes.Shown().empty());
        t.widget.WarningBlinkr();
        t.widget.WarningBlinkr();
        EXPECT_EQ(remaining->styleSheet(), "background-color: rgba(255, 0, 0, 255);");
        t.widget.CheckDiskSpaceWarning(400);  // still below: nothing new
        EXPECT_EQ(log.count(), 1);

        // 600 is not below the threshold of 600, so this report counts as recovered.
        t.widget.CheckDiskSpaceWarning(600);
        EXPECT_FALSE(blink->isActive());
        EXPECT_EQ(remaining->styleSheet(), "background-color: rgba(0, 0, 0, 0);");

        // The answer is set before the fall so that the responder returns it when the box appears.
        t.boxes.Answer(answer);
        t.widget.CheckDiskSpaceWarning(599);
        ASSERT_EQ(t.boxes.Shown().size(), 1u);
        EXPECT_EQ(t.boxes.Shown()[0].title, "Notavi KALX");
        EXPECT_EQ(t.boxes.Shown()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(t.boxes.Shown()[0].text,
                  "Disk space threshold reached. Do you want to open Delete old sessions dialog?");
        EXPECT_EQ(ask.count(), answer == QMessageBox::Yes ? 1 : 0);
        EXPECT_TRUE(t.Sent().empty());
    }
    // The automatic stop, checked also right after the question.
    for (long left : {300L, 299L}) {
        Transport t;
        t.widget.SetExport4TSubmix(true);
        t.widget.SetDiskSpaceWarningThr(600);
        t.widget.EnableDiskSpaceWarning(true);
        t.widget.EnableAutoStopRecording(true);
        t.StartRecording();
        QSignalSpy log(&t.widget, &CVTXBancoraTransportControlWdg::SendLog);
        t.widget.CheckDiskSpaceWarning(10000);
        t.widget.CheckDiskSpaceWarning(left);
        t.widget.CheckDiskSpaceWarning(left);  // the next report, before the recorder's
        const auto boxes = t.boxes.Shown();
        // With 300 seconds left nothing is sent and only one box has appeared. At 299 the
        // recording stops on its own, with a second critical box and a log entry for the stop.
        if (left == 300) {
            EXPECT_TRUE(t.Sent().empty());
            EXPECT_EQ(boxes.size(), 1u);
            continue;
        }
        EXPECT_EQ(t.Sent(), (Sends{"recorder 0=0", "exporter3 0=0", "exporter2 0=0", "streamer 0=0"}));
        EXPECT_EQ(LogNames(log),
                  (QStringList{"Disk space warning blinker activated", "Disk space - recordings automatically stopped"}));
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].text, "Less than 5 minutes left. Recording has been automatically stopped!");
        EXPECT_EQ(boxes[1].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes[1].title, "Notavi KALX");

        // The recorder's report completes the stop without switching anything twice.
        t.engine.Clear();
        t.widget.SetRecordParameter(0, 0.0);
        // The widget has already switched everything off, so the recorder's report sends nothing
        // but still gives the player its 0.0 marker.
        EXPECT_TRUE(t.Sent().empty());
        EXPECT_EQ(t.PlayerRecordingStates(), std::vector<double>{0.0});
        EXPECT_FALSE(t.widget.IsRecording());
    }
}

TEST(TransportControl, ForceStopEndsRecordingThenPlayback)
{
    {
        Transport t;
        t.widget.SetExport4TSubmix(true);
        t.StartRecording();
        t.widget.ClickOnPlayButton();
        t.engine.Clear();
        // ForceStop switches recording off first and then stops playback; the expected sends list
        // the playback stop sequence twice after the four recording switches.
        t.widget.ForceStop();
        const Sends stopPlayback = {"chain4 2=1 (manager)", "player 0=0", "player pos 0.0"};
        Sends expected = {"recorder 0=0", "exporter3 0=0", "exporter2 0=0", "streamer 0=0"};
        expected.insert(expected.end(), stopPlayback.begin(), stopPlayback.end());
        expected.insert(expected.end(), stopPlayback.begin(), stopPlayback.end());
        EXPECT_EQ(t.Sent(), expected);
        EXPECT_FALSE(t.widget.IsRecording());
    }
    // Without a session ForceStop sends nothing.
    Transport t(false);
    t.widget.ForceStop();
    EXPECT_TRUE(t.Sent().empty());
}

TEST(TransportControl, RemotePanelAndRecorderMode)
{
    Transport t;
    QSignalSpy state(&t.widget, &CVTXBancoraTransportControlWdg::CustomButtonStateChanged);
    QSignalSpy recall(&t.widget, &CVTXBancoraTransportControlWdg::VyvolaniActivated);
    QSignalSpy fader(&t.widget, &CVTXBancoraTransportControlWdg::CustomFaderValueChanged);
    // One click emits CustomButtonStateChanged twice, with 1.0 on press and 0.0 on release, and
    // emits VyvolaniActivated once.
    QTest::mouseClick(t.Button("customBtn1"), Qt::LeftButton);
    ASSERT_EQ(state.count(), 2);
    EXPECT_EQ(state[0].at(1).toDouble(), 1.0);
    EXPECT_EQ(state[1].at(1).toDouble(), 0.0);
    EXPECT_EQ(recall.count(), 1);

    CVTXSlider* second = t.Child<CVTXSlider>("customSlider2");
    second->setEnableValueTooltip(true);
    // The value shows as a whole percent: 0.426 gives 42 %. Fader number 3 leaves fader 2
    // untouched, and neither call emits CustomFaderValueChanged.
    t.widget.SetCustomSliderVal(2, 0.426);
    EXPECT_EQ(second->valueTooltipText(), "42 %");
    t.widget.SetCustomSliderVal(3, 0.1);
    EXPECT_DOUBLE_EQ(second->normalizedValue(), 0.426);
    EXPECT_EQ(fader.count(), 0);
    // Only this handler emits the fader signal, carrying fader number 2.
    t.widget.CustomSlider2ValueChanged(0.25);
    ASSERT_EQ(fader.count(), 1);
    EXPECT_EQ(fader[0].at(0).toInt(), 2);

    // With recording controls disabled, record is off, stop shows its disabled image, and a record
    // click sends nothing.
    t.widget.onEnableRecordingControls(false);
    EXPECT_FALSE(t.Button("recordButton")->isEnabled());
    EXPECT_TRUE(t.Button("stopRecordingButton")->styleSheet().contains("STOP_RED_0dis.svg"));
    t.widget.ClickOnRecPlayButton();
    EXPECT_TRUE(t.Sent().empty());

    // Shown first so that isVisible reflects the mode: recorder mode off hides record but keeps
    // the remaining-time label.
    t.widget.show();
    t.widget.SetRecorderMode(false);
    EXPECT_FALSE(t.Button("recordButton")->isVisible());
    EXPECT_TRUE(t.Child<QLabel>("labelRemaining")->isVisible());
}
