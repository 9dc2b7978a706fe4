// The short messages that steer a session's plug-ins, as the engine receives them.

#include <gtest/gtest.h>

#include <cmath>

#include "PlayingRecording/VTXAMGainIndicatorsCfg.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "SessionsTestSupport.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXProgramCfg.h"

using namespace Veltrix;
using namespace Veltrix::SessionsTest;

namespace {

using ControlTest = ManagerTest;

// Address of effect slot e in chain content c, the form every expected message below is compared
// against.
std::string Slot(VTXLong c, VTXLong e) { return MakeEffectModuleAddress(c, e); }

// Takes the parameter messages the fake engine has collected and checks that each came from the
// given sender over the GUI connection. It returns them as address, index and value, in arrival
// order. The engine is cleared afterwards, so each call sees only what was sent since the previous
// one. Callers compare whole vectors, so both order and count matter.
std::vector<Sent> Parameters(GuiTest::CFakeEngine& engine, const std::string& sender = "Session Manager")
{
    std::vector<Sent> out;
    for (const auto& p : engine.Parameters()) {
        EXPECT_EQ(p.sender, sender);
        EXPECT_EQ(p.connection, kGUIConnection);
        out.push_back({p.address, p.index, p.value});
    }
    engine.Clear();
    return out;
}

TEST_F(ControlTest, StopAndRoutingMessages)
{
    const auto host = gui.Controller();
    // Stopping sends 0.0 at index 0 to five slots, in exactly the order listed below.
    StopSessionPlugIns(host, "Session Manager");
    EXPECT_EQ(Parameters(engine), (std::vector<Sent>{{Slot(0, 1), 0, 0.0},
                                                     {Slot(1, 0), 0, 0.0},
                                                     {Slot(3, 0), 0, 0.0},
                                                     {Slot(2, 0), 0, 0.0},
                                                     {Slot(2, 3), 0, 0.0}}));
    // Either flag sets the same four slots. Only the values at (0,2) and (1,1) swap: 2 and -1 when
    // false, -1 and 2 when true. Slot (1,3) stays 4 and (2,2) stays 3, and the sender passed in is
    // the one the engine sees.
    SetExportRouting(host, "Other", false);
    EXPECT_EQ(Parameters(engine, "Other"), (std::vector<Sent>{{Slot(0, 2), 0, 2.0},
                                                              {Slot(1, 1), 0, -1.0},
                                                              {Slot(1, 3), 0, 4.0},
                                                              {Slot(2, 2), 0, 3.0}}));
    SetExportRouting(host, "Session Manager", true);
    EXPECT_EQ(Parameters(engine), (std::vector<Sent>{{Slot(0, 2), 0, -1.0},
                                                     {Slot(1, 1), 0, 2.0},
                                                     {Slot(1, 3), 0, 4.0},
                                                     {Slot(2, 2), 0, 3.0}}));
    // Bypass goes to slot (1,2) at index 100000 and the chain switch to chain config 4 at index 2.
    // Each is sent as 1.0 for true and 0.0 for false, and all four are collected by one read.
    TestManager manager(host);
    manager.SetEffectBypass(host, true);
    manager.SetEffectBypass(host, false);
    manager.SendChainConfigSwitch(host, true);
    manager.SendChainConfigSwitch(host, false);
    EXPECT_EQ(Parameters(engine), (std::vector<Sent>{{Slot(1, 2), 100000, 1.0},
                                                     {Slot(1, 2), 100000, 0.0},
                                                     {MakeChainConfigAddress(4), 2, 1.0},
                                                     {MakeChainConfigAddress(4), 2, 0.0}}));
}

TEST_F(ControlTest, ExportLevelsBecomeSinglePrecisionGains)
{
    // The fader level the cases treat as 0 dB. Its gain comes out one step above 1.0 in single
    // precision, which is why the expected unity is nextafter rather than 1.0.
    const float zeroDb = float(60.0 / 78.0);
    const float unity = std::nextafter(1.0f, 2.0f);  // 1 + 2^-23
    // Ten to the power -3 is the gain expected for level 0.0, the -60 dB of the third case. The
    // check after the loop confirms it equals 1e-3f.
    const float milli = float(std::pow(10.0, double(-3.0f)));
    // Levels come as level and pan pairs for four groups. Gains are the expected left and right
    // values of each group, in the same order.
    struct Case {
        const char* what;
        std::vector<float> levels;
        std::vector<double> gains;  // left and right of the four groups
    } cases[] = {
        {"all at 0 dB in the middle",
         {zeroDb, 0.5f, zeroDb, 0.5f, zeroDb, 0.5f, zeroDb, 0.5f},
         {unity, unity, unity, unity, unity, unity, unity, unity}},
        {"pans at the dead zone's edges and beyond",
         {zeroDb, 0.47f, zeroDb, 0.53f, zeroDb, 0.0f, zeroDb, 1.0f},
         {unity, unity * float(2.0 * double(0.47f)), unity, unity, unity, 0.0, 0.0, unity}},
        {"a quarter and -60 dB",
         {zeroDb, 0.25f, 0.0f, 0.5f, 0.0f, 0.25f, zeroDb, 0.75f},
         {unity, unity * 0.5f, milli, milli, milli, 0.0, unity * 0.5f, unity}},
        {"exponent and gain both in single precision",
         {0.9f, 0.5f, 0.5f, 0.5f, 0.1f, 0.5f, 1.0f, 0.5f},
         {0x1.9e3328p+1, 0x1.9e3328p+1, 0x1.6d0e72p-4, 0x1.6d0e72p-4, 0x1.41be62p-9, 0x1.41be62p-9, 0x1.fc5ebcp+2,
          0x1.fc5ebcp+2}},
        {"values past the eighth are ignored",
         {zeroDb, 0.5f, zeroDb, 0.5f, zeroDb, 0.5f, zeroDb, 0.5f, 0.0f},
         {unity, unity, unity, unity, unity, unity, unity, unity}},
        {"seven values send nothing", {zeroDb, 0.5f, zeroDb, 0.5f, zeroDb, 0.5f, zeroDb}, {}},
    };
    TestManager manager(gui.Controller());
    // Traced from the cases: pan 0.5 leaves both sides at the level's gain. Pan 0.47 scales the
    // right side by 2 x 0.47 = 0.94, while 0.53 changes nothing. Pan 0.25 halves the right side
    // and 0.75 halves the left. Pan 0.0 silences the right side and 1.0 the left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each call sends one parameter per gain to slot (2,2), at indices 1 to 8 in gain order.
        // With seven values nothing is sent, and a ninth value is dropped.
        manager.SendExportLevels(gui.Controller(), "Session Manager", c.levels);
        std::vector<Sent> expected;
        for (std::size_t i = 0; i < c.gains.size(); ++i)
            expected.push_back({Slot(2, 2), (long long)(i + 1), c.gains[i]});
        EXPECT_EQ(Parameters(engine), expected);
    }
    EXPECT_EQ(milli, 1e-3f);
}

