// The main window's lamps and alerts for the unit link, the backup recorder,
// the transcription service and the microphone test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <utility>

#include "ShellTestSupport.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXHWNetworkPrefsDlg.h"
#include "VTXJinglesPlayer.h"
#include "VTXNetworkCfg.h"
#include "VTXPrefsDlg.h"
#include "VTXTerminationSignals.h"
#include "ui_HWNetworkPrefsDlg.h"
#include "ui_bancoraMainWnd.h"

using namespace Veltrix;
using namespace Veltrix::ShellTest;

namespace {

// The link-lost alert's exact text; every count below compares box texts character for character,
// so a change here must match the window's wording.
const char kLinkLost[] = "Control connection to KALX lost! Check your connection to KALX.";

// Counts the recorded boxes whose text equals the given text exactly; titles are ignored, and a
// text that differs in any character counts as zero.
int CountBoxes(const GuiTest::CBoxResponder& boxes, const QString& text)
{
    int n = 0;
    for (const auto& box : boxes.Shown())
        n += box.text == text ? 1 : 0;
    return n;
}

// Answers every box with its button that changes nothing, except one: a box
// whose text starts with the held text stays open while `whileOpen` runs, and
// counts as closed by the window when the window clicks its OK button.
class CHeldBox {
public:
    CHeldBox()
    {
        // From construction on, every box request goes through Respond, which replaces whatever
        // responder was installed before it.
        SetBoxResponder([this](const sBoxRequest& request) { return Respond(request); });
    }
    ~CHeldBox()
    {
        // The fixture's responder takes over again when it goes; until then nobody is asked.
        SetBoxResponder([](const sBoxRequest& request) {
            // Plain boxes get the button that changes nothing; any other kind of request, such as
            // a dialog, is rejected.
            return request.kind == sBoxRequest::Kind::Box ? int(AnswerChangingNothing(request.buttons))
                                                          : int(QDialog::Rejected);
        });
    }
    // Only one text is held at a time: a later Hold replaces both the text and the callback. The
    // callback runs at most once, because Respond clears it as it starts waiting.
    void Hold(const QString& text, std::function<void()> whileOpen)
    {
        m_held = text;
        m_whileOpen = std::move(whileOpen);
    }
    // Count compares whole texts while holding matches by prefix, so a held box whose text goes on
    // past the held text is counted under its full text.
    int Count(const QString& text) const { return int(m_shown.count(text)); }
    QStringList Shown() const { return m_shown; }
    QStringList Titles() const { return m_titles; }
    bool ClosedByWindow() const { return m_closedByWindow; }

private:
    int Respond(const sBoxRequest& request)
    {
        // Non-box requests are rejected before anything is recorded, so Shown and Titles list
        // message boxes only.
        if (request.kind != sBoxRequest::Kind::Box)
            return QDialog::Rejected;
        // Recording comes before the hold check, so a held box is already counted while it is
        // still open.
        m_shown.append(request.text);
        m_titles.append(request.title);
        QMessageBox* box = nullptr;
        // The live box is found by scanning every widget for a QMessageBox with exactly the
        // request's text; if several match, the last one found wins. Without a pending callback or
        // a matching widget the box is answered at once.
        if (m_whileOpen && request.text.startsWith(m_held))
            for (QWidget* w : QApplication::allWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w))
                    if (b->text() == request.text)
                        box = b;
        if (!box)
            return AnswerChangingNothing(request.buttons);
        // A nested event loop keeps the box open while timers and the window's own code still run;
        // it ends when the box emits finished, meaning the window closed it, or after ten seconds.
        QEventLoop loop;
        QObject::connect(box, &QDialog::finished, &loop, [this, &loop] {
            m_closedByWindow = true;
            loop.quit();
        });
        // std::exchange hands the callback to the zero-delay timer and empties the member in one
        // step, so the callback runs once the nested loop spins and a re-entrant box with the same
        // text is answered at once instead of being held again.
        QTimer::singleShot(0, &loop, std::exchange(m_whileOpen, {}));
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // Ok is returned both when the window closed the box and when the ten-second limit ended
        // the wait; ClosedByWindow tells the two apart.
        return QMessageBox::Ok;
    }

    QString m_held;
    std::function<void()> m_whileOpen;
    QStringList m_shown;
    QStringList m_titles;
    bool m_closedByWindow = false;
};

