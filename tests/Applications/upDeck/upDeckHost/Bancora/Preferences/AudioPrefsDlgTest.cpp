// The audio page on the GUI side of a fake engine: driver and outputs, OK,
// and the JACK stream check driven by hand-given ticks and reports.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "GuiFixtures.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXAudioPrefsDlg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXProgramCfg.h"
#include "VTXPrefsDlg.h"
#include "VTXSignalsTranscriptionCfg.h"
#include "ui_AudioPrefsDlg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// The exact chain-config address the OK test expects for the update of chain 4; it is compared as
// a whole string against the first sent message.
const char kChain4[] = "<dict><key>Program</key><dict><key>Chain Configs</key><dict><key>Config 004</key></dict></dict></dict>";

// Builds an ASIO record whose driver list holds "Dummy" plus the given driver, so the page's combo
// can select it. Outputs are keyed 0..outputs-1 and named 'A', 'B', and so on, so 4 outputs give
// A..D, which the page lists as "1 - A" to "4 - D". The sample rate of 44100 is what the page
// shows as "44100 Hz".
boost::shared_ptr<CVTXASIOCfg> AsioRecord(const std::string& driver, int outputs)
{
    auto r = boost::make_shared<CVTXASIOCfg>();
    r->setDefaults();
    r->currentDriverName = driver;
    r->driverNames = {"Dummy", driver};
    // Cleared before filling so channels left by setDefaults cannot survive and the count is
    // exactly `outputs`.
    r->properties()->outputChannels.clear();
    for (int n = 0; n < outputs; ++n)
        r->properties()->outputChannels[n] = std::string(1, char('A' + n));
    r->properties()->sampleRate = 44100.0;
    return r;
}

// Members are built in declaration order: the settings sandbox first, gui before the engine that
// takes it, and prefs before the page whose parent it is. The ui reference is taken only once the
// page exists. The constructor installs the application config into the fake engine.
class AudioPageTest : public testing::Test {
protected:
    AudioPageTest()
    {
        app->setDefaults();
        engine.config = app;
        // Replaces the page's process lookup. Every asked name is recorded. The answer is either
        // given at once with `jackd`, or, when answerLater is set, its callback is parked in
        // `waiting` so the test can answer after other events.
        page.SetProcessCheck([this](const std::string& name, std::function<void(EVTXProcessLook)> answer) {
            asked.push_back(name);
            if (answerLater)
                waiting.push_back(std::move(answer));
            else
                answer(jackd);
        });
        // The EXPECT inside the slot makes any log with another name fail whichever test emits it;
        // only the level-1 text is kept for comparison.
        QObject::connect(&page, &CVTXAudioPrefsDlg::SendLog, [this](const sLogDescription& e) {
            EXPECT_EQ(e.logName, "KALX - Jack stream restart");
            logs.push_back(e.level1Text);
        });
        QObject::connect(&page, &CVTXAudioPrefsDlg::SomethingWithJack,
                         [this](bool present, int kind) { jack.push_back({present, kind}); });
    }
    CVTXBancoraStateCfg& Master() { return *prefs.MasterRecord(); }
    // Drives the JACK check by calling the timer slot directly, so tests count ticks exactly. The
    // sixth tick without a report is where the checks below react.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            page.OnTimerJackCheck();
    }
    // Keeps only engine messages with the given event ID, in the order they were sent.
    std::vector<sSentMessage> Events(const std::string& id)
    {
        std::vector<sSentMessage> out;
        for (const auto& m : engine.Messages())
            if (m.eventID == id)
                out.push_back(m);
        return out;
    }

    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine{gui};
    boost::shared_ptr<CVTXApplicationCfg> app = boost::make_shared<CVTXApplicationCfg>();
    CVTXPrefsDlg prefs{nullptr, Qt::WindowFlags(), gui.Controller(), kPreferencesAddress, kGUIConnection};
    CVTXAudioPrefsDlg page{&prefs, Qt::WindowFlags(), gui.Controller(), kASIOHostAddress, kGUIConnection};
    Ui::AudioPrefsDlg& ui = *page.Form();
    // The answer an immediate process lookup gives; individual cases overwrite it.
    EVTXProcessLook jackd = EVTXProcessLook::Running;
    bool answerLater = false;
    std::vector<std::function<void(EVTXProcessLook)>> waiting;
    std::vector<std::string> asked;
    std::vector<std::string> logs;
    std::vector<std::pair<bool, int>> jack;
};

