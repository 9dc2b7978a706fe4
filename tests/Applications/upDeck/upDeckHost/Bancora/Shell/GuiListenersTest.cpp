// The GUI listeners against the fake engine: what the engine's reports turn
// into on the widgets and in what the GUI side sends back.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <boost/make_shared.hpp>

#include <cmath>

#include "GuiFixtures.h"
#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraExportDlg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXDictionary.h"
#include "VTXGUIListeners.h"
#include "VTXBancoraMainWndMini.h"
#include "ShellTestSupport.h"
#include "WaveformWidget.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Bundles a GUI side with a fake engine wired to it; members are built in declaration order, so
// gui must stay above engine, which takes it in its initializer, and the settings sandbox exists
// before either of them.
struct Sides {
    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine{gui};

    // Has the engine report one parameter and then drains the GUI side, so the listeners have
    // handled the report before the caller checks widgets or what was sent back.
    void Report(const std::string& address, long long index, double value)
    {
        engine.ReportParameter(address, index, value);
        gui.Drain();
    }
    // "address #index=value" of every parameter change the GUI side sent.
    std::vector<std::string> Sent() const
    {
        // std::to_string prints a double with six decimals, so 1.0 appears as "1.000000"; Param
        // below formats the same way, so that expected and sent strings compare equal.
        std::vector<std::string> out;
        for (const auto& p : engine.Parameters())
            out.push_back(p.address + " #" + std::to_string(p.index) + "=" + std::to_string(p.value));
        return out;
    }
    // The carried message of every plug-in event: "slot command address".
    std::vector<std::string> Carried() const
    {
        std::vector<std::string> out;
        for (const auto& m : engine.Messages())
            if (m.eventID == EventID::FxConfigMessageSent) {
                // The cast is unchecked: every message with this event ID is taken to be a
                // CVTXMessageEvent that carries another message.
                const auto& carrier = static_cast<const CVTXMessageEvent&>(*m.message);
                const auto& inner = *carrier.GetCarriedMessage();
                // The command goes out as its number, so the streamer test expects "512" and the
                // offline render test "2048".
                out.push_back(m.address + " " + std::to_string(inner.GetCommand()) + " " + inner.GetAddress());
            }
        return out;
    }
};

// Builds exactly the string Sent() produces; an int index prints the same digits as the long long
// one in Sent().
std::string Param(const std::string& address, int index, double value)
{
    return address + " #" + std::to_string(index) + "=" + std::to_string(value);
}

}  // namespace

TEST(GuiListeners, PlayerStateTellsTheOfflineProcessorWhetherItPlays)
{
    Sides s;
    auto player = boost::make_shared<CVTXGUITPListener>(s.gui.Controller(), MakeEffectModuleAddress(1, 0),
                                                        kGUIConnection);
    // Playing (state 2), paused (state 1), stopped: only playing mutes the live exports.
    for (double value : {1.0, 0.5, 0.0})
        s.Report(MakeEffectModuleAddress(1, 0), 0, value);
    // Each of the three reports gives exactly one change to parameter 5 of the offline processor,
    // and only the first value, 1.0, turns it on.
    EXPECT_EQ(s.Sent(), std::vector<std::string>({Param(kOfflineProcessorAddress, 5, 1.0),
                                                  Param(kOfflineProcessorAddress, 5, 0.0),
                                                  Param(kOfflineProcessorAddress, 5, 0.0)}));
}

