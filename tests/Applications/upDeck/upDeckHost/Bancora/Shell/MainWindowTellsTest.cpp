// What the main window passes on to the micro view, the accounts dialog, the
// transcription window and the transport's speed images, and that building it
// leaves no complaint of Qt's on the way.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <memory>

#include "ShellTestSupport.h"
#include "VTXAccountCfg.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraTrackScrollWdg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXBeeyTranscriptionTextWindow.h"
#include "ui_BeeyTranscriptionTextWindow.h"
#include "ui_bancoraMainWnd.h"
#include "ui_bancoraMainWndMini.h"

using namespace Veltrix;
using namespace Veltrix::ShellTest;

namespace {

// Shared by the tests in this file, so each test clears it before it installs Collect; it fills
// only while Collect is the installed Qt message handler.
QStringList g_messages;

// Keeps the text of every Qt message whatever its type, so warnings and debug lines can be
// searched alike.
void Collect(QtMsgType, const QMessageLogContext&, const QString& text) { g_messages << text; }

// setDefaults runs first, so every field but the first code and the text list keeps its default
// value.
boost::shared_ptr<CVTXAudioStreamerCommunicationMsg> Message(VTXLong code, std::vector<std::string> texts)
{
    auto message = boost::make_shared<CVTXAudioStreamerCommunicationMsg>();
    message->setDefaults();
    message->iCode1 = code;
    message->messages = std::move(texts);
    return message;
}

// Both marks must hold: the time label's style sheet carries "255, 68, 32", and the remaining-time
// label is hidden within the micro view.
bool ShowsRecordingTime(CVTXBancoraMainWndMini& mini)
{
    return mini.Form()->labelTimeRec->styleSheet().contains(QLatin1String("255, 68, 32")) &&
           !mini.Form()->labelRemaining->isVisibleTo(&mini);
}

}  // namespace

TEST(MainWindowTells, BuildingTheWindowWarnsOfNothing)
{
    g_messages.clear();
    // The old handler is kept so it can be put back. The window is built and destroyed inside the
    // inner scope, so messages from its teardown are collected too.
    const QtMessageHandler previous = qInstallMessageHandler(Collect);
    {
        CWindowFixture f;
        f.Setup();
    }
    qInstallMessageHandler(previous);
    // Only Qt's complaint about a connection to an unknown signal fails the test. Every collected
    // message is printed with the failure.
    EXPECT_TRUE(g_messages.filter(QStringLiteral("No matching signal")).isEmpty())
        << g_messages.join(QLatin1Char('\n')).toStdString();
}

TEST(MainWindowTells, MicroViewFollowsTheStreamAndTheSessionsMode)
{
    CWindowFixture f;
    f.Setup();
    auto mini = boost::make_shared<CVTXBancoraMainWndMini>(nullptr, Qt::WindowFlags());
    f.window.SetMiniWindow(mini);
    // The jack state and an opened session are both set before the check, because the micro view's
    // jack button is checked while both hold.
    f.window.onIsJack(true);
    f.window.SetSessionOpened(true);
    ASSERT_TRUE(mini->JackButton()->isVisibleTo(mini.get()));

    // false means the stream is lost. true brings it back and stops the blinking.
    f.window.setStreamButtonStyle(false);
    EXPECT_TRUE(mini->IsBlinking()) << "a lost stream blinks the micro view";
    f.window.setStreamButtonStyle(true);
    EXPECT_FALSE(mini->IsBlinking());

    // An audio file, then a new recording: the red recording time comes back.
    f.window.SetRecorderMode(true);
    EXPECT_TRUE(ShowsRecordingTime(*mini));
    // A read-only session hides the recording time and shows the remaining time. Going back to
    // writable brings the recording time back.
    f.window.SetSessionReadOnly(true);
    EXPECT_FALSE(ShowsRecordingTime(*mini));
    EXPECT_TRUE(mini->Form()->labelRemaining->isVisibleTo(mini.get()));
    f.window.SetSessionReadOnly(false);
    EXPECT_TRUE(ShowsRecordingTime(*mini));
}