// Builds a backup recorder state from reachability, error code and recording flag; recording
// defaults to false, so BR(true, 1) is a reachable, stopped recorder reporting error 1.
BackupRecorderState BR(bool reachable, int error, bool recording = false)
{
    BackupRecorderState s;
    s.reachable = reachable;
    s.errorCode = error;
    s.recording = recording;
    return s;
}

}  // namespace

TEST(MainWindowLink, ButtonFollowsTheLinkAndOneAlertPerOutage)
{
    CWindowFixture f;
    QPushButton* button = f.window.Form()->connectionButton;
    // Before any link report the button reads DISC.
    EXPECT_EQ(button->text(), QStringLiteral("DISC"));

    // Two loss reports before the alert opens make one alert.
    f.window.OnConnectionStateChanged(false);
    f.window.OnConnectionStateChanged(false);
    // The alert opens 100 ms after the loss.
    ASSERT_TRUE(GuiTest::WaitPastTimer(200));
    // The 200 ms wait leaves room for the 100 ms delay; a count of one shows that the second
    // report did not schedule a second alert.
    EXPECT_EQ(CountBoxes(f.boxes, kLinkLost), 1);
    EXPECT_EQ(f.boxes.Shown().back().title, QStringLiteral("Notavi KALX"));

    // The link coming back turns the button green, labels it CONN and ends the outage, so the next
    // loss alerts again.
    f.window.OnConnectionStateChanged(true);
    EXPECT_EQ(button->text(), QStringLiteral("CONN"));
    EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("rgb(0, 255, 0)")));
    EXPECT_EQ(button->toolTip(), QStringLiteral("PC connected to KALX"));

    // The next outage is told again.
    f.window.OnConnectionStateChanged(false);
    ASSERT_TRUE(GuiTest::WaitPastTimer(200));
    // The count covers the whole fixture, so 2 means one alert for each of the two outages.
    EXPECT_EQ(CountBoxes(f.boxes, kLinkLost), 2);
    EXPECT_EQ(button->text(), QStringLiteral("DISC"));
}

// An alert, or an engine's box, never opens over a question the clerk is
// answering: it waits for the answer. Once the end has begun an open alert is
// closed and none opens.
TEST(MainWindowLink, AnAlertWaitsForTheAnswerAndNoneComesOnceTheEndHasBegun)
{
    CWindowFixture f;
    // The window is shown so that closing it later changes isVisible, which the end check reads.
    f.window.show();
    QStringList asked;
    bool questionUp = false;
    QStringList overTheQuestion;
    // This responder replaces the fixture's for the first half of the test: it records every box,
    // notes any that arrive while the question is up, and answers boxes without a Yes button with
    // Ok.
    SetBoxResponder([&](const sBoxRequest& request) -> int {
        if (request.kind != sBoxRequest::Kind::Box)
            return QDialog::Rejected;
        asked << request.text;
        if (questionUp)
            overTheQuestion << request.text;
        // Only the exit question offers Yes, so the code below runs once, while the question is
        // being answered.
        if (!(request.buttons & QMessageBox::Yes))
            return QMessageBox::Ok;
        // The link goes while the clerk reads the question: the alert's own
        // delay is 100 ms and it looks again every 200 ms.
        questionUp = true;
        f.window.OnConnectionStateChanged(false);
        f.window.OnErrorMessage("Can't initialize the JackRouter  driver!");
        // 700 ms covers the alert's 100 ms delay and more than two of its 200 ms retries, so an
        // alert opening over the question would land in overTheQuestion.
        QTest::qWait(700);
        questionUp = false;
        return QMessageBox::No;
    });
    const QString question = QStringLiteral("Session is opened. Are you sure to exit the application?");
    EXPECT_EQ(ShowModalBox(&f.window, QMessageBox::Information, QStringLiteral("Notavi KALX"), question,
                           QMessageBox::Yes | QMessageBox::No),
              QMessageBox::No);
    EXPECT_TRUE(overTheQuestion.isEmpty()) << overTheQuestion.join(" | ").toStdString();
    // Three boxes in all: the question, then the link alert and the engine error once the question
    // is answered; the order of the last two is not checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked.size() == 3; }, 5000)) << asked.join(" | ").toStdString();
    EXPECT_EQ(asked.value(0), question);
    EXPECT_TRUE(asked.contains(kLinkLost) && asked.contains("Can't initialize the JackRouter  driver!"))
        << asked.join(" | ").toStdString();
    // The link comes back here, so the loss in the block below starts a new outage.
    f.window.OnConnectionStateChanged(true);

    // The end begins (the window closes) while the next alert is open.
    {
        // From here the held box's responder answers every box; when the block ends, its
        // destructor installs the fallback responder.
        CHeldBox held;
        // Closing the window from inside the open alert begins the end while the alert is up; the
        // window must then close that alert itself, which ClosedByWindow checks.
        held.Hold(kLinkLost, [&f] { f.window.close(); });
        f.window.OnConnectionStateChanged(false);
        EXPECT_TRUE(QTest::qWaitFor([&held] { return held.Count(kLinkLost) == 1; }, 5000));
        EXPECT_TRUE(held.ClosedByWindow());
        EXPECT_FALSE(f.window.isVisible());
        EXPECT_TRUE(TerminationSignalsIgnored());
        // Lost and back and lost again: nothing more opens.
        f.window.OnConnectionStateChanged(true);
        f.window.OnConnectionStateChanged(false);
        // 400 ms is past the alert's delay and a retry, so an alert scheduled by the last loss
        // would have been recorded by now.
        QTest::qWait(400);
        EXPECT_EQ(held.Count(kLinkLost), 1) << held.Shown().join(" | ").toStdString();
    }
}

