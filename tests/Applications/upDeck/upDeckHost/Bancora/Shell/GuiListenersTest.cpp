// The GUI listeners against the fake engine: what the engine's reports turn
// into on the widgets and in what the GUI side sends back.

#include <gtest/gtest.h>

#include <QPushButton>

#include <boost/make_shared.hpp>

#include <cmath>

#include "GuiFixtures.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraExportDlg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXDictionary.h"
#include "VTXGUIListeners.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

struct Sides {
    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine{gui};

    void Report(const std::string& address, long long index, double value)
    {
        engine.ReportParameter(address, index, value);
        gui.Drain();
    }
    // "address #index=value" of every parameter change the GUI side sent.
    std::vector<std::string> Sent() const
    {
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
                const auto& carrier = static_cast<const CVTXMessageEvent&>(*m.message);
                const auto& inner = *carrier.GetCarriedMessage();
                out.push_back(m.address + " " + std::to_string(inner.GetCommand()) + " " + inner.GetAddress());
            }
        return out;
    }
};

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
    EXPECT_EQ(s.Sent(), std::vector<std::string>({Param(kOfflineProcessorAddress, 5, 1.0),
                                                  Param(kOfflineProcessorAddress, 5, 0.0),
                                                  Param(kOfflineProcessorAddress, 5, 0.0)}));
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
    first->Initialize(record);
    second->Initialize(record);
    first->SetTrackControls(strips);
    second->SetTrackControls(strips);

    s.Report(MakeEffectModuleAddress(2, 1), 9, 1.0);
    EXPECT_FALSE(strips[1]->findChild<QPushButton*>("soloSvg")->isChecked());
    s.Report(MakeEffectModuleAddress(1, 2), 9, 1.0);
    EXPECT_TRUE(strips[1]->findChild<QPushButton*>("soloSvg")->isChecked());
    EXPECT_FALSE(strips[0]->findChild<QPushButton*>("soloSvg")->isChecked());

    // Without a record the widgets are not served and the report is refused.
    auto bare = boost::make_shared<CVTXGUIFxListener>(s.gui.Controller(), "bare", kGUIConnection);
    EXPECT_EQ(bare->OnParameterChange(kGUIConnection, 8, 1.0), 1);
}

TEST(GuiListeners, GroupChainMutesFollowTheReportsWithinTheList)
{
    Sides s;
    auto chain = boost::make_shared<CVTXChainCfg>();
    chain->setDefaults();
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
    for (const Case& c : {Case{70, 0.0, 3, false}, Case{67, NAN, 0, true}, Case{68, 0.0, 1, false},
                          Case{100, 0.0, 0, true}}) {
        group->OnParameterChange(kGUIConnection, c.index, c.value);
        EXPECT_EQ(bool(chain->channelsMute[c.entry]), c.muted) << c.index;
    }
    chain->channelsMute.assign(3, true);
    EXPECT_EQ(group->OnParameterChange(kGUIConnection, 70, 0.0), 0);
    EXPECT_EQ(chain->channelsMute.size(), 3u);
}

TEST(GuiListeners, StreamerQueriesTheServiceBeforeForwarding)
{
    Sides s;
    auto streamer = boost::make_shared<CVTXGUIStreamerListener>(s.gui.Controller(), MakeEffectModuleAddress(2, 3),
                                                                kGUIConnection);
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
    offline->OnParameterChange(kGUIConnection, 3, 0.999);
    EXPECT_FALSE(ExportRunningFlag());
    EXPECT_TRUE(s.Sent().empty());
    offline->OnParameterChange(kGUIConnection, 3, 1.0);
    EXPECT_TRUE(ExportRunningFlag());
    EXPECT_EQ(s.Sent(), std::vector<std::string>({Param(MakeEffectModuleAddress(2, 0), 1, 1.0),
                                                  Param(MakeEffectModuleAddress(3, 0), 1, 1.0)}));
    s.engine.Clear();

    // An end without a start (the window's own "off" at exit) runs nothing.
    offline->OnParameterChange(kGUIConnection, 0, 0.0);
    EXPECT_TRUE(s.engine.Messages().empty());
    offline->OnParameterChange(kGUIConnection, 0, 1.0);
    offline->OnParameterChange(kGUIConnection, 0, 0.0);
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
    ExportRunningFlag() = false;
}

TEST(GuiListeners, FinishedExportIsReportedOncePerRun)
{
    Sides s;
    auto exporter = boost::make_shared<CVTXGUIExporterFxListener>(s.gui.Controller(), MakeEffectModuleAddress(3, 0),
                                                                  kGUIConnection);
    // A live export: the first 1.0 counts, a repeated one does not.
    exporter->OnParameterChange(kGUIConnection, 2, 1.0);
    ExportRunningFlag() = true;  // an offline render that has started since
    exporter->OnParameterChange(kGUIConnection, 2, 1.0);
    EXPECT_FALSE(ExportRunningFlag());
    exporter->OnParameterChange(kGUIConnection, 2, 1.0);
    EXPECT_FALSE(ExportRunningFlag());

    // An export error stops the offline render.
    exporter->OnParameterChange(kGUIConnection, 4, 1.0);
    EXPECT_EQ(s.Sent(), std::vector<std::string>({Param(kOfflineProcessorAddress, 0, 0.0)}));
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
    ASSERT_EQ(track.getDictionary()->SaveToString(text), 0);
    auto send = [&](int command, const std::string& address, const std::string& data) {
        IVTXMessagePtr config(new CVTXConfigMessage("", "", address, "", command, data));
        player->OnFxConfigMessageSent(config);
    };
    const auto before = manager->GetTrackCfg();
    const std::string trackAddress = "<dict><dict><key>Track</key></dict></dict>";
    send(CmdQuery, trackAddress, text);
    send(CmdSet, "<dict></dict>", text);
    send(CmdSet, trackAddress, "<dict><key>broken");
    EXPECT_EQ(manager->GetTrackCfg(), before);
    send(CmdSet, trackAddress, text);
    EXPECT_NE(manager->GetTrackCfg(), before);
    EXPECT_TRUE(manager->GetTrackCfg());
}