// Only the exact, case-sensitive "JackRouter" hides the control panel and duplicate output and
// renames the main label; "jackrouter" is treated like any other driver. Each ApplyConfig returns
// 0 and emits ItIsJack exactly once, carrying the JACK flag.
TEST_F(AudioPageTest, OnlyTheExactJackDriverNameHidesTheControlsAndRunsTheCheck)
{
    struct Case {
        const char* driver;
        bool jack;
        const char* mainLabel;
    } const cases[] = {
        {"JackRouter", true, "Output to Court Room"},
        {"jackrouter", false, "Main Output channel"},
        {"ASIO4ALL v2", false, "Main Output channel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        // A new spy per case, so its count covers only this case's ApplyConfig.
        QSignalSpy isJack(&page, &CVTXAudioPrefsDlg::ItIsJack);
        EXPECT_EQ(page.ApplyConfig(AsioRecord(c.driver, 2)), 0);
        EXPECT_EQ(ui.controlPanelButton->isHidden(), c.jack);
        EXPECT_EQ(ui.label_7->isHidden(), c.jack);
        EXPECT_EQ(ui.duplicatedOutputCombo->isHidden(), c.jack);
        EXPECT_EQ(ui.label_3->text(), c.mainLabel);
        // The duplicate label's text is only checked while it is visible.
        if (!c.jack)
            EXPECT_EQ(ui.label_7->text(), "Duplicate Output channel");
        EXPECT_EQ(page.IsCheckRunning(), c.jack);
        ASSERT_EQ(isJack.size(), 1);
        EXPECT_EQ(isJack[0][0].toBool(), c.jack);
        EXPECT_EQ(ui.audioDeviceCombo->currentText(), c.driver);
        EXPECT_EQ(ui.sampleRateLabel->text(), "44100 Hz");
    }
}

// Stored channel 7 does not exist on a 4-output device. The main output falls back to index 0 and
// the duplicate to index 1, and the master record is rewritten to {0, 1}, so the fallback
// persists.
TEST_F(AudioPageTest, ListsOutputsAndFallsBackFromAStoredChannelTheDeviceLacks)
{
    Master().mainOutputChannels = {7};
    page.ApplyConfig(AsioRecord("ASIO4ALL v2", 4));
    const QStringList expected{"1 - A", "2 - B", "3 - C", "4 - D"};
    for (QComboBox* combo : {ui.mainOutputCombo, ui.duplicatedOutputCombo}) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        EXPECT_EQ(items, expected);
    }
    EXPECT_EQ(ui.mainOutputCombo->currentIndex(), 0);
    EXPECT_EQ(ui.duplicatedOutputCombo->currentIndex(), 1);
    EXPECT_EQ(Master().mainOutputChannels, (std::vector<VTXLong>{0, 1}));

    // One output and no stored duplicate: the duplicate takes the only one.
    Master().mainOutputChannels = {0};
    page.ApplyConfig(AsioRecord("ASIO4ALL v2", 1));
    EXPECT_EQ(ui.duplicatedOutputCombo->currentIndex(), 0);
    EXPECT_EQ(Master().mainOutputChannels, (std::vector<VTXLong>{0, 0}));
}

