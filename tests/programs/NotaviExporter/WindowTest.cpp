/*
 * Tests the exporter window: its auto-close setting, how it behaves without a controller, messages
 * from other threads drained by its idle timer, the restart exit code, and the listeners that
 * react to a fake engine's parameter reports at the end of a render. CRecordingExporter logs every
 * phase report and when the transfer step starts. CAddressProbe collects the messages that reach
 * one address. The listener fixture connects the window, then attaches the fake engine and sets
 * two export phases.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <thread>

#include "ExporterListeners.h"
#include "GuiFixtures.h"
#include "NotaviExporter.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraExportDlg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "VTXNetworkCfg.h"
#include "ui_exportDialog.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Sender name expected on the parameters the window itself sends.
const char kWindowSender[] = "Qt Notavi ExporterWindow";

// The window with its phase reports and the transfer start recorded.
class CRecordingExporter : public NotaviExporter {
public:
    struct sPhase {
        int id;
        bool success;
        QStringList errors;
    };
    // Records the report before passing it on, so the base handling still runs and tests see
    // phases in the order they were reported.
    void OnExportPhaseFinished(int phase, bool success, QStringList errors) override
    {
        phases.push_back({phase, success, errors});
        NotaviExporter::OnExportPhaseFinished(phase, success, errors);
    }
    // Replaces the transfer step: it only stores the milliseconds since sinceReport started and
    // returns false. transferAfterMs stays -1 until this runs.
    bool ProcessAfterRenderStuff() override
    {
        transferAfterMs = sinceReport.elapsed();
        return false;
    }
    std::vector<sPhase> phases;
    QElapsedTimer sinceReport;
    qint64 transferAfterMs = -1;
};

// Records every message that reaches an address on the GUI side.
class CAddressProbe : public CVTXModule {
public:
    // Registers on the GUI connection under the given address, so messages the window dispatches
    // to that address arrive in ProcessMessage.
    CAddressProbe(boost::shared_ptr<IVTXController> controller, const std::string& address)
        : CVTXModule(std::move(controller), address, kGUIConnection)
    {
    }
    ~CAddressProbe() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    void ProcessMessage(IVTXMessagePtr message) override { received.push_back(message); }
    std::vector<IVTXMessagePtr> received;
};

TEST(ExporterWindow, KeepsTheAutoCloseSettingAndIsInertWithoutAController)
{
    CSettingsSandbox settings;
    {
        NotaviExporter window;
        EXPECT_EQ(window.windowTitle(), "NotaviExporter");
        auto* autoClose = window.findChild<QCheckBox*>("checkBox_autoclose");
        ASSERT_TRUE(autoClose);
        // The box starts checked in a fresh sandbox. Unchecking it here must be stored when this
        // window is destroyed at the end of the block, then read back by a second window.
        EXPECT_TRUE(autoClose->isChecked());
        autoClose->setChecked(false);

        // Burn-only: no controller, so the connection side does nothing.
        EXPECT_FALSE(window.GetController());
        // Without a controller, none of these calls changes the render state. IsRenderExpected
        // stays false even after the offline processor's index 3 report, which sets it in the
        // loop-end test.
        window.DeliverMessage(IVTXMessagePtr(new CVTXEvent(kEngineConnection, "Engine", kOfflineProcessorAddress,
                                                          EventType::GeneralEvent, EventID::ErrorMEssage)));
        window.DeliverParameterChange(sParameterChange(kOfflineProcessorAddress, kEngineConnection, "Engine", 3, 1.0));
        window.AddConnection(nullptr);
        window.idle();
        EXPECT_FALSE(window.IsRenderExpected());
    }
    // The setting is stored as the text false in an INI file under the sandbox's user settings
    // folder.
    const QString file = QString::fromStdString(settings.UserSettingsFolder() + "/Veltrona/Notavi Exporter.conf");
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("BurnDialogAutoClose").toString(), "false");
    NotaviExporter again;
    EXPECT_FALSE(again.findChild<QCheckBox*>("checkBox_autoclose")->isChecked());
}

TEST(ExporterWindow, DispatchesMessagesFromOtherThreadsInItsIdleDrain)
{
    CSettingsSandbox settings;
    NotaviExporter window;
    ASSERT_EQ(window.Connect("/opt/kalx/NotaviExporter", CVTXSerializablePtr()), 0);
    CAddressProbe probe(window.GetController(), "Probe");
    auto message = [] {
        return IVTXMessagePtr(
            new CVTXEvent(kEngineConnection, "Engine", "Probe", EventType::GeneralEvent, EventID::ErrorMEssage));
    };

    window.DeliverMessage(message());
    EXPECT_EQ(probe.received.size(), 1u);  // the window's own thread: at once

    std::thread other([&] { window.DeliverMessage(message()); });
    other.join();
    // A message delivered from another thread is only queued. Nothing reaches the probe until the
    // idle timer runs its drain on the window's thread.
    EXPECT_EQ(probe.received.size(), 1u);
    window.StartIdleTimer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.received.size() == 2u; }, 2000));
}

TEST(ExporterWindow, RestartEndsTheEventLoopWithTheRestartCode)
{
    CSettingsSandbox settings;
    NotaviExporter window;
    QTimer::singleShot(0, &window, &NotaviExporter::OnRestartExport);
    // The single shot fires once exec has started. OnRestartExport must end the loop with exactly
    // this return code.
    EXPECT_EQ(QCoreApplication::exec(), 12584975);
}

// The window with a fake engine, as the listeners see the end of a render.
class ExporterListeners : public ::testing::Test {
protected:
    ExporterListeners()
    {
        // The fake engine is built on the window after Connect. The dialog gets two phases, ids 0
        // and 1, to report on.
        m_window.Connect("/opt/kalx/NotaviExporter", CVTXSerializablePtr());
        m_engine = std::make_unique<CFakeEngine>(m_window);
        m_window.ExportDialog()->SetExportPhases({{0, "Rendering"}, {1, "Transfering Rendering"}});
    }

    void Report(const std::string& address, int index, double value)
    {
        m_engine->ReportParameter(address, index, value);
        // One idle pass after each report lets the test check its effects at once, without
        // waiting.
        m_window.idle();
    }

    struct sExpected {
        std::string address;
        long long index;
        double value;
    };
    void ExpectSent(const std::vector<sExpected>& expected)
    {
        const auto sent = m_engine->Parameters();
        ASSERT_EQ(sent.size(), expected.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(sent[i].address, expected[i].address);
            EXPECT_EQ(sent[i].index, expected[i].index);
            EXPECT_EQ(sent[i].value, expected[i].value);
        }
    }

    CSettingsSandbox m_settings;
    CRecordingExporter m_window;
    std::unique_ptr<CFakeEngine> m_engine;
    const std::string m_fourTrack = MakeEffectModuleAddress(2, 0);
    const std::string m_stereo = MakeEffectModuleAddress(3, 0);
    const std::string m_player = MakeEffectModuleAddress(1, 0);
};

TEST_F(ExporterListeners, LoopEndStopsAndFinishesTheExportersAndAsksForSilentBlocks)
{
    Report(kOfflineProcessorAddress, 3, 1.0);
    // The order is checked exactly: both exporters get index 0 before either gets index 1, and the
    // request to the offline processor comes last, with the window as sender.
    ExpectSent({{m_fourTrack, 0, 0.0},
                {m_stereo, 0, 0.0},
                {m_fourTrack, 1, 1.0},
                {m_stereo, 1, 1.0},
                {kOfflineProcessorAddress, 6, 2.0}});
    EXPECT_EQ(m_engine->Parameters().back().sender, kWindowSender);
    EXPECT_TRUE(m_window.IsRenderExpected());

    // Cleared again by the offline processor's index 4.
    Report(kOfflineProcessorAddress, 4, 1.0);
    EXPECT_FALSE(m_window.IsRenderExpected());
}

TEST_F(ExporterListeners, RenderEndStopsTheExportersAndResetsThePlayersEndMarker)
{
    // First index 1 at 10.0, then index 0 at 0.0. After these, the progress bar shows 100, and
    // only the two index 0 stops are sent, not the index 1 pair seen at a loop end.
    Report(kOfflineProcessorAddress, 1, 10.0);
    Report(kOfflineProcessorAddress, 0, 0.0);
    EXPECT_EQ(m_window.ExportDialog()->Form()->progressBar->value(), 100);
    ExpectSent({{m_fourTrack, 0, 0.0}, {m_stereo, 0, 0.0}});
    const auto messages = m_engine->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].address, m_player);
    EXPECT_EQ(messages[0].eventType, EventType::FxModuleEvent);
    EXPECT_EQ(messages[0].eventID, EventID::FxConfigMessageSent);
    // The player gets one event wrapping a config message, whose config is an audio marker named 0
    // at time 0. Each layer is cast down and checked in turn.
    const auto event = boost::dynamic_pointer_cast<CVTXMessageEvent>(messages[0].message);
    ASSERT_TRUE(event);
    const auto config = boost::dynamic_pointer_cast<CVTXConfigMessage>(event->GetCarriedMessage());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->GetAddress(), "OFFLINE_RENDER_MSG");
    EXPECT_EQ(config->GetCommand(), CmdUpdate);
    const auto marker = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(config->GetConfig());
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->name, "0");
    EXPECT_EQ(marker->time, 0.0);
}

TEST_F(ExporterListeners, FinishedFilesCountOnlyAfterTheLoopEnd)
{
    // Before any loop end, the stereo exporter's index 2 report yields no phase result.
    Report(m_stereo, 2, 1.0);
    EXPECT_TRUE(m_window.phases.empty());
    // A four-track exporter that does not run does not decide the result.
    Report(kOfflineProcessorAddress, 3, 1.0);
    Report(m_fourTrack, 2, 1.0);
    EXPECT_TRUE(m_window.phases.empty());

    // The timer starts right before the deciding report. transferAfterMs therefore measures the
    // delay from the verdict to the transfer step, which must be at least one second.
    m_window.sinceReport.start();
    Report(m_stereo, 2, 1.0);
    ASSERT_EQ(m_window.phases.size(), 1u);
    EXPECT_EQ(m_window.phases[0].id, 0);
    EXPECT_TRUE(m_window.phases[0].success);
    EXPECT_TRUE(m_window.RenderSucceeded());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.transferAfterMs >= 0; }, 3000));
    EXPECT_GE(m_window.transferAfterMs, 1000);
}

TEST_F(ExporterListeners, WithTheFourTrackExportTheFilesAreCheckedOnlyWhenBothExportersFinished)
{
    // With exporters 2 and 3 both set running, the verdict waits for an index 2 report from each.
    m_window.SetRunningExporters({2, 3});
    Report(kOfflineProcessorAddress, 3, 1.0);
    Report(m_stereo, 2, 1.0);
    // The four-track files may still be closing.
    EXPECT_TRUE(m_window.phases.empty());
    Report(m_fourTrack, 2, 1.0);
    ASSERT_EQ(m_window.phases.size(), 1u);
    EXPECT_EQ(m_window.phases[0].id, 0);
    // A report after the verdict changes nothing.
    Report(m_stereo, 4, 3.0);
    EXPECT_EQ(m_window.phases.size(), 1u);
}

TEST_F(ExporterListeners, FourTrackWritingErrorFailsTheExportToo)
{
    m_window.SetRunningExporters({2, 3});
    // An index 4 report from the four-track exporter yields two phase reports. The second has id 5
    // and carries the reported value as its error text, here 1.
    Report(m_fourTrack, 4, 1.0);
    ASSERT_EQ(m_window.phases.size(), 2u);
    EXPECT_EQ(m_window.phases[1].id, 5);
    EXPECT_EQ(m_window.phases[1].errors, QStringList{"1"});
}

TEST_F(ExporterListeners, RenderOverItsBoundIsStoppedAndFailsWithItsReason)
{
    // With a 1000 ms bound, the watch fires from its own timer. The test spins the event loop up
    // to 5 s until a phase arrives, then runs one idle pass before counting phases.
    m_window.SetRenderBoundMs(1000);
    m_window.StartRenderWatch();
    EXPECT_TRUE(m_window.IsRenderWatchActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window.phases.empty(); }, 5000));
    m_window.idle();
    ASSERT_EQ(m_window.phases.size(), 2u);
    EXPECT_EQ(m_window.phases[0].id, 0);
    EXPECT_EQ(m_window.phases[1].id, 5);
    // The bound is given in whole seconds: 1000 ms reads as 1 s.
    EXPECT_EQ(m_window.phases[1].errors, QStringList{"The render did not end within 1 s."});
    // The render stops and the exporters delete what they wrote.
    auto sent = [&](const std::string& address, int index, double value) {
        for (const auto& p : m_engine->Parameters())
            if (p.address == address && p.index == index && p.value == value)
                return true;
        return false;
    };
    EXPECT_TRUE(sent(kOfflineProcessorAddress, 0, 0.0));
    EXPECT_TRUE(sent(m_fourTrack, 3, 1.0));
    EXPECT_TRUE(sent(m_stereo, 3, 1.0));
    // The exporter's late report changes nothing.
    Report(kOfflineProcessorAddress, 3, 1.0);
    m_engine->Clear();
    Report(m_stereo, 2, 1.0);
    // Still two phases: after the watch's verdict, neither the late loop end nor the stereo finish
    // adds a report.
    EXPECT_EQ(m_window.phases.size(), 2u);
}

TEST_F(ExporterListeners, WritingErrorStopsTheRenderAndFailsTheExport)
{
    // Index 4 with value 3.0 from the stereo exporter: the value becomes the error text 3 on both
    // phase reports, and both fail.
    Report(m_stereo, 4, 3.0);
    // The stop reaches the GUI side's offline processor listener as well,
    // which stops the exporters as at any render end.
    ExpectSent({{kOfflineProcessorAddress, 0, 0.0}, {m_fourTrack, 0, 0.0}, {m_stereo, 0, 0.0}});
    ASSERT_EQ(m_window.phases.size(), 2u);
    EXPECT_EQ(m_window.phases[0].id, 0);
    EXPECT_EQ(m_window.phases[1].id, 5);
    for (const auto& phase : m_window.phases) {
        EXPECT_FALSE(phase.success);
        EXPECT_EQ(phase.errors, QStringList{"3"});
    }
    EXPECT_FALSE(m_window.RenderSucceeded());
}

TEST_F(ExporterListeners, OnlyThePlayingStateKeepsTheRenderGoing)
{
    const struct {
        double state;
        double renderContinue;
    } cases[] = {{1.0, 1.0}, {0.75, 0.0}, {0.5, 0.0}, {0.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        m_engine->Clear();
        Report(m_player, 0, c.state);
        ExpectSent({{kOfflineProcessorAddress, 5, c.renderContinue}});
    }
    m_engine->Clear();
    // Other player indices are ignored: index 1 sends nothing at all.
    Report(m_player, 1, 1.0);
    ExpectSent({});
}

}  // namespace
