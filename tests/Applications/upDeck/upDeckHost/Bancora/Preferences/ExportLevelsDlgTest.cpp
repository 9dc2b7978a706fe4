// The export levels dialog: defaults written into the master record, the
// live form's parameters and chain update, and the group widget's texts.

#include <QComboBox>

#include <cmath>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "GuiFixtures.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraGroupSetupWdg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXChainCfg.h"
#include "VTXColorCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXExportLevelsDlg.h"
#include "VTXMessage.h"
#include "VTXProgramCfg.h"
#include "VTXSlider.h"
#include "ui_groupSetupWdg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Slider position of 0 dB. The level texts below map 0.5 to -21 dB and 1.0 to +18 dB, which fits a
// linear -60..+18 dB scale: 60/78 ≈ 0.769 gives 0 dB.
const float kZeroDb = 60.0f / 78.0f;
// The addresses the live tests use to sort sent parameters (router, mixer) and messages (group
// chain).
const std::string kRouter = MakeEffectModuleAddress(2, 1);
const std::string kMixer = MakeEffectModuleAddress(2, 2);
const std::string kGroupChain = MakeChainConfigAddress(2);

// A colour record with defaults and only the hue changed.
boost::shared_ptr<CVTXColorCfg> Colour(double h)
{
    auto c = boost::make_shared<CVTXColorCfg>();
    c->setDefaults();
    c->hue = h;
    return c;
}