TEST(GuiListeners, RecorderErrorReachesTheWindowAlsoWithoutARecord)
{
    ShellTest::CWindowFixture f;
    auto recorder = boost::make_shared<CVTXGUITRListener>(f.gui.Controller(), MakeEffectModuleAddress(0, 1),
                                                          kGUIConnection);
    recorder->SetMainWindow(&f.window);
    // No record at the recorder's address: its state and time still pass, the error is still told.
    EXPECT_EQ(recorder->OnParameterChange(kGUIConnection, 0, 1.0), 1);
    EXPECT_TRUE(f.boxes.Shown().empty());
    // Index 3 with 1.0, sent through the engine and drained, gives exactly one critical box with
    // the disc-full text.
    f.engine.ReportParameter(MakeEffectModuleAddress(0, 1), 3, 1.0);
    f.gui.Drain();
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_EQ(f.boxes.Shown()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(f.boxes.Shown()[0].text, "An error occurred during the recording, disc is full!");
}

TEST(GuiListeners, InputMetersFeedTheirStripAndTheMiniWindow)
{
    Sides s;
    TrackControlMap strips;
    strips[0] = boost::make_shared<CVTXBancoraTrackControlWdg>(s.gui.Controller(), 0, 1);
    // Metering is enabled on the strip here; the meter is then compared by its tooltip, the only
    // state of the WaveformWidget the test reads.
    strips[0]->EnableMeteringRec(2);
    auto mini = boost::make_shared<CVTXBancoraMainWndMini>(nullptr, Qt::WindowFlags());
    auto input = boost::make_shared<CVTXGUIInputChainListener>(s.gui.Controller(), MakeChainConfigAddress(0),
                                                               kGUIConnection);
    input->SetTrackControls(strips);
    input->SetMiniWindow(mini);
    auto* stripMeter = strips[0]->findChild<WaveformWidget*>();
    auto* miniMeter = mini->findChild<WaveformWidget*>();
    ASSERT_TRUE(stripMeter && miniMeter);
    // The tooltips before any report are the baseline, so only a change caused by the reports
    // below counts.
    const QString stripBefore = stripMeter->toolTip();
    const QString miniBefore = miniMeter->toolTip();

    // 99 is the master level of the output chain, nothing of the inputs.
    s.Report(MakeChainConfigAddress(0), 99, 0.5);
    EXPECT_EQ(stripMeter->toolTip(), stripBefore);
    EXPECT_EQ(miniMeter->toolTip(), miniBefore);
    // Index 83 with 0.5 changes both meters: the strip's text is only checked for its " dB"
    // ending, while the mini window's must read exactly "-3.0 dB".
    s.Report(MakeChainConfigAddress(0), 83, 0.5);
    EXPECT_NE(stripMeter->toolTip(), stripBefore);
    EXPECT_TRUE(stripMeter->toolTip().endsWith(" dB")) << stripMeter->toolTip().toStdString();
    EXPECT_EQ(miniMeter->toolTip(), "-3.0 dB");
}

TEST(GuiListeners, AutomaticMixerReportsReachTheStripsOfTheFirstInstanceOnly)
{
    Sides s;
    TrackControlMap strips;
    for (int channel : {0, 1})
        strips[channel] = boost::make_shared<CVTXBancoraTrackControlWdg>(s.gui.Controller(), channel, 1);
    for (auto& entry : strips)
        entry.second->SessionOpen(true);
    auto record = boost::make_shared<CVTXEffectModuleCfg>();
    record->setDefaults();
    auto first = boost::make_shared<CVTXGUIFxListener>(s.gui.Controller(), MakeEffectModuleAddress(1, 2),
                                                       kGUIConnection);
    auto second = boost::make_shared<CVTXGUIFxListener>(s.gui.Controller(), MakeEffectModuleAddress(2, 1),
                                                        kGUIConnection);
    // Both listeners are initialized from one shared record and serve the same strips, so only
    // their slot addresses tell them apart.
    first->Initialize(record);
    second->Initialize(record);
    first->SetTrackControls(strips);
    second->SetTrackControls(strips);

    // Index 9 from the instance at (2, 1) leaves channel 1's solo button unchecked; the same
    // report from (1, 2) checks it, and channel 0's stays unchecked.
    s.Report(MakeEffectModuleAddress(2, 1), 9, 1.0);
    EXPECT_FALSE(strips[1]->findChild<QPushButton*>("soloSvg")->isChecked());
    s.Report(MakeEffectModuleAddress(1, 2), 9, 1.0);
    EXPECT_TRUE(strips[1]->findChild<QPushButton*>("soloSvg")->isChecked());
    EXPECT_FALSE(strips[0]->findChild<QPushButton*>("soloSvg")->isChecked());

    // Without a record the widgets are not served and the report is refused.
    auto bare = boost::make_shared<CVTXGUIFxListener>(s.gui.Controller(), "bare", kGUIConnection);
    // Called without Initialize, the listener returns 1 for index 8.
    EXPECT_EQ(bare->OnParameterChange(kGUIConnection, 8, 1.0), 1);
}

TEST(GuiListeners, GroupChainMutesFollowTheReportsWithinTheList)
{
    Sides s;
    auto chain = boost::make_shared<CVTXChainCfg>();
    chain->setDefaults();
    // Four entries, all muted, so any entry the listener clears shows up as false.
    chain->channelsMute.assign(4, true);
    auto group = boost::make_shared<CVTXGUIGroupChainListener>(s.gui.Controller(), MakeChainConfigAddress(1),
                                                               kGUIConnection);
    group->Initialize(chain);

    struct Case {
        int index;
        double value;
        std::size_t entry;
        bool muted;
    };
    // Each case gives the index and value reported, the list entry checked afterwards and its
    // expected mute: 70 and 68 with 0.0 clear entries 3 and 1; 67 with NaN and 100 with 0.0 leave
    // entry 0 muted.
    for (const Case& c : {Case{70, 0.0, 3, false}, Case{67, NAN, 0, true}, Case{68, 0.0, 1, false},
                          Case{100, 0.0, 0, true}}) {
        group->OnParameterChange(kGUIConnection, c.index, c.value);
        EXPECT_EQ(bool(chain->channelsMute[c.entry]), c.muted) << c.index;
    }
    // Shrinking the list to three puts index 70 past its end; the listener must return 0 and must
    // not grow the list.
    chain->channelsMute.assign(3, true);
    EXPECT_EQ(group->OnParameterChange(kGUIConnection, 70, 0.0), 0);
    EXPECT_EQ(chain->channelsMute.size(), 3u);
}

TEST(GuiListeners, StreamerQueriesTheServiceBeforeForwarding)
{
    Sides s;
    auto streamer = boost::make_shared<CVTXGUIStreamerListener>(s.gui.Controller(), MakeEffectModuleAddress(2, 3),
                                                                kGUIConnection);
    // Three reports at indices 1, 4 and 2 must give exactly two carried messages, both with
    // command 512 and in this order; the check reads only the plug-in events, not parameter
    // changes.
    s.Report(MakeEffectModuleAddress(2, 3), 1, 1.0);
    s.Report(MakeEffectModuleAddress(2, 3), 4, 1.0);
    s.Report(MakeEffectModuleAddress(2, 3), 2, 1.0);
    const std::string slot = MakeEffectModuleAddress(2, 3);
    EXPECT_EQ(s.Carried(), std::vector<std::string>({slot + " 512 StrmBeeyProjStatusUpd", slot + " 512 WhatIsNew"}));
}

TEST(GuiListeners, EndOfOfflineRenderRestoresTheLiveSide)
{
    Sides s;
    auto dialog = boost::make_shared<CVTXBancoraExportDlg>(s.gui.Controller());
    auto offline = boost::make_shared<CVTXGUIOfflineProcessorListener>(s.gui.Controller(), kOfflineProcessorAddress,
                                                                       kGUIConnection);
    // Without the export dialog nothing happens at all.
    EXPECT_EQ(offline->OnParameterChange(kGUIConnection, 0, 0.0), 1);
    EXPECT_TRUE(s.engine.Messages().empty());

    offline->SetExportDialog(dialog);
    // Progress of 0.999 on index 3 is not yet the end: the export flag stays clear and nothing is
    // sent; at 1.0 the flag is set and parameter 1 of the modules at (2, 0) and (3, 0) is set to
    // 1.0.
    offline->OnParameterChange(kGUIConnection, 3, 0.999);
    EXPECT_FALSE(ExportRunningFlag());
    EXPECT_TRUE(s.Sent().empty());
    offline->OnParameterChange(kGUIConnection, 3, 1.0);
    EXPECT_TRUE(ExportRunningFlag());
    EXPECT_EQ(s.Sent(), std::vector<std::string>({Param(MakeEffectModuleAddress(2, 0), 1, 1.0),
                                                  Param(MakeEffectModuleAddress(3, 0), 1, 1.0)}));
    // Clearing the engine's record makes the checks below count only what the end of the render
    // sends.
    s.engine.Clear();

    // An end without a start (the window's own "off" at exit) runs nothing.
    offline->OnParameterChange(kGUIConnection, 0, 0.0);
    EXPECT_TRUE(s.engine.Messages().empty());
    auto* percents = dialog->findChild<QLabel*>("labelPercents");
    ASSERT_NE(percents, nullptr);
    // A 1.0 then a 0.0 on index 0 is a full run: the label reads "Done!", parameter 0 of both
    // modules goes to 0.0, and exactly two messages follow, a config message to (1, 0) carrying a
    // marker named "0" at time 0 and a driver start to the ASIO host.
    offline->OnParameterChange(kGUIConnection, 0, 1.0);
    EXPECT_NE(percents->text(), "Done!");
    offline->OnParameterChange(kGUIConnection, 0, 0.0);
    EXPECT_EQ(percents->text(), "Done!");
    EXPECT_EQ(s.Sent(), std::vector<std::string>({Param(MakeEffectModuleAddress(2, 0), 0, 0.0),
                                                  Param(MakeEffectModuleAddress(3, 0), 0, 0.0)}));
    const auto messages = s.engine.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(s.Carried(), std::vector<std::string>({MakeEffectModuleAddress(1, 0) + " 2048 OFFLINE_RENDER_MSG"}));
    const auto& carried = static_cast<const CVTXMessageEvent&>(*messages[0].message).GetCarriedMessage();
    const auto marker = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(
        boost::dynamic_pointer_cast<CVTXConfigMessage>(carried)->GetConfig());
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->name, "0");
    EXPECT_EQ(marker->time, 0.0);
    EXPECT_EQ(messages[1].eventType, EventType::AudioInterfaceEvent);
    EXPECT_EQ(messages[1].eventID, EventID::DriverStart);
    EXPECT_EQ(messages[1].address, kASIOHostAddress);
    // The export flag is global, so it is cleared here or it would leak into later tests.
    ExportRunningFlag() = false;
}