TEST(MainWindowLink, NoAlertAfterAnEarlyUpOrWithWarningsOff)
{
    CWindowFixture f;

    // Back before the alert opened: nothing to tell.
    f.window.OnConnectionStateChanged(false);
    // The link is back before the 100 ms delay runs out, so the pending alert is dropped instead
    // of shown.
    f.window.OnConnectionStateChanged(true);
    QTest::qWait(200);
    EXPECT_EQ(CountBoxes(f.boxes, kLinkLost), 0);

    // With warnings off the loss still turns the button to DISC, as the last check shows; only the
    // box is left out.
    f.SetState([](CVTXBancoraStateCfg& s) { s.connectionLostWarningsEnabled = false; });
    f.window.OnConnectionStateChanged(false);
    QTest::qWait(200);
    EXPECT_EQ(CountBoxes(f.boxes, kLinkLost), 0);
    EXPECT_EQ(f.window.Form()->connectionButton->text(), QStringLiteral("DISC"));
}

TEST(MainWindowLink, UnitButtonsFollowTheLinkAndBackupCheckSettings)
{
    // Each case pairs the link setting and the backup-check setting with whether each of the two
    // unit buttons should be shown.
    struct Case {
        bool linkOn, backupChecks, connectionShown, brShown;
    };
    // The recorder button shows only with both settings on; with the link off neither button
    // shows, whatever the backup checks say.
    const Case cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {false, true, false, false},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so no state carries over from the case before.
        CWindowFixture f;
        auto network = boost::dynamic_pointer_cast<CVTXNetworkCfg>(f.app->Preferences().hwNetwork);
        ASSERT_TRUE(network);
        // The link preference is changed before Setup runs; the network page is only asserted to
        // exist after Setup.
        network->serverEnabled = c.linkOn;
        f.Setup();
        ASSERT_TRUE(f.window.GetPreferencesDialog()->networkPage);
        // The group box's checked state is the backup-check setting; SetConnectionButtonVisibility
        // then applies both settings at once.
        f.window.GetPreferencesDialog()->networkPage->Form()->groupBox_2->setChecked(c.backupChecks);
        f.window.SetConnectionButtonVisibility();
        // isHidden reads each button's own hidden flag, so the check works even though the window
        // is never shown here.
        EXPECT_EQ(!f.window.Form()->connectionButton->isHidden(), c.connectionShown) << c.linkOn << c.backupChecks;
        EXPECT_EQ(!f.window.Form()->brButton->isHidden(), c.brShown) << c.linkOn << c.backupChecks;
    }
}