// Chain 4 is installed as the current program's output chain. "gone.wav" is not in the jingle
// list, so it shows and is saved as "-", while "bell.wav" is kept. The slider value -12 becomes
// volumeErrorNoSignal. Clearing the engine first leaves exactly the two messages OK sends: the
// chain update with outputs {2, 3}, then DriverReset to the ASIO host.
TEST_F(AudioPageTest, OkSendsTheOutputsToTheOutputChainThenResetsTheDriver)
{
    auto output = boost::make_shared<CVTXChainCfg>();
    output->setDefaults();
    app->Preferences().CurrentProgram().ChainConfigs().chains[4] = output;
    page.SetJinglesList({"gong.wav", "bell.wav"});
    Master().AudioSignals().dictOn = "gone.wav";
    Master().AudioSignals().witnessOff = "bell.wav";
    Master().mainOutputChannels = {2, 3};
    page.ApplyConfig(AsioRecord("ASIO4ALL v2", 4));
    EXPECT_EQ(ui.comboBox_DictActivation->currentText(), "-");
    EXPECT_EQ(ui.comboBox_CallWitness->currentText(), "bell.wav");
    ui.horizontalSlider_NoSignalVolume->setValue(-12);
    engine.Clear();

    page.accept();
    const auto sent = engine.Messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].address, kChain4);
    EXPECT_EQ(sent[0].command, CmdUpdate);
    // Asserted non-null before the config is read, so a message of another type fails instead of
    // dereferencing null.
    const auto* config = dynamic_cast<const CVTXConfigMessage*>(sent[0].message.get());
    ASSERT_NE(config, nullptr);
    const auto chain = boost::dynamic_pointer_cast<CVTXChainCfg>(config->GetConfig());
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->outputChannelsSetup, (std::vector<VTXLong>{2, 3}));
    EXPECT_EQ(sent[1].eventID, EventID::DriverReset);
    EXPECT_EQ(sent[1].address, kASIOHostAddress);
    EXPECT_EQ(Master().AudioSignals().dictOn, "-");
    EXPECT_EQ(Master().AudioSignals().witnessOff, "bell.wav");
    EXPECT_EQ(Master().AudioSignals().volumeErrorNoSignal, -12);
}

// An empty driver name sends nothing. Choosing JackRouter sends a DriverInit naming it and hides
// the control panel at once. forceReject then sends a second DriverInit for the driver loaded by
// ApplyConfig, and the last message is a DriverReset.
TEST_F(AudioPageTest, DriverChoiceAndCancelAskTheEngineForTheRightDriver)
{
    page.ApplyConfig(AsioRecord("ASIO4ALL v2", 2));
    engine.Clear();
    page.ChangeAudioDriver("");
    EXPECT_TRUE(engine.Messages().empty());
    page.ChangeAudioDriver("JackRouter");
    EXPECT_TRUE(ui.controlPanelButton->isHidden());
    page.forceReject();
    const auto inits = Events(EventID::DriverInit);
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_NE(inits[0].text.find("JackRouter"), std::string::npos);
    EXPECT_NE(inits[1].text.find("ASIO4ALL v2"), std::string::npos);
    EXPECT_EQ(engine.Messages().back().eventID, EventID::DriverReset);
}

// Parameter 0 at 1.0 reports the driver as started, and Drain delivers that report. Five silent
// ticks log nothing; the sixth logs the missing signal and emits {false, 1}. Six more ticks log it
// again, so the counter restarts after each report.
TEST_F(AudioPageTest, SixTicksWithoutSignalReportABreakUntilTheSignalReturns)
{
    page.ApplyConfig(AsioRecord("JackRouter", 2));
    engine.ReportParameter(kASIOHostAddress, 0, 1.0);
    gui.Drain();
    Ticks(5);
    EXPECT_TRUE(logs.empty());
    Ticks(1);
    EXPECT_EQ(logs, std::vector<std::string>{"No signal from KALX detected"});
    EXPECT_EQ(jack, (std::vector<std::pair<bool, int>>{{false, 1}}));
    Ticks(6);
    EXPECT_EQ(logs.size(), 2u);

    // Three level reports on parameter 4 (1.0, 0.4, 1.0); after them the recorded JACK signals end
    // with {true, 0}.
    engine.ReportParameter(kASIOHostAddress, 4, 1.0);
    engine.ReportParameter(kASIOHostAddress, 4, 0.4);
    engine.ReportParameter(kASIOHostAddress, 4, 1.0);
    gui.Drain();
    EXPECT_EQ(jack, (std::vector<std::pair<bool, int>>{{false, 1}, {false, 1}, {true, 0}}));
    // A report every fifth tick keeps the stream healthy.
    for (int i = 0; i < 3; ++i) {
        Ticks(5);
        page.OnParameterChange(kGUIConnection, 4, 1.0);
    }
    EXPECT_EQ(logs.size(), 2u);
    EXPECT_TRUE(asked.empty());
}