TEST(MainWindowTells, AccountsDialogListsWhatTheEngineSent)
{
    CWindowFixture f;
    f.Setup();
    auto accounts = boost::make_shared<CVTXApplicationAccountsCfg>();
    for (const char* name : {"Sal 3", "Sal 1"}) {
        auto account = boost::make_shared<CVTXApplicationAccountCfg>();
        account->accountName = name;
        accounts->accounts.push_back(account);
    }
    // The accounts arrive as Sal 3 then Sal 1, but the check below expects the combo to list them
    // sorted.
    f.window.OnApplicationLoginRequest(accounts);
    QStringList listed;
    // The responder stands in for the person: it reads the combo's items and then rejects, so the
    // accounts choice is left unchanged.
    f.boxes.AnswerDialog([&listed](QDialog& d) {
        if (auto* combo = d.findChild<QComboBox*>(QStringLiteral("comboBoxAccountName")))
            for (int i = 0; i < combo->count(); ++i)
                listed << combo->itemText(i);
        return int(QDialog::Rejected);
    });
    f.window.ShowAccountsDialog();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Sal 1"), QStringLiteral("Sal 3")}));
}

TEST(MainWindowTells, TranscriptionWindowGetsTheServiceAddressThenThePort)
{
    // Records each URL the window asks to open, so the link built below can be read back without
    // opening anything.
    GuiTest::CUrlOpenerRecorder urls;
    CWindowFixture f;
    f.Setup();
    // As the streaming plug-in reports a created project: address, port, project ids.
    auto status = Message(1, {"speech.example", "8443", "p-17"});
    f.window.updateUI2BeeyProjectStatus(*status);
    CVTXBeeyTranscriptionTextWindow* transcription = f.window.GetTranscriptionWindow();
    ASSERT_NE(transcription, nullptr);
    // The web button is enabled only once the status message has set up the window, so the open
    // call below has an address to use.
    ASSERT_TRUE(transcription->Form()->pushButton_openWeb->isEnabled());
    transcription->onOpenProjectOnWeb();
    ASSERT_EQ(urls.Opened().size(), 1u);
    EXPECT_EQ(urls.Opened()[0].toString(), QStringLiteral("https://speech.example:8443/edit/p-17"));
}

TEST(MainWindowTells, ClosingForgetsTheTranscriptionProblemAndCloseCode)
{
    CWindowFixture f;
    f.Setup();
    f.window.SetSessionOpened(true);
    // Code 104 carries a project id, a close code and a reason; after the update, the button's
    // tooltip names the project.
    auto problem = Message(104, {"p-17", "1006", "abnormal"});
    f.window.IndicateBeeyProblem(*problem);
    f.window.updateBeeyIndication();
    EXPECT_TRUE(f.window.Form()->beeyButton->toolTip().contains(QLatin1String("p-17")));

    // Closing and reopening the session must clear the stored problem, so the next update leaves
    // "p-17" out of the tooltip.
    f.window.SetSessionOpened(false);
    f.window.SetSessionOpened(true);
    f.window.updateBeeyIndication();
    EXPECT_FALSE(f.window.Form()->beeyButton->toolTip().contains(QLatin1String("p-17")));
    // The next session's reconnection notice names no old close code.
    f.boxes.Clear();
    f.window.processBeeySetParameterFromListener(2, 0.0);
    f.window.ShowBeeyReconnectingSocket();
    // The boxes were cleared just before, so the last shown box is the reconnection notice itself.
    ASSERT_FALSE(f.boxes.Shown().empty());
    EXPECT_FALSE(f.boxes.Shown().back().text.contains(QLatin1String("close code")))
        << f.boxes.Shown().back().text.toStdString();
}

TEST(MainWindowTells, SpeedImagesLightAwayFromNormalSpeed)
{
    CWindowFixture f;
    f.Setup();
    auto* transport = f.window.GetTransportControl().get();
    auto* slow = transport->findChild<QLabel*>(QStringLiteral("obrKorytnacka"));
    auto* fast = transport->findChild<QLabel*>(QStringLiteral("obrNufak"));
    ASSERT_TRUE(slow && fast);
    struct Case {
        double speed;
        bool slow, fast;
    };
    // 0.3 enables only the slow image, 0.5 enables neither image and 0.8 enables only the fast
    // one.
    for (const Case& c : {Case{0.3, true, false}, Case{0.5, false, false}, Case{0.8, false, true}}) {
        // Emitting the scroll widget's signal directly goes through the window's connection, as a
        // move of the slider does.
        emit f.window.GetScrollWidget()->SpeedSliderValueChanged(c.speed);
        EXPECT_EQ(slow->isEnabled(), c.slow) << c.speed;
        EXPECT_EQ(fast->isEnabled(), c.fast) << c.speed;
    }
}