TEST(GuiListeners, FinishedExportIsReportedOncePerRun)
{
    ShellTest::CWindowFixture f;
    auto exporter = boost::make_shared<CVTXGUIExporterFxListener>(f.gui.Controller(), MakeEffectModuleAddress(3, 0),
                                                                  kGUIConnection);
    exporter->SetMainWindow(&f.window);
    // How often the window wrote the finished export down since the last look.
    const auto reported = [&f] {
        const int count = f.LogNames().count("Export Successfully Finished");
        QDir folder(QString::fromStdString(f.logs.path()));
        for (const QString& file : folder.entryList(QDir::Files))
            folder.remove(file);
        return count;
    };
    // A live export: the first 1.0 counts, a repeated one does not.
    exporter->OnParameterChange(kGUIConnection, 2, 1.0);
    EXPECT_EQ(reported(), 1);
    exporter->OnParameterChange(kGUIConnection, 2, 1.0);
    EXPECT_EQ(reported(), 0);
    // An offline render that has started since counts once more.
    ExportRunningFlag() = true;
    exporter->OnParameterChange(kGUIConnection, 2, 1.0);
    EXPECT_FALSE(ExportRunningFlag());
    EXPECT_EQ(reported(), 1);
    exporter->OnParameterChange(kGUIConnection, 2, 1.0);
    EXPECT_EQ(reported(), 0);

    // An export error stops the offline render and is told.
    f.engine.Clear();
    // Index 4 with 1.0 sends exactly one parameter change, index 0 = 0.0 to the offline processor,
    // and shows one critical box.
    exporter->OnParameterChange(kGUIConnection, 4, 1.0);
    ASSERT_EQ(f.engine.Parameters().size(), 1u);
    EXPECT_EQ(f.engine.Parameters()[0].address, kOfflineProcessorAddress);
    EXPECT_EQ(f.engine.Parameters()[0].index, 0);
    EXPECT_EQ(f.engine.Parameters()[0].value, 0.0);
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_EQ(f.boxes.Shown()[0].icon, QMessageBox::Critical);
}