// No started-driver report is sent, so the sixth tick asks for "jackd". A server that is not
// running logs and emits {false, 0} whether or not a session is open. A running server logs only
// with a session open and neither the preferences nor the export dialog open. Each case's first
// five ticks ask nothing, which shows that the count restarts after each lookup.
TEST_F(AudioPageTest, StoppedDriverChecksTheJackServerAndTheSession)
{
    page.ApplyConfig(AsioRecord("JackRouter", 2));
    struct Case {
        const char* what;
        EVTXProcessLook jackd;
        bool session, prefsOpen, exportOpen;
        const char* log;
        std::pair<bool, int> signal;
    } const cases[] = {
        {"no server", EVTXProcessLook::NotRunning, false, false, false, "Process was not running", {false, 0}},
        {"server, session, no dialog", EVTXProcessLook::Running, true, false, false,
         "ASIO should be started but was not", {false, 1}},
        {"server, no session", EVTXProcessLook::Running, false, false, false, nullptr, {}},
        {"server, session, preferences open", EVTXProcessLook::Running, true, true, false, nullptr, {}},
        {"server, session, export open", EVTXProcessLook::Running, true, false, true, nullptr, {}},
        // A process list that could not be read tells nothing: no log, no restart.
        {"could not look, no session", EVTXProcessLook::CouldNotLook, false, false, false, nullptr, {}},
        {"could not look, session", EVTXProcessLook::CouldNotLook, true, false, false, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        jack.clear();
        asked.clear();
        // Recordings are cleared and the answer set per case, so each expectation covers this case
        // only.
        jackd = c.jackd;
        page.SetSessionOpened(c.session);
        page.SetPreferencesOpened(c.prefsOpen);
        page.SetExportDialogOpened(c.exportOpen);
        Ticks(5);
        EXPECT_TRUE(asked.empty());
        Ticks(1);
        EXPECT_EQ(asked, std::vector<std::string>{"jackd"});
        if (c.log) {
            EXPECT_EQ(logs, std::vector<std::string>{c.log});
            EXPECT_EQ(jack, (std::vector<std::pair<bool, int>>{c.signal}));
        } else {
            EXPECT_TRUE(logs.empty());
            EXPECT_TRUE(jack.empty());
        }
    }
    // Without JACK nothing is checked.
    page.ApplyConfig(AsioRecord("ASIO4ALL v2", 2));
    asked.clear();
    Ticks(12);
    EXPECT_TRUE(asked.empty());
}

// The server lookup answers later (it runs off the GUI thread): while it is
// out nobody asks again, and an answer overtaken by a started driver or
// another driver choice reports nothing.
TEST_F(AudioPageTest, ServerLookupAnsweredLater)
{
    // With answers deferred, six ticks park one request. Twelve more ticks while it is unanswered
    // ask nothing new, so `asked` stays at 1. Answering NotRunning afterwards still logs and emits
    // {false, 0}.
    page.ApplyConfig(AsioRecord("JackRouter", 2));
    page.SetSessionOpened(true);
    answerLater = true;
    Ticks(6);
    ASSERT_EQ(waiting.size(), 1u);
    Ticks(12);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(jack.empty());
    waiting.front()(EVTXProcessLook::NotRunning);
    // Clearing the parked callback makes the next size check count only fresh requests.
    waiting.clear();
    EXPECT_EQ(logs, std::vector<std::string>{"Process was not running"});
    EXPECT_EQ(jack, (std::vector<std::pair<bool, int>>{{false, 0}}));

    struct Case {
        const char* what;
        std::function<void()> meanwhile;
    } const cases[] = {
        {"driver started", [this] { page.OnParameterChange(kGUIConnection, 0, 1.0); }},
        {"another driver", [this] { page.ApplyConfig(AsioRecord("ASIO4ALL v2", 2)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page.ApplyConfig(AsioRecord("JackRouter", 2));
        // Parameter 0 at 0.0 marks the driver stopped, so the sixth tick starts a lookup.
        page.OnParameterChange(kGUIConnection, 0, 0.0);
        logs.clear();
        jack.clear();
        Ticks(6);
        ASSERT_EQ(waiting.size(), 1u);
        // The late NotRunning answer follows a driver start or a driver change, and the test
        // expects it to produce no log and no signal.
        c.meanwhile();
        waiting.front()(EVTXProcessLook::NotRunning);
        waiting.clear();
        EXPECT_TRUE(logs.empty());
        EXPECT_TRUE(jack.empty());
    }
}

}  // namespace