// The record holds short vectors. Loading fills all 8 strips and 4 groups, and missing entries
// show defaults: level kZeroDb, group name " ", automix off. Route 2/3 shows as routing index 2,
// so a route is index/3. Accept writes all 8 strips, including hidden strip 7, and pads the pans
// with 0.5. Because reject did not undo the automix ticked on group 2, accept saves AMs {0, 1, 1,
// 0}.
TEST(ExportLevelsDlg, DefaultsFormWritesEveryStripAndGroup)
{
    CSettingsSandbox settings;
    CVTXBancoraStateCfg master;
    master.setDefaults();
    master.exportLevels = {0.1f, 0.2f, 0.3f};  // the rest missing
    master.exportRoutes = {0.0f, 2.0f / 3.0f, 1.0f};
    master.downmixLevels = {0.4f};
    master.downmixPans = {0.25f, 0.75f};
    master.downmixAMs = {0, 1};
    master.defaultGroupChannelNames = {"Soud"};
    master.defaultGroupChannelColors = {Colour(0.5)};

    CVTXExportLevelsDlg dialog(nullptr, nullptr, Qt::WindowFlags());
    dialog.LoadFromState(&master);
    const auto strips = dialog.GetTrackControls();
    const auto groups = dialog.GetGroupControls();
    ASSERT_EQ(strips.size(), 8u);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(strips.at(1)->findChild<QComboBox*>("routingBox")->currentIndex(), 2);
    EXPECT_FLOAT_EQ(float(strips.at(5)->GetLevelNormalized()), kZeroDb);
    EXPECT_EQ(groups.at(0)->Form()->groupName->text(), "Soud");
    EXPECT_EQ(groups.at(3)->Form()->groupName->text(), " ");
    EXPECT_EQ(groups.at(3)->Form()->paniSlider->valueTooltipText(), "0.0 dB");
    EXPECT_TRUE(groups.at(1)->Form()->automixButton->isChecked());

    // Cancel leaves the record alone, hidden strips or not.
    strips.at(7)->hide();
    groups.at(2)->Form()->automixButton->setChecked(true);
    dialog.reject();
    EXPECT_EQ(master.exportLevels.size(), 3u);

    dialog.accept();
    ASSERT_EQ(master.exportLevels.size(), 8u);
    ASSERT_EQ(master.exportRoutes.size(), 8u);
    EXPECT_FLOAT_EQ(master.exportLevels[2], 0.3f);
    EXPECT_FLOAT_EQ(master.exportLevels[7], kZeroDb);
    EXPECT_FLOAT_EQ(master.exportRoutes[1], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(master.exportRoutes[2], 1.0f);
    EXPECT_FLOAT_EQ(master.exportRoutes[5], 0.0f);
    EXPECT_EQ(master.downmixLevels.size(), 4u);
    EXPECT_FLOAT_EQ(master.downmixLevels[0], 0.4f);
    EXPECT_FLOAT_EQ(master.downmixLevels[1], kZeroDb);
    EXPECT_EQ(master.downmixPans, (std::vector<float>{0.25f, 0.75f, 0.5f, 0.5f}));
    EXPECT_EQ(master.downmixAMs, (std::vector<VTXLong>{0, 1, 1, 0}));
}

// Pans from 0.47 to 0.5 read "Center"; right of that shows pan×100 % Right, and left shows
// (1−pan)×100 % Left, so 0.2 gives 80.0 % Left. Levels follow the -60..+18 dB scale: 0.5×78−60 =
// -21.
TEST(ExportLevelsDlg, GroupTextsForPanAndLevel)
{
    CSettingsSandbox settings;
    CVTXBancoraGroupSetupWdg group(nullptr, 0);
    struct Case {
        double pan;
        const char* text;
    } const pans[] = {{0.47, "Center"},       {0.5, "Center"},        {0.53, "53.0 % Right"},
                      {0.2, "80.0 % Left"}, {0.8, "80.0 % Right"}, {0.0, "100.0 % Left"}};
    for (const auto& c : pans) {
        group.handlePanSlider(c.pan);
        EXPECT_EQ(group.Form()->panSlider->valueTooltipText(), c.text) << c.pan;
    }
    group.handlePanSlider(0.2);
    EXPECT_EQ(group.Form()->panSlider->toolTip(), "Adjust Channel Panorama: 80.0 %");
    struct Level {
        double value;
        const char* text;
    } const levels[] = {{0.5, "-21.0 dB"}, {kZeroDb, "0.0 dB"}, {1.0, "18.0 dB"}};
    for (const auto& c : levels) {
        group.handleLevelSlider(c.value);
        EXPECT_EQ(group.Form()->paniSlider->valueTooltipText(), c.text) << c.value;
    }
    EXPECT_EQ(group.Form()->paniSlider->toolTip(), "Adjust Channel Volume: 18.0 dB");
    // The coloured frame is selected by the widget's real name.
    group.SetValues("A", QColor(255, 0, 0), 0.5, 0.5, false);
    EXPECT_EQ(group.objectName(), "groupSetupWdg");
    EXPECT_TRUE(group.styleSheet().startsWith("QWidget#groupSetupWdg {border-color: #ff0000;"));
}

// The dialogs built in these tests read chain 2, added by AddGroupChain, from the config installed
// into the fake engine.
class LiveExportLevels : public testing::Test {
protected:
    LiveExportLevels()
    {
        app->setDefaults();
        engine.config = app;
    }
    // Group chain 2 holds four names and only two colours. Its eight output levels are read as a
    // (level, pan) pair per group, so group 1 gets 0.3 and 0.4.
    void AddGroupChain()
    {
        auto program = boost::dynamic_pointer_cast<CVTXProgramCfg>(app->Preferences().currentProgram);
        auto& chains = boost::dynamic_pointer_cast<CVTXChainsCfg>(program->chainConfigs)->chains;
        auto groups = boost::make_shared<CVTXChainCfg>();
        groups->channelNames = {"a", "b", "c", "d"};
        groups->channelColors = {Colour(0.1), Colour(0.2)};  // shorter than the groups
        groups->outputLevels = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
        chains[2] = groups;
    }
    // Strips 0..4 shown, as in a session of five channels.
    void Accept(CVTXExportLevelsDlg& dialog)
    {
        for (const auto& [c, strip] : dialog.GetTrackControls())
            if (c >= 5)
                strip->hide();
        for (const auto& [g, group] : dialog.GetGroupControls())
            group->SetValues("Group " + std::to_string(g), QColor(Qt::green), 0.5, 0.2 * g, g == 1);
        dialog.GetTrackControls().at(3)->findChild<QComboBox*>("routingBox")->setCurrentIndex(2);
        engine.Clear();
        dialog.accept();
        gui.Drain();
    }

    CSettingsSandbox settings;
    CBoxResponder boxes;
    CGuiSide gui;
    CFakeEngine engine{gui};
    boost::shared_ptr<CVTXApplicationCfg> app = boost::make_shared<CVTXApplicationCfg>();
};

// Before OK, LevelsChanged is false, and reject neither sends anything nor sets it.
TEST_F(LiveExportLevels, OkSendsVisibleStripsGroupsAndTheChainUpdate)
{
    AddGroupChain();
    CVTXExportLevelsDlg dialog(gui.Controller(), nullptr, Qt::WindowFlags());
    EXPECT_FALSE(dialog.LevelsChanged());
    // Cancel sends nothing and changes nothing.
    engine.Clear();
    dialog.reject();
    gui.Drain();
    EXPECT_TRUE(engine.Parameters().empty());
    EXPECT_TRUE(engine.Messages().empty());
    EXPECT_FALSE(dialog.LevelsChanged());
    Accept(dialog);
    EXPECT_TRUE(dialog.LevelsChanged());

    std::map<long long, double> router, mixerValues;
    std::vector<long long> mixer;
    for (const auto& p : engine.Parameters()) {
        if (p.address == kRouter) {
            router[p.index] = p.value;
        } else if (p.address == kMixer) {
            mixer.push_back(p.index);
            mixerValues[p.index] = p.value;
        }
    }
    // Levels 0..4, routes 16..20, automix 24..27: nothing for the hidden strips.
    std::vector<long long> indices;
    for (const auto& [i, v] : router)
        indices.push_back(i);
    // Group automix goes out as router indices 24..27, with 1.0 only for group 1. Strip 3's
    // routing index 2 arrives as route 2/3 at index 19.
    EXPECT_EQ(indices, (std::vector<long long>{0, 1, 2, 3, 4, 16, 17, 18, 19, 20, 24, 25, 26, 27}));
    EXPECT_DOUBLE_EQ(router[19], 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(router[16], 0.0);
    EXPECT_DOUBLE_EQ(router[25], 1.0);
    EXPECT_DOUBLE_EQ(router[24], 0.0);
    // Mixer indices 1..8 carry a left and right gain per group. Group 0 at pan 0 gets gain and 0;
    // group 1 at pan 0.2 gets gain and 0.4·gain.
    EXPECT_EQ(mixer, (std::vector<long long>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Group g's left and right gains: level 0.5 is -21 dB; pan 0 is all left, pan 0.2 keeps 40 % right.
    const double gain = std::pow(10.0, -21.0 / 20.0);
    EXPECT_NEAR(mixerValues[1], gain, 1e-5);
    EXPECT_EQ(mixerValues[2], 0.0);
    EXPECT_NEAR(mixerValues[3], gain, 1e-5);
    EXPECT_NEAR(mixerValues[4], 0.4 * gain, 1e-5);

    std::vector<sSentMessage> updates;
    for (const auto& m : engine.Messages())
        if (m.address == kGroupChain)
            updates.push_back(m);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].command, CmdUpdate);
    EXPECT_EQ(updates[0].sender, "ExportLevelsDlg");
    EXPECT_EQ(updates[0].connection, kGUIConnection);
    const auto message = boost::dynamic_pointer_cast<CVTXConfigMessage>(updates[0].message);
    ASSERT_TRUE(message);
    const auto chain = boost::dynamic_pointer_cast<CVTXChainCfg>(message->GetConfig());
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->channelNames, (std::vector<std::string>{"Group 0", "Group 1", "Group 2", "Group 3"}));
    // The chain update stores each group's (level, pan) pair: level 0.5 with pans 0, 0.2, 0.4 and
    // 0.6. Only the two existing colours are replaced; green is hue 1/3.
    EXPECT_EQ(chain->outputLevels, (std::vector<float>{0.5f, 0.0f, 0.5f, 0.2f, 0.5f, 0.4f, 0.5f, 0.6f}));
    ASSERT_EQ(chain->channelColors.size(), 2u);
    EXPECT_NEAR(boost::dynamic_pointer_cast<CVTXColorCfg>(chain->channelColors[1])->hue, 1.0 / 3.0, 1e-3);
}

TEST_F(LiveExportLevels, WithoutTheGroupChainOnlyTheStripsAreSent)
{
    CVTXExportLevelsDlg dialog(gui.Controller(), nullptr, Qt::WindowFlags());
    Accept(dialog);
    // Without chain 2, OK sends only the 5 visible levels and 5 routes, all to the router: no
    // automix, no mixer gains and no chain update.
    EXPECT_EQ(engine.Parameters().size(), 10u);
    for (const auto& p : engine.Parameters())
        EXPECT_EQ(p.address, kRouter);
    for (const auto& m : engine.Messages())
        EXPECT_NE(m.address, kGroupChain);
}

TEST_F(LiveExportLevels, GroupsReadTheEngineChain)
{
    AddGroupChain();
    CVTXExportLevelsDlg dialog(gui.Controller(), nullptr, Qt::WindowFlags());
    // Group 1 reads name "b", level outputLevels[2] = 0.3, pan outputLevels[3] = 0.4 and colour
    // hue 0.2 from the chain.
    dialog.UpdateAllStrips();
    const auto groups = dialog.GetGroupControls();
    EXPECT_EQ(groups.at(1)->Form()->groupName->text(), "b");
    EXPECT_FLOAT_EQ(float(groups.at(1)->Level()), 0.3f);
    EXPECT_FLOAT_EQ(float(groups.at(1)->Pan()), 0.4f);
    EXPECT_NEAR(groups.at(1)->Colour().hsvHueF(), 0.2, 1e-2);
    // No colour of its own: the record's default colour.
    EXPECT_NEAR(groups.at(3)->Colour().hsvHueF(), 0.33, 1e-2);
}

}  // namespace