TEST(GuiListeners, PlayerTrackReachesTheSessionManager)
{
    Sides s;
    auto manager = boost::make_shared<CVTXBancoraSessionManager>(s.gui.Controller());
    auto player = boost::make_shared<CVTXGUITPListener>(s.gui.Controller(), MakeEffectModuleAddress(1, 0),
                                                        kGUIConnection);
    player->SetSessionManager(manager);

    CVTXAudioTrackCfg track;
    track.setDefaults();
    std::string text;
    // SaveToString returning 0 is the success the test requires before using the text.
    ASSERT_EQ(track.getDictionary()->SaveToString(text), 0);
    auto send = [&](int command, const std::string& address, const std::string& data) {
        IVTXMessagePtr config(new CVTXConfigMessage("", "", address, "", command, data));
        player->OnFxConfigMessageSent(config);
    };
    const auto before = manager->GetTrackCfg();
    const std::string trackAddress = "<dict><dict><key>Track</key></dict></dict>";
    // Three messages the manager must not take: a query instead of a set, a set at an address
    // other than the track, and a set whose data cannot be parsed; the track record stays the one
    // held before.
    send(CmdQuery, trackAddress, text);
    send(CmdSet, "<dict></dict>", text);
    send(CmdSet, trackAddress, "<dict><key>broken");
    EXPECT_EQ(manager->GetTrackCfg(), before);
    // Only a set at the track address with valid data replaces the record, and the new one is not
    // null.
    send(CmdSet, trackAddress, text);
    EXPECT_NE(manager->GetTrackCfg(), before);
    EXPECT_TRUE(manager->GetTrackCfg());
}