TEST(MainWindowBackupRecorder, ButtonShowsEachState)
{
    CWindowFixture f;
    QPushButton* button = f.window.Form()->brButton;
    // Before any state has been applied the button reads N/A.
    EXPECT_EQ(button->text(), QStringLiteral("BR\nN/A"));

    struct Case {
        BackupRecorderState state;
        const char* text;
        const char* tip;
        const char* colour;
    };
    // Green when reachable without an error, recording or stopped; amber for error codes 1 and 2,
    // shown as E and the code; red when unreachable.
    const Case cases[] = {
        {BR(true, 0, true), "BR\nREC", "BR state: recording", "rgb(0, 255, 0)"},
        {BR(true, 0, false), "BR\nSTOP", "BR state: stopped", "rgb(0, 255, 0)"},
        {BR(true, 1), "BR\nE1", "BR reports error: E1 - target folder not available.", "rgb(255, 204, 0)"},
        {BR(true, 2), "BR\nE2", "BR reports error: E2 - target folder is full.", "rgb(255, 204, 0)"},
        {BR(false, -1), "BR\nN/A", "Backup recorder is not available!", "rgb(255, 0, 0)"},
    };
    for (const Case& c : cases) {
        // The states are applied one after another on one window, so each case also checks the
        // change from the state before it.
        f.window.ApplyBRState(c.state);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.tip)) << c.text;
        EXPECT_TRUE(button->styleSheet().contains(QLatin1String(c.colour))) << c.text;
    }
}

TEST(MainWindowBackupRecorder, EachErrorIsToldOnceThenOK)
{
    CWindowFixture f;
    const QString errorText = QStringLiteral("Backup recorder is available but it is in error state.");
    // Codes 1, 1, 2, 0: the repeated 1 must not alert again, 2 is a new error, and 0 ends the
    // error, which the window logs as recorder OK.
    for (int code : {1, 1, 2, 0}) {
        f.window.ApplyBRState(BR(true, code));
        // An error's box opens 100 ms after its report.
        ASSERT_TRUE(GuiTest::WaitPastTimer(150));
    }
    std::vector<QString> tips;
    // Error boxes are picked out by title, because their text is the tip for the code.
    for (const auto& box : f.boxes.Shown())
        if (box.title == errorText)
            tips.push_back(box.text);
    // Two boxes for four reports: one for E1 and one for E2, none for the repeat and none for code
    // 0.
    ASSERT_EQ(tips.size(), 2u);
    EXPECT_TRUE(tips[0].contains(QStringLiteral("E1")));
    EXPECT_TRUE(tips[1].contains(QStringLiteral("E2")));
    EXPECT_TRUE(f.LogNames().contains(QStringLiteral("BR - Backup recorder OK")));

    // An unreachable recorder is told once, however often it is reported.
    const QStringList notice{QStringLiteral("Backup recorder"), QStringLiteral("Backup recorder is not reachable.")};
    f.window.OnUnaccessibleBRInfo(notice);
    f.window.OnUnaccessibleBRInfo(notice);
    EXPECT_EQ(CountBoxes(f.boxes, notice[1]), 1);
}

TEST(MainWindowNoSignal, OneAlertPerSilenceOfAllWatchedTracksClosedBySignal)
{
    const QString text = QStringLiteral("No signal in all tracks problem detected! Please check KALX status.");
    CWindowFixture f;
    f.Setup();
    f.SetState([](CVTXBancoraStateCfg& s) {
        s.noSignalWarningEnable = true;
        s.noSignalWarningDialogEnable = true;
    });
    // Recording a session of two channels over the audio server.
    f.window.SetSessionOpened(true);
    f.window.onIsJack(true);
    f.window.SetWatchedTrackCount(2);
    auto transport = f.window.GetTransportControl();
    transport->SessionOpen(true);
    transport->SetRecorderMode(true);
    transport->ProcessValueChange(5, 1.0);
    ASSERT_TRUE(transport->IsRecording());
    TrackControlMap strips = f.window.GetTrackControls();
    // At least three strips are needed so that the third, beyond the two watched tracks, can be
    // silent without counting.
    ASSERT_GE(strips.size(), 3u);
    strips[2]->SetNoSignalIndicator(true);  // beyond the session's channels: never looked at

    CHeldBox boxes;
    // Sets both watched strips' indicators and runs the window's check at once, so each call is
    // one sample of the watched tracks.
    auto silence = [&](bool first, bool second) {
        strips[0]->SetNoSignalIndicator(first);
        strips[1]->SetNoSignalIndicator(second);
        f.window.CheckNoSignalAllarm();
    };
    // Waits 250 ms so that any pending alert has time to open, then returns how many have opened
    // so far.
    auto alertsAfterAWhile = [&] {
        QTest::qWait(250);
        return boxes.Count(text);
    };

    silence(true, true);
    EXPECT_EQ(alertsAfterAWhile(), 0) << "silent since the start: no track ever had signal";
    // One track with signal followed by both silent starts a silence after signal, and that opens
    // the alert.
    silence(false, true);
    silence(true, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.Count(text) == 1; }, 5000));
    // More all-silent samples during the same silence add no alert.
    silence(true, true);
    silence(true, true);
    EXPECT_EQ(alertsAfterAWhile(), 1) << "one alert per silence";
    EXPECT_EQ(boxes.Titles().last(), QStringLiteral("Notavi KALX"));

    // The next silence is told again; the alert closes by itself once a track has signal.
    boxes.Hold(text, [&] { silence(true, false); });
    silence(false, true);
    silence(true, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.ClosedByWindow(); }, 5000));
    // Two alerts in all, one for each silence.
    EXPECT_EQ(boxes.Count(text), 2);

    // With the dialog switched off: quiet, although a track had signal since.
    f.SetState([](CVTXBancoraStateCfg& s) {
        s.noSignalWarningEnable = true;
        s.noSignalWarningDialogEnable = false;
    });
    silence(true, true);
    EXPECT_EQ(alertsAfterAWhile(), 2);
}