TEST_F(ControlTest, MainOutputRoutesFollowTheStateAndTheDriverOutputs)
{
    // The engine's chain 4, as a session program leaves it.
    boost::shared_ptr<CVTXChainCfg> output(new CVTXChainCfg());
    output->chainName = "Main Output";
    output->outputChannelsSetup = {0, 1};
    // Chain 4 is placed in the current program because the manager routes that chain. Erasing it
    // at the end of the test makes the manager send nothing.
    app->Preferences().CurrentProgram().ChainConfigs().chains[4] = output;
    struct Case {
        const char* what;
        bool single;
        std::vector<VTXLong> state;
        int outputs;
        std::vector<VTXLong> routes;
    } cases[] = {
        {"one beyond the outputs", false, {5, 1}, 4, {1, 0}},
        {"one route", false, {3}, 8, {3, 0}},
        {"zero twice", false, {0}, 2, {0, 0}},
        {"none", false, {}, 2, {0, 1}},
        {"a negative one", false, {-1, 1}, 2, {1, 0}},
        {"single set", true, {3, 2}, 8, {0, 1}},
    };
    TestManager manager(gui.Controller());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetState([&](CVTXBancoraStateCfg& s) { s.mainOutputChannels = c.state; });
        // The driver's output list is rebuilt for each case; its size bounds which state entries
        // count as valid channels.
        auto& outputs = app->Preferences().ASIOHost().properties()->outputChannels;
        outputs.clear();
        for (int i = 0; i < c.outputs; ++i)
            outputs[i] = "Out " + std::to_string(i + 1);
        engine.Clear();
        // Traced from the cases: entries outside 0 to outputs-1 are dropped, so {5,1} with four
        // outputs and {-1,1} with two both keep only 1. What remains is padded with 0 to two
        // routes: {3} gives {3,0} and {0} gives {0,0}. An empty state gives {0,1}, and the single
        // flag gives {0,1} whatever the state holds.
        manager.SetMainOutputRouting(c.single);
        const auto sent = engine.Messages();
        // Exactly one message is expected. It is a copy of chain 4 with its routes replaced and
        // its name kept, sent as command 2048 to the address of chain config 4.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].address, MakeChainConfigAddress(4));
        EXPECT_EQ(sent[0].command, 2048);
        EXPECT_EQ(sent[0].sender, "Session Manager");
        EXPECT_EQ(sent[0].connection, kGUIConnection);
        // The chain record travels inside the config message. If it is not a CVTXChainCfg the cast
        // yields null and the assert ends the case.
        auto chain = boost::dynamic_pointer_cast<CVTXChainCfg>(
            static_cast<CVTXConfigMessage&>(*sent[0].message).GetConfig());
        ASSERT_TRUE(chain);
        EXPECT_EQ(chain->outputChannelsSetup, c.routes);
        EXPECT_EQ(chain->chainName, "Main Output");
    }
    // Without the state record: the first two outputs; without chain 4: nothing.
    ClearState();
    engine.Clear();
    manager.SetMainOutputRouting(false);
    ASSERT_EQ(engine.Messages().size(), 1u);
    EXPECT_EQ(boost::dynamic_pointer_cast<CVTXChainCfg>(
                  static_cast<CVTXConfigMessage&>(*engine.Messages()[0].message).GetConfig())
                  ->outputChannelsSetup,
              (std::vector<VTXLong>{0, 1}));
    app->Preferences().CurrentProgram().ChainConfigs().chains.erase(4);
    engine.Clear();
    manager.SetMainOutputRouting(false);
    EXPECT_TRUE(engine.Messages().empty());
}

