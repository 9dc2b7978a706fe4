/*
 * Checks that the tracking tool on the engine side keeps no configuration record of its own.
 * Initialize and ApplyConfig return 0 but store nothing, configuration messages with each of six
 * commands leave the application's tracking section unchanged and get no record back, and a window
 * event opens nothing. It also checks that destroying the tool is quick and unregisters it from
 * the engine controller when its device never started. A tool started by hand can still be
 * destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "ControllerHarness.h"
#include "RecordTestHelpers.h"
#include "VTXApplicationCfg.h"
#include "VTXNetworkCfg.h"
#include "Tracking/VTXTrackingTool.h"

using namespace Veltrix;

namespace {

// The engine with its application configuration, a GUI module at the tracking
// tool's address to see any answer, and the tool.
struct Engine {
    TwoSides sides;
    CVTXApplicationCfg* app = new CVTXApplicationCfg();
    TestModule guiTool{sides.gui, kTrackingToolAddress, false};
    std::unique_ptr<CVTXTrackingTool> tool;

    Engine()
    {
        // The engine takes the raw pointer over, and app stays as a view into it; the tool is
        // built only after that, so it can find the configuration already in place.
        sides.engine.config.reset(app);
        tool = std::make_unique<CVTXTrackingTool>(sides.engine.GetController(), kTrackingToolAddress,
                                                  kEngineConnection);
    }
    CVTXTrackingToolCfg& Section()
    {
        auto& prefs = static_cast<CVTXPreferencesCfg&>(*app->preferences);
        return static_cast<CVTXTrackingToolCfg&>(*prefs.trackingTool);
    }
};

}  // namespace

TEST(TrackingTool, KeepsNoConfigurationAndIgnoresConfigurationCommands)
{
    Engine e;
    boost::shared_ptr<CVTXTrackingToolCfg> given(new CVTXTrackingToolCfg());
    given->setDefaults();
    EXPECT_EQ(e.tool->Initialize(given), 0);
    EXPECT_EQ(e.tool->ApplyConfig(given), 0);
    EXPECT_FALSE(e.tool->GetConfig());

    const std::string before = test::Line(e.Section());
    // Each command goes out twice, once carrying a record object and once as plist text, so both
    // payload forms are covered.
    for (int command : {CmdSet, CmdUpdate, CmdReset, CmdQuery, CmdRequest, CmdDelete}) {
        e.sides.gui.GetController()->SendMessage(boost::make_shared<CVTXConfigMessage>(
            kGUIConnection, "GUI test", kTrackingToolAddress, "", command, CVTXSerializablePtr(given)));
        e.sides.gui.GetController()->SendMessage(boost::make_shared<CVTXConfigMessage>(
            kGUIConnection, "GUI test", kTrackingToolAddress, "", command,
            std::string("<dict><key>Mode</key><integer>3</integer></dict>")));
    }
    e.sides.Drain();
    EXPECT_FALSE(e.tool->GetConfig());
    EXPECT_EQ(test::Line(e.Section()), before);
    // No answer carries a record, since there is none.
    for (const auto& m : e.guiTool.received) {
        const auto* config = dynamic_cast<const CVTXConfigMessage*>(m.get());
        EXPECT_TRUE(!config || !config->GetConfig()) << m->GetCommand();
    }

    e.sides.gui.GetController()->SendMessage(boost::make_shared<CVTXEvent>(
        kGUIConnection, "GUI test", kTrackingToolAddress, EventType::TrackingToolEvent, EventID::OpenEAWindow));
    EXPECT_FALSE(e.tool->IsWindowOpen());
    EXPECT_FALSE(e.tool->IsInitialised());
}

TEST(TrackingTool, GoesAtOnceWithItsDeviceNeverStarted)
{
    Engine e;
    const auto start = std::chrono::steady_clock::now();
    e.tool.reset();
    // With no started device, destruction must not wait: it has to finish within 100 ms, and the
    // tool must then be gone from the engine controller's module list.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(e.sides.engine.GetController()->FindModule(kTrackingToolAddress), nullptr);

    // Started by hand, the device is stopped before the tool's own part goes.
    Engine started;
    ASSERT_EQ(started.tool->Init(nullptr), 1);
    started.tool->EnableInput(1);
    started.tool->SetPositionMode(1, true, 0.1f, 0.1f);
    started.tool.reset();
}