TEST(MainWindowOffline, OfflineModeDisablesTheSessionAndTransportActions)
{
    CWindowFixture f;
    Ui::bancoraMainWnd* ui = f.window.Form();
    // Fifteen actions covering sessions, export, transport, marker stepping and preferences.
    const std::vector<QAction*> actions{ui->actionNew, ui->actionOpen, ui->actionClose, ui->actionSave,
                                        ui->actionExport, ui->actionTo_Local_Folder, ui->actionRecord,
                                        ui->actionStop, ui->actionPlay, ui->actionPause, ui->actionRewind,
                                        ui->actionForward, ui->actionPrevious_Marker, ui->actionNext_Marker,
                                        ui->actionPreferences};
    // The states from before offline mode are kept, so the test checks that each is restored, not
    // that all are simply enabled.
    std::vector<bool> before;
    for (QAction* a : actions)
        before.push_back(a->isEnabled());
    f.window.SetOfflineProcessingMode(true);
    for (QAction* a : actions)
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Afterwards each is as it was: "Save" stays off without a session.
    f.window.SetOfflineProcessingMode(false);
    for (std::size_t i = 0; i < actions.size(); ++i)
        EXPECT_EQ(actions[i]->isEnabled(), before[i]) << actions[i]->objectName().toStdString();
    // This fixture opens no session, so Save stays off after offline mode while Preferences comes
    // back on.
    EXPECT_FALSE(ui->actionSave->isEnabled());
    EXPECT_TRUE(ui->actionPreferences->isEnabled());
}

TEST(MainWindowTranscription, ButtonColoursFollowTheServiceAndAreLogged)
{
    CWindowFixture f;
    QPushButton* button = f.window.Form()->beeyButton;
    // Each step feeds one parameter index and value as the service's listener would, and gives the
    // colour and the diagnostic line expected after the redraw.
    struct Step {
        std::uint32_t index;
        double value;
        const char* colour;
        const char* line;
    };
    // The steps run in order on one window, so each expectation holds after the steps before it.
    const Step steps[] = {
        {1, 0.0, "rgb(255, 204, 0)", "updateBeeyIndication 1"},  // connected, streams not yet up
        {3, 0.0, "rgb(255, 204, 0)", "updateBeeyIndication 1"},
        {2, 0.0, "rgb(0, 255, 0)", "updateBeeyIndication 2"},
        {1, 1.0, "rgb(255, 0, 0)", "updateBeeyIndication 0"},
    };
    // Each change redraws the button a moment later and logs the state it drew.
    const auto updates = [&] { return f.DiagnosticLines().filter(QLatin1String("updateBeeyIndication ")).size(); };
    // drawn counts the redraw lines so far; each step waits for that count to grow, because the
    // redraw comes after the call returns.
    int drawn = updates();
    for (const Step& s : steps) {
        f.window.processBeeySetParameterFromListener(s.index, s.value);
        ASSERT_TRUE(QTest::qWaitFor([&] { return updates() > drawn; }, 5000)) << s.line;
        drawn = updates();
        EXPECT_TRUE(button->styleSheet().contains(QLatin1String(s.colour))) << s.line;
        // section with -2 keeps the last two space-separated words of the newest line: the log
        // name and the state number that was drawn.
        EXPECT_EQ(f.DiagnosticLines().last().section(QLatin1Char(' '), -2), QLatin1String(s.line));
    }
    f.window.processBeeySetParameterFromListener(1, 0.0);
    f.window.processBeeySetParameterFromListener(3, 1.0);
    // Two changes need two more redraws; after index 1 with 0 and index 3 with 1.0 the tool tip
    // says the sockets are reconnecting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates() >= drawn + 2; }, 5000));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Reconnecting beey sockets"));
}