TEST_F(ControlTest, PlugInMessagesTravelInsideEventsToTheirSlots)
{
    TestManager manager(gui.Controller());
    // A session named N with two channels. Its folders are created first so that the connect
    // message has a path to name.
    manager.Set("N", 2, true);
    ASSERT_EQ(manager.CreateSessionFolders(false), 0);
    engine.Clear();
    // Connect, then disconnect, then the gain indicators for slot (2,1) with sending off and three
    // indicators.
    manager.SetStreamerConnection(gui.Controller(), "Session Manager", true);
    manager.SetStreamerConnection(gui.Controller(), "Session Manager", false);
    manager.SendGainIndicatorsCfg(gui.Controller(), "Session Manager", Slot(2, 1), false, 3);
    const auto sent = engine.Messages();
    ASSERT_EQ(sent.size(), 3u);
    struct Expected {
        std::string slot, address;
    } expected[] = {{Slot(2, 3), "ConnectByMessage"}, {Slot(2, 3), "DisconnectByMessage"}, {Slot(2, 1), "<dict></dict>"}};
    std::vector<CVTXSerializablePtr> records;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // Each plug-in message reaches the engine wrapped in an FxModuleEvent addressed to its
        // slot. The sender and connection are set on the event, while the carried config message
        // has both empty.
        EXPECT_EQ(sent[i].eventType, EventType::FxModuleEvent);
        EXPECT_EQ(sent[i].eventID, EventID::FxConfigMessageSent);
        EXPECT_EQ(sent[i].address, expected[i].slot);
        EXPECT_EQ(sent[i].connection, kGUIConnection);
        EXPECT_EQ(sent[i].sender, "Session Manager");
        auto carried = boost::dynamic_pointer_cast<CVTXConfigMessage>(
            static_cast<CVTXMessageEvent&>(*sent[i].message).GetCarriedMessage());
        ASSERT_TRUE(carried);
        EXPECT_EQ(carried->GetAddress(), expected[i].address);
        EXPECT_EQ(carried->GetCommand(), 2048);
        EXPECT_EQ(carried->GetConnectionID(), "");
        EXPECT_EQ(carried->GetSenderID(), "");
        records.push_back(carried->GetConfig());
    }
    // Connect names one path inside the session's folder; disconnect names none.
    auto connect = boost::dynamic_pointer_cast<CVTXAudioStreamerCommunicationMsg>(records[0]);
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->messages, std::vector<std::string>{Room() + "/N/Beey"});
    EXPECT_TRUE(boost::dynamic_pointer_cast<CVTXAudioStreamerCommunicationMsg>(records[1])->messages.empty());
    auto gains = boost::dynamic_pointer_cast<CVTXAMGainIndicatorsCfg>(records[2]);
    ASSERT_TRUE(gains);
    EXPECT_EQ(gains->num2Indicate, 3);
    EXPECT_EQ(gains->allowSending, false);
    // The update rate stays unset because the call does not pass one.
    EXPECT_TRUE(IsUnset(gains->updateRate));
}

}  // namespace