// The player's track as the engine reports it reaches the marker table and the
// session manager, and the multi-mono exporter gets its record again.
TEST(GuiListeners, PlayerTrackFillsTheMarkerTableAndRefreshesTheExporter)
{
    ShellTest::CWindowFixture f;
    f.Setup();
    CVTXAudioTrackCfg track;
    track.setDefaults();
    // Two markers keyed 0 and 1 at 1000 ms and 65000 ms, so the table must show two rows in key
    // order.
    for (const auto& [key, name, ms] : {std::tuple{0, "Opening", 1000.0}, std::tuple{1, "Witness", 65000.0}}) {
        auto marker = boost::make_shared<CVTXAudioMarkerCfg>();
        marker->setDefaults();
        marker->name = name;
        marker->time = ms;
        track.Markers().markers[key] = marker;
    }
    std::string text;
    ASSERT_EQ(track.getDictionary()->SaveToString(text), 0);
    f.engine.Clear();
    IVTXMessagePtr report(new CVTXConfigMessage("", "", "<dict><dict><key>Track</key></dict></dict>", "", CmdSet, text));
    // The track arrives as if from the engine: an FxConfigMessageSent event from the player's slot
    // at (1, 0), carrying a set of the whole track.
    f.engine.Send(IVTXMessagePtr(new CVTXMessageEvent(kEngineConnection, "Engine", MakeEffectModuleAddress(1, 0),
                                                      EventType::FxModuleEvent, EventID::FxConfigMessageSent, report)));
    f.gui.Drain();

    auto* table = f.window.findChild<QTableWidget*>("MarkersTable");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 2)->text(), "Opening");
    // 65000 ms is shown as "00:01:05" in column 1, and the names are in column 2.
    EXPECT_EQ(table->item(1, 1)->text(), "00:01:05");
    const auto held = f.window.GetSessionManager()->GetTrackCfg();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->Markers().markers.size(), 2u);

    int refreshed = 0;
    // Only config messages to the exporter at (2, 0) are counted, and exactly one must be an
    // update of the whole record with one channel in live mode.
    for (const auto& m : f.engine.Messages()) {
        if (m.eventID != EventID::FxConfigMessageSent || m.address != MakeEffectModuleAddress(2, 0))
            continue;
        const auto carried = boost::dynamic_pointer_cast<CVTXConfigMessage>(
            static_cast<const CVTXMessageEvent&>(*m.message).GetCarriedMessage());
        ASSERT_TRUE(carried);
        EXPECT_EQ(carried->GetCommand(), CmdUpdate);
        EXPECT_EQ(carried->GetAddress(), kWholeConfigAddress);
        const auto exporter = boost::dynamic_pointer_cast<CVTXAudioExporterCfg>(carried->GetConfig());
        ASSERT_TRUE(exporter);
        EXPECT_EQ(exporter->channelsNumber, 1);
        EXPECT_TRUE(bool(exporter->liveMode));
        ++refreshed;
    }
    EXPECT_EQ(refreshed, 1);
}