TEST(MainWindowTranscription, ProblemTextsAndGeneralLog)
{
    CWindowFixture f;
    struct Case {
        std::vector<std::string> messages;
        const char* ending;
    };
    // With no messages the text ends at the response code; otherwise the messages follow on a new
    // line, joined by a semicolon and a space.
    const Case cases[] = {
        {{}, "response code 404."},
        {{"a", "b"}, "response code 404.\nServer messages:\na; b"},
        // Server text is shown as it is, never as markup.
        {{"<b>bold</b>"}, "response code 404.\nServer messages:\n<b>bold</b>"},
    };
    for (const Case& c : cases) {
        CVTXAudioStreamerCommunicationMsg msg;
        msg.iCode1 = 101;
        // The second code is the response code the text reports, 404 here.
        msg.iCode2 = 404;
        msg.messages = c.messages;
        f.window.IndicateBeeyProblem(msg);
        // The redraw is called directly so the tool tip is current without waiting for the delayed
        // redraw.
        f.window.updateBeeyIndication();
        const QString tip = f.window.Form()->beeyButton->toolTip();
        EXPECT_TRUE(tip.endsWith(QString::fromUtf8(c.ending))) << tip.toStdString();
        QMessageBox* box = nullptr;
        // The problem box is found among top-level widgets by its object name and must be visible;
        // it is closed at the end of each case, so the next case finds only its own box.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("beeyProblemBox") && w->isVisible())
                box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        // Plain text format shows server markup literally, as the third case requires.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_TRUE(box->text().endsWith(QString::fromUtf8(c.ending)));
        box->close();
    }

    // Markup in the first line would make the tool tip rich text: it is escaped.
    CVTXAudioStreamerCommunicationMsg reconnect;
    reconnect.iCode1 = 104;
    reconnect.messages = {"<b>project</b>"};
    // Code 104 is the reconnect problem; the upload stream was never reported up in this fixture,
    // so only the tool tip changes.
    f.window.IndicateBeeyProblem(reconnect);
    f.window.updateBeeyIndication();
    EXPECT_TRUE(f.window.Form()->beeyButton->toolTip().contains(QStringLiteral("&lt;b&gt;project&lt;/b&gt;")));
    // 50 ms gives any box scheduled straight away time to open before the check.
    QTest::qWait(50);
    EXPECT_TRUE(f.boxes.Shown().empty()) << "no reconnect box before the upload stream was up";

    CVTXAudioStreamerCommunicationMsg general;
    general.iCode1 = 113;
    general.messages = {"service says hello"};
    f.window.BeeyMessageReceived(general);
    // The expected entry name is the tag followed by the hex SHA-1 of the message text, then the
    // text between bars; working out the digest here keeps the test free of a fixed value.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray("service says hello"), QCryptographicHash::Sha1).toHex());
    EXPECT_TRUE(f.Logs().contains(QStringLiteral("BeeyGeneralLog") + digest + QStringLiteral("|service says hello|")));
}

TEST(MainWindowTranscription, ReconnectNoticeOncePerUploadAndClosedWhenTheUploadIsBack)
{
    CWindowFixture f;
    CHeldBox boxes;
    // Sends a code 104 problem whose messages are the project, then the close code and reason when
    // they are given.
    auto reconnect = [&](std::vector<std::string> messages) {
        CVTXAudioStreamerCommunicationMsg msg;
        msg.iCode1 = 104;
        msg.messages = std::move(messages);
        f.window.IndicateBeeyProblem(msg);
    };
    auto lines = [&](const char* line) { return int(f.DiagnosticLines().filter(QLatin1String(line)).size()); };

    // Before the upload stream was ever up: only the start line.
    reconnect({"p1"});
    // The start line is written even before the upload stream was up; only the box is held back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines("ShowBeeyReconnectingSocket start") == 1; }, 5000));
    QTest::qWait(50);
    EXPECT_TRUE(boxes.Shown().isEmpty());

    // Up, then lost: one box with the close details. A second loss while it is open
    // schedules nothing; the upload coming back closes it.
    const QString text = QStringLiteral("Upload socket to Beey is reconnecting...\nclose code 1006 abnormal ");
    // Index 2 with value 0 reports the upload stream up, so the next reconnect problem opens the
    // box.
    f.window.processBeeySetParameterFromListener(2, 0.0);
    // While the box is open: a second loss, then the upload back 100 ms later, which must make the
    // window close the box.
    boxes.Hold(text, [&] {
        reconnect({"p1", "1006", "abnormal"});
        QTimer::singleShot(100, &f.window, [&] { f.window.processBeeySetParameterFromListener(2, 0.0); });
    });
    reconnect({"p1", "1006", "abnormal"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.ClosedByWindow(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines("ShowBeeyReconnectingSocket end") == 1; }, 5000));
    // One box across both losses: the loss while the box was open added none.
    EXPECT_EQ(boxes.Shown(), QStringList{text});
    EXPECT_EQ(boxes.Titles(), QStringList{QStringLiteral("Notavi KALX")});
    // Two start lines: one from the loss before the stream was up and one from the loss that
    // opened the box; the loss while it was open wrote none.
    EXPECT_EQ(lines("ShowBeeyReconnectingSocket start"), 2);
    // The log file holds the line break as a character reference.
    EXPECT_TRUE(f.Logs().contains(
        QStringLiteral("Beey problem - reconnecting upload ws|Beey problem - reconnecting upload ws for project "
                       "p1.&#x0A;close code 1006 abnormal |")))
        << f.Logs().join(QLatin1Char(',')).toStdString();
}

TEST(MainWindowMicTest, LockedMarkerInAnOpenSession)
{
    CWindowFixture f;
    f.Setup();
    // With automatic mic tests on, test events in an open session place markers in its marker
    // table.
    f.SetState([](CVTXBancoraStateCfg& s) { s.autoMicTestAndLogs = true; });
    f.window.SetSessionOpened(true);
    auto markers = f.window.GetMarkersControl();
    markers->SessionOpen(true);
    // A new, empty track config gives a table with no markers, so the two placed below are the
    // only ones.
    markers->RefreshMarkerTable(boost::make_shared<CVTXAudioTrackCfg>());

    // Event 0 starts the test under a fixed marker name; event 1 finishes it with a detail text
    // and its own marker name.
    f.window.OnMicTestEvent(0, QString(), QString());
    f.window.OnMicTestEvent(1, QStringLiteral("ch 3 silent"), QStringLiteral("Mikes test failed"));
    QStringList names;
    for (const auto& entry : markers->GetMarkers()->markers) {
        auto marker = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(entry.second);
        ASSERT_TRUE(marker);
        // Every marker the test placed must be locked.
        EXPECT_TRUE(marker->locked == true) << marker->name;
        names.append(QString::fromStdString(marker->name));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Mic Test Started"), QStringLiteral("Mikes test failed")}));
    // Each log entry is the name, the detail and a closing bar, so the start event with no detail
    // gives two bars in a row.
    EXPECT_EQ(f.Logs(), (QStringList{QStringLiteral("Mic Test Started||"),
                                     QStringLiteral("Mikes test failed|ch 3 silent|")}));

    // With the option off the test is only logged as run from outside.
    f.SetState([](CVTXBancoraStateCfg& s) { s.autoMicTestAndLogs = false; });
    // With the option off a start event adds no marker, so the count stays at two, and only the
    // external start is logged.
    f.window.OnMicTestEvent(0, QString(), QString());
    EXPECT_EQ(markers->GetMarkers()->markers.size(), 2u);
    EXPECT_TRUE(f.LogNames().contains(QStringLiteral("Mic Test StartedExternally")));
}

TEST(MainWindowMicTest, MarkerInSessionElseExternalLog)
{
    // No Setup and no open session: both events go to the log as an external start and an external
    // finish.
    CWindowFixture f;
    f.window.OnMicTestEvent(0, QString(), QString());
    f.window.OnMicTestEvent(1, QStringLiteral("ch 3 silent"), QStringLiteral("Mikes test failed"));
    const QStringList names = f.LogNames();
    EXPECT_TRUE(names.contains(QStringLiteral("Mic Test StartedExternally")));
    EXPECT_TRUE(names.contains(QStringLiteral("Mic Test FinishedExternally")));
}
