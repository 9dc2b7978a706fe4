/*
 * Tests for the MIDI interface, covering device discovery and opening, start and stop, error
 * reports, routing of control changes to modules, learn mode, parameter handling and work from
 * other threads. Each test drives a MIDISides fixture: the devices are added to its device layer
 * first, then Start initializes the interface and StartInputs starts the opened inputs. The layer
 * keeps a journal of opens, starts, stops, resets and closes that the tests compare in order.
 * Messages sent between the engine and GUI sides are queued, so a test drains the queues before it
 * checks what a Recorder received. Routed adds a control-routes container built from a list of
 * routes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "MIDITestSides.h"
#include "VTXApplicationCfg.h"
#include "VTXProgramCfg.h"

using namespace Veltrix;
using namespace Veltrix::miditest;
using Journal = std::vector<std::string>;

namespace {

// Address of the effect module made from 1 and 0. It is the default route target and the module
// whose received parameters the Recorder collects.
const std::string kEffect = MakeEffectModuleAddress(1, 0);

// The interface with the routes container of a program holding `routes`.
struct Routed : MIDISides {
    // Routes record passed to the container. The constructor fills its map before the container is
    // created.
    boost::shared_ptr<CVTXMIDIControlRoutesCfg> routes{new CVTXMIDIControlRoutesCfg()};
    std::unique_ptr<CVTXMIDIControlRoutes> container;
    // Collects the parameter changes that reach kEffect on the engine side.
    Recorder target{sides.engine, kEffect};
    // Collects what reaches the GUI side at the routes address.
    Recorder guiRoutes{sides.gui, kMIDIControlRoutesAddress};

    // By default there is one route to kEffect. The two inputs give device indices 0 and 1, so
    // tests can send on device 1. The container is created before Start and the inputs are
    // started. The setup messages are then drained and taken, so each test sees only the traffic
    // it causes.
    explicit Routed(std::vector<boost::shared_ptr<CVTXMIDIControlRouteCfg>> list = {MakeRoute(kEffect)})
    {
        layer->AddInput("Keys");
        layer->AddInput("Pads");
        for (std::size_t i = 0; i < list.size(); ++i)
            routes->routes[static_cast<VTXLong>(i)] = list[i];
        container = std::make_unique<CVTXMIDIControlRoutes>(sides.engine.GetController(), kMIDIControlRoutesAddress,
                                                            kEngineConnection);
        EXPECT_EQ(container->Initialize(routes), 0);
        EXPECT_EQ(Start(), 0);
        EXPECT_EQ(midi->StartInputs(), 0);
        Drain();
        guiInterface.TakeMessages();
    }
    // The interface is destroyed before the container, in reverse order of creation.
    ~Routed()
    {
        midi.reset();
        container.reset();
    }
    // Values that reached the target module (the engine's queue drained).
    std::vector<std::pair<int, double>> Routed_()
    {
        // Values queued for the engine arrive only when the queue is drained, so it is drained
        // before the parameters are taken.
        Drain();
        return target.TakeParameters();
    }
};

}  // namespace

TEST(MIDIInterface, DeviceListsFollowTheDevicesAndAreSent)
{
    MIDISides m;
    m.layer->AddInput("Keys");
    m.layer->AddInput("Pads");
    m.layer->AddOutput("Synth");
    ASSERT_EQ(m.Start(), 0);
    // Start opens every device in the layer's order, inputs before outputs, but does not start any
    // of them.
    EXPECT_EQ(m.layer->TakeJournal(), (Journal{"open in 0", "open in 1", "open out 0"}));
    ASSERT_EQ(m.Inputs().devices.size(), 2u);
    EXPECT_EQ(m.DeviceIn(m.Inputs(), 0).deviceName, "Keys");
    EXPECT_EQ(m.DeviceIn(m.Inputs(), 1).deviceName, "Pads");
    // enabled is a tribool, so it is compared with true explicitly.
    EXPECT_TRUE(m.DeviceIn(m.Inputs(), 1).enabled == true);
    EXPECT_EQ(m.DeviceIn(m.Outputs(), 0).deviceName, "Synth");
    // The GUI side gets the record with its device lists.
    const auto messages = m.guiInterface.TakeMessages();
    // Start sends one Set of the whole configuration record, with the lists already filled.
    ASSERT_EQ(messages.size(), 1u);
    const auto* sent = dynamic_cast<const CVTXConfigMessage*>(messages[0].get());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->GetCommand(), CmdSet);
    EXPECT_EQ(sent->GetConfig(), m.config);
    EXPECT_FALSE(m.midi->IsRunning());
    EXPECT_TRUE(m.config->synchronizationOn == false);

    EXPECT_EQ(m.midi->StartInputs(), 0);
    EXPECT_TRUE(m.config->running == true);
    EXPECT_EQ(m.layer->TakeJournal(), (Journal{"start in 0", "start in 1"}));
    EXPECT_EQ(m.midi->StopInputs(), 0);
    // StopInputs stops and then resets each input in turn, and finally resets the outputs.
    EXPECT_EQ(m.layer->TakeJournal(), (Journal{"stop in 0", "reset in 0", "stop in 1", "reset in 1", "reset out 0"}));
    EXPECT_TRUE(m.config->running == false);

    // Destroying the interface closes every opened device.
    m.midi.reset();
    EXPECT_EQ(m.layer->OpenInputCount(), 0);
    EXPECT_EQ(m.layer->TakeJournal(), (Journal{"close in 0", "close in 1", "close out 0"}));
}

TEST(MIDIInterface, StoredEntriesAreFoundByName)
{
    MIDISides m;
    // Stored entries keyed 4, 7 and 9. After Start the list is keyed by device index instead.
    m.StoreDevice(m.Inputs(), 4, "Keys", true);
    m.StoreDevice(m.Inputs(), 7, "Keys", false);
    m.StoreDevice(m.Inputs(), 9, "Pads", false);
    // Pointer to the first enabled Keys entry, used later to check identity after the rebuild.
    auto first = m.Inputs().devices.at(4);
    m.layer->AddInput("Pads");
    m.layer->AddInput("Keys");
    m.layer->AddInput("Keys");
    ASSERT_EQ(m.Start(), 0);
    // A disabled entry keeps its place and its device stays closed; two devices
    // of one name share the first entry of that name.
    EXPECT_EQ(m.layer->TakeJournal(), (Journal{"open in 1", "open in 2"}));
    // Device 0 (Pads) takes the disabled entry 9 and is never opened. Devices 1 and 2 (Keys) both
    // take entry 4, the first entry named Keys, not the disabled entry 7.
    ASSERT_EQ(m.Inputs().devices.size(), 3u);
    EXPECT_TRUE(m.DeviceIn(m.Inputs(), 0).enabled == false);
    EXPECT_EQ(m.Inputs().devices.at(1), first);
    EXPECT_EQ(m.Inputs().devices.at(2), first);
}

TEST(MIDIInterface, BusyDeviceCountsAsOpenedButNeverStarts)
{
    MIDISides m;
    // A device that opens as busy raises no error, but StartInputs then returns 1 and starts
    // nothing.
    m.layer->AddInput("Shared", kMIDIBusy);
    ASSERT_EQ(m.Start(), 0);
    EXPECT_EQ(m.DeviceIn(m.Inputs(), 0).deviceName, "Shared");
    EXPECT_TRUE(m.guiEvents.TakeErrors().empty());
    m.layer->TakeJournal();
    EXPECT_EQ(m.midi->StartInputs(), 1);
    EXPECT_TRUE(m.layer->TakeJournal().empty());
    EXPECT_FALSE(m.midi->IsRunning());
}

TEST(MIDIInterface, DeviceThatFailsToOpenIsReportedOnce)
{
    MIDISides m;
    m.StoreDevice(m.Inputs(), 1, "Pads", true);
    m.layer->AddInput("Keys");
    m.layer->AddInput("Pads", kMIDIFailed);
    m.layer->AddInput("New", kMIDIFailed);
    m.layer->AddOutput("Synth", kMIDIFailed);
    // Pads fails with its stored entry, which supplies its name. New and Synth have no entry, so
    // their messages carry an empty name and a double space. Failed devices drop out of the lists,
    // leaving only Keys.
    ASSERT_EQ(m.Start(), 0);
    // The name held by the entry: empty for a device that had none.
    EXPECT_EQ(m.guiEvents.TakeErrors(),
              (std::vector<std::string>{"Can't initialize the Pads  input MIDI device!",
                                        "Can't initialize the   input MIDI device!",
                                        "Can't initialize the   output MIDI device!"}));
    EXPECT_EQ(m.Inputs().devices.size(), 1u);
    EXPECT_TRUE(m.Outputs().devices.empty());
    ASSERT_EQ(m.midi->StartInputs(), 0);

    // The check does not reopen (and so stop) everything while the failure lasts.
    m.layer->TakeJournal();
    // Repeated scans while the failure persists neither touch the layer nor stop the running
    // inputs.
    for (int i = 0; i < 3; ++i)
        m.midi->ScanMidiDevices();
    EXPECT_TRUE(m.layer->TakeJournal().empty());
    EXPECT_TRUE(m.midi->IsRunning());

    // Reopened for another reason: the failure is not reported again.
    m.midi->ApplyConfig(m.config);
    EXPECT_TRUE(m.guiEvents.TakeErrors().empty());

    // Once it has opened, a new failure is news.
    m.layer->SetInputOpenResult(1, kMIDIOk);
    m.midi->ApplyConfig(m.config);
    m.layer->SetInputOpenResult(1, kMIDIFailed);
    m.midi->ApplyConfig(m.config);
    EXPECT_EQ(m.guiEvents.TakeErrors(), (std::vector<std::string>{"Can't initialize the Pads  input MIDI device!"}));
}

TEST(MIDIInterface, PluggedDeviceIsOpenedWithinOneCheckButNotStarted)
{
    MIDISides m;
    m.layer->AddInput("Keys");
    ASSERT_EQ(m.Start(), 0);
    ASSERT_EQ(m.midi->StartInputs(), 0);
    m.midi->ScanMidiDevices();
    m.layer->TakeJournal();

    m.layer->AddInput("Pads");
    m.midi->ScanMidiDevices();
    // A newly plugged device makes one scan stop, reset, close and reopen all inputs. The inputs
    // are left opened but stopped.
    EXPECT_EQ(m.layer->TakeJournal(), (Journal{"stop in 0", "reset in 0", "close in 0", "open in 0", "open in 1"}));
    EXPECT_EQ(m.Inputs().devices.size(), 2u);
    EXPECT_FALSE(m.midi->IsRunning());
    EXPECT_EQ(m.layer->StartedInputCount(), 0);

    // MIDIStart and MIDIStop events from the GUI start and stop both inputs.
    m.sides.gui.GetController()->SendMessage(boost::make_shared<CVTXEvent>(
        kGUIConnection, "GUI test", kMIDIInterfaceAddress, EventType::MIDIInterfaceEvent, EventID::MIDIStart));
    EXPECT_EQ(m.layer->StartedInputCount(), 2);
    m.sides.gui.GetController()->SendMessage(boost::make_shared<CVTXEvent>(
        kGUIConnection, "GUI test", kMIDIInterfaceAddress, EventType::MIDIInterfaceEvent, EventID::MIDIStop));
    EXPECT_EQ(m.layer->StartedInputCount(), 0);
}

TEST(MIDIInterface, DisabledInputsAreNeverReopened)
{
    MIDISides m;
    // With inputs disabled, neither Start nor the scans open anything. This holds when a device is
    // added and when one is removed. The stored list keeps its Old entry instead of being replaced
    // by the found devices.
    m.config->midiInputsEnabled = false;
    m.StoreDevice(m.Inputs(), 0, "Old", true);
    m.layer->AddInput("Keys");
    ASSERT_EQ(m.Start(), 0);
    m.layer->AddInput("Pads");
    m.midi->ScanMidiDevices();
    m.layer->RemoveInput(0);
    m.midi->ScanMidiDevices();
    EXPECT_EQ(m.layer->OpenInputCount(), 0);
    ASSERT_EQ(m.Inputs().devices.size(), 1u);
    EXPECT_EQ(m.DeviceIn(m.Inputs(), 0).deviceName, "Old");
}

TEST(MIDIInterface, DeviceWhoseNameCannotBeReadIsSkipped)
{
    MIDISides m;
    m.layer->AddInput("Keys");
    m.layer->AddInput("Broken");
    m.layer->AddInput("Pads");
    // The name of device 1 cannot be read, so the device is skipped. The other keys stay equal to
    // their device indices, and later scans do not treat the gap as a change.
    m.layer->SetInputNameFails(1, true);
    ASSERT_EQ(m.Start(), 0);
    EXPECT_EQ(m.layer->TakeJournal(), (Journal{"open in 0", "open in 2"}));
    EXPECT_EQ(m.Inputs().devices.count(1), 0u);
    EXPECT_EQ(m.DeviceIn(m.Inputs(), 2).deviceName, "Pads");
    m.midi->ScanMidiDevices();
    EXPECT_TRUE(m.layer->TakeJournal().empty());
}

TEST(MIDIInterface, SystemErrorsAreReported)
{
    MIDISides m;
    m.layer->AddInput("Keys");
    m.layer->AddInput("Pads");
    ASSERT_EQ(m.Start(), 0);
    // Every start now fails with system code 87, which appears in one error per input. StartInputs
    // returns 1.
    m.layer->SetStartResult(kMIDIFailed, 87);
    EXPECT_EQ(m.midi->StartInputs(), 1);
    EXPECT_EQ(m.guiEvents.TakeErrors(),
              (std::vector<std::string>{"Error 87 while starting input MIDI port: 0, device name: Keys!",
                                        "Error 87 while starting input MIDI port: 1, device name: Pads!"}));
    // The layer raises a system error in the input callback of device 1, and the error is reported
    // with that device's name.
    EXPECT_TRUE(m.layer->SendError(1));
    EXPECT_EQ(m.guiEvents.TakeErrors(), (std::vector<std::string>{"MIDI System Error in Pads input procedure!"}));
}

TEST(MIDIInterface, ControlChangeMovesTheRoutedParameterWithTheRouteScaling)
{
    struct Case {
        VTXLong min, max;
        int value;
        double expected;
    };
    // Expected value is (value * (max - min) / 127 + min) / 127. For example, with min 20, max 100
    // and value 64: 64 * 80 / 127 = 40.31, plus 20 is 60.31, and 60.31 / 127 = 0.4749. A reversed
    // range runs downward, and a max above 127 gives values past 1.0.
    const Case cases[] = {
        {0, 127, 0, 0.0},          {0, 127, 64, 64.0 / 127},         {0, 127, 127, 1.0},
        {20, 100, 0, 20.0 / 127},  {20, 100, 127, 100.0 / 127},      {20, 100, 64, (64 * 80.0 / 127 + 20) / 127},
        {100, 20, 0, 100.0 / 127}, {100, 20, 127, 20.0 / 127},       {0, 254, 127, 2.0},  // not clipped
    };
    for (const Case& c : cases) {
        auto route = MakeRoute(kEffect);
        route->controlMin = c.min;
        route->controlMax = c.max;
        route->controlledParameter = 5;
        Routed r({route});
        // Status 0xB0 is a control change on the first MIDI channel, here for controller 7.
        EXPECT_TRUE(r.layer->Send(0, 0xB0, 7, static_cast<std::uint8_t>(c.value)));
        const auto got = r.Routed_();
        ASSERT_EQ(got.size(), 1u) << c.min << " " << c.max << " " << c.value;
        EXPECT_EQ(got[0].first, 5);
        EXPECT_NEAR(got[0].second, c.expected, 1e-12) << c.min << " " << c.max << " " << c.value;
    }
    // The default route scales from 0 to 127, so 64 gives 64 / 127 = 0.50394.
    Routed r;
    r.layer->Send(0, 0xB0, 7, 64);
    EXPECT_NEAR(r.Routed_().at(0).second, 0.50394, 1e-5);
}

TEST(MIDIInterface, WhichControlChangesARouteTakes)
{
    struct Case {
        const char* what;
        boost::logic::tribool enabled;
        VTXLong device, channel, controller;
        int sendDevice;
        std::uint8_t status, data1;
        bool routed;
    };
    // A device or channel of -1 matches any. Channel 0 is MIDI channel 1, taken from the status
    // low nibble, so 0xBF is channel index 15. An enabled, channel or controller value left unset
    // matches nothing. Only control changes (0xBn) are routed, so note on (0x90) and program
    // change (0xC0) are not.
    const Case cases[] = {
        {"defaults", true, -1, -1, 7, 0, 0xB0, 7, true},
        {"any device", true, -1, -1, 7, 1, 0xB3, 7, true},
        {"that device", true, 1, -1, 7, 1, 0xB0, 7, true},
        {"other device", true, 1, -1, 7, 0, 0xB0, 7, false},
        {"first channel only", true, -1, 0, 7, 0, 0xB0, 7, true},
        {"first channel only, second", true, -1, 0, 7, 0, 0xB1, 7, false},
        {"channel 16 is 15", true, -1, 15, 7, 0, 0xBF, 7, true},
        {"other controller", true, -1, -1, 7, 0, 0xB0, 8, false},
        {"disabled", false, -1, -1, 7, 0, 0xB0, 7, false},
        {"enabled unset", boost::logic::indeterminate, -1, -1, 7, 0, 0xB0, 7, false},
        {"channel unset", true, -1, kVTXUnsetLong, 7, 0, 0xB0, 7, false},
        {"controller unset", true, -1, -1, kVTXUnsetLong, 0, 0xB0, 7, false},
        {"note on", true, -1, -1, 7, 0, 0x90, 7, false},
        {"program change", true, -1, -1, 7, 0, 0xC0, 7, false},
    };
    for (const Case& c : cases) {
        auto route = MakeRoute(kEffect, c.controller);
        route->enabled = c.enabled;
        route->inputDevice = c.device;
        route->receiveChannel = c.channel;
        Routed r({route});
        r.layer->Send(c.sendDevice, c.status, c.data1, 100);
        EXPECT_EQ(r.Routed_().size(), c.routed ? 1u : 0u) << c.what;
    }

    // A route with any channel takes all sixteen.
    Routed r;
    // Sends one control change on each of the sixteen channels, 0xB0 to 0xBF.
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        r.layer->Send(0, static_cast<std::uint8_t>(0xB0 | channel), 7, 1);
    EXPECT_EQ(r.Routed_().size(), 16u);
}

TEST(MIDIInterface, EveryMatchingRouteSendsInRouteOrder)
{
    auto first = MakeRoute(kEffect);
    first->controlledParameter = 1;
    auto second = MakeRoute(kEffect);
    second->controlledParameter = 2;
    auto other = MakeRoute(kEffect, 8);
    other->controlledParameter = 3;
    // The routes are keyed 0, 1 and 2 in this order. Only first and second listen to controller 7,
    // and their parameters arrive in key order.
    Routed r({first, other, second});
    r.layer->Send(0, 0xB0, 7, 127);
    const auto got = r.Routed_();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, 1);
    EXPECT_EQ(got[1].first, 2);
}

TEST(MIDIInterface, OnlyEffectModulesAndChainsAreTargets)
{
    struct Case {
        std::string target;
        bool routed;
    };
    // Only effect module and chain config addresses receive values. Chain content, the interface
    // itself, an unrelated address and an empty address receive none.
    const Case cases[] = {
        {MakeEffectModuleAddress(0, 3), true},
        {MakeChainConfigAddress(2), true},
        {"<dict><key>ASIO Host Configuration</key></dict>", false},
        {kMIDIInterfaceAddress, false},
        {MakeChainContentAddress(1), false},
        {"", false},
    };
    for (const Case& c : cases) {
        Routed r({MakeRoute(c.target)});
        // Registered after construction so that it collects whatever reaches this case's target.
        Recorder there(r.sides.engine, c.target);
        r.layer->Send(0, 0xB0, 7, 100);
        r.Drain();
        EXPECT_EQ(there.TakeParameters().size(), c.routed ? 1u : 0u) << c.target;
    }
}

TEST(MIDIInterface, LearnModeTeachesTheChosenRouteItsSource)
{
    // Four routes, keyed 0 to 3.
    Routed r({MakeRoute(kEffect), MakeRoute(kEffect), MakeRoute(kEffect), MakeRoute(kEffect)});
    const std::string route3 = MakeMIDIControlRouteAddress(3);
    Recorder guiRoute3(r.sides.gui, route3);
    r.Parameter(kMIDIParamLearn, 1.0);
    // Learn mode turns synchronization on, and the learn route is rounded, so 2.6 becomes 3.
    r.Parameter(kMIDIParamLearnRoute, 2.6);  // rounded to 3
    EXPECT_TRUE(r.config->synchronizationOn == true);
    EXPECT_EQ(r.midi->LearnRoute(), 3);

    // Device 1 sends 0xB4 (channel index 4) on controller 11. Route 3 is told parameter 1 = device
    // 1, parameter 2 = channel 4 and parameter 6 = controller 11. While learning, the control
    // change is not routed.
    r.layer->Send(1, 0xB4, 11, 99);
    r.Drain();
    EXPECT_EQ(guiRoute3.TakeParameters(), (std::vector<std::pair<int, double>>{{1, 1.0}, {2, 4.0}, {6, 11.0}}));
    EXPECT_TRUE(r.target.TakeParameters().empty());
    // The route module stored the same values.
    EXPECT_EQ(RouteAt(*r.routes, 3).inputDevice, 1);
    EXPECT_EQ(RouteAt(*r.routes, 3).receiveChannel, 4);
    EXPECT_EQ(RouteAt(*r.routes, 3).controllerNumber, 11);
    EXPECT_EQ(RouteAt(*r.routes, 2).controllerNumber, 7);

    // Only what differs is sent.
    r.layer->Send(1, 0xB5, 11, 0);
    r.Drain();
    EXPECT_EQ(guiRoute3.TakeParameters(), (std::vector<std::pair<int, double>>{{2, 5.0}}));

    // Learn mode off: the learnt route routes.
    r.Parameter(kMIDIParamLearn, 0.0);
    EXPECT_EQ(r.midi->LearnRoute(), -1);
    EXPECT_TRUE(r.config->synchronizationOn == false);
    // With learn mode off, only route 3 matches device 1, channel 5 and controller 11.
    r.layer->Send(1, 0xB5, 11, 127);
    EXPECT_EQ(r.Routed_().size(), 1u);

    // Learning a route that does not exist does nothing.
    r.Parameter(kMIDIParamLearn, 1.0);
    // Key 9 holds no route, so the next control change teaches nothing. It matches no route
    // either, since controller 1 is unused.
    r.Parameter(kMIDIParamLearnRoute, 9.0);
    r.layer->Send(0, 0xB0, 1, 1);
    r.Drain();
    EXPECT_TRUE(guiRoute3.TakeParameters().empty());
    EXPECT_TRUE(r.Routed_().empty());
}

TEST(MIDIInterface, EnableSwitchesReopenAndAnswerTheGUI)
{
    MIDISides m;
    m.layer->AddInput("Keys");
    m.config->midiInputsEnabled = false;
    ASSERT_EQ(m.Start(), 0);
    m.guiInterface.TakeMessages();
    m.layer->TakeJournal();

    // Switching inputs from false to true reopens them. The GUI gets two Sets: the one sent by
    // reopening, then the reply.
    m.Parameter(kMIDIParamInputsEnabled, 1.0);
    EXPECT_TRUE(m.config->midiInputsEnabled == true);
    EXPECT_EQ(m.layer->TakeJournal(), (Journal{"open in 0"}));
    // The reply (after the one that reopening sends) reaches the GUI.
    EXPECT_EQ(m.guiInterface.TakeConfigCommands(), (std::vector<int>{CmdSet, CmdSet}));

    // The same value again changes nothing, so there is no reopen and no reply.
    m.Parameter(kMIDIParamInputsEnabled, 1.0);
    EXPECT_TRUE(m.layer->TakeJournal().empty());
    EXPECT_TRUE(m.guiInterface.TakeConfigCommands().empty());

    // From unset nothing is reopened.
    m.config->midiOutputsEnabled = boost::logic::indeterminate;
    // The value is stored, but a switch from unset does not reopen.
    m.Parameter(kMIDIParamOutputsEnabled, 1.0);
    EXPECT_TRUE(m.config->midiOutputsEnabled == true);
    EXPECT_TRUE(m.layer->TakeJournal().empty());
}

TEST(MIDIInterface, RunParameterStartsOnlyOnExactlyOne)
{
    MIDISides m;
    m.layer->AddInput("Keys");
    ASSERT_EQ(m.Start(), 0);
    // Only exactly 1.0 starts the inputs. Any other value, such as 0.5 or 2.0, leaves them stopped
    // or stops them.
    m.Parameter(kMIDIParamRun, 0.5);
    EXPECT_FALSE(m.midi->IsRunning());
    m.Parameter(kMIDIParamRun, 1.0);
    EXPECT_TRUE(m.midi->IsRunning());
    m.Parameter(kMIDIParamRun, 2.0);
    EXPECT_FALSE(m.midi->IsRunning());
}

TEST(MIDIInterface, RequestsFromAnotherThreadWaitForTheDeviceCheck)
{
    MIDISides m;
    m.layer->AddInput("Keys");
    m.config->midiOutputsEnabled = false;
    ASSERT_EQ(m.Start(), 0);
    m.layer->TakeJournal();
    // As the audio thread drains the engine's parameter queue.
    std::thread audio([&] {
        m.midi->OnParameterChange(kGUIConnection, kMIDIParamRun, 1.0);
        m.midi->OnParameterChange(kGUIConnection, kMIDIParamLearn, 1.0);
    });
    audio.join();
    EXPECT_TRUE(m.layer->TakeJournal().empty());
    EXPECT_TRUE(m.midi->IsLearning());
    m.midi->ScanMidiDevices();
    EXPECT_TRUE(m.midi->IsRunning());
    EXPECT_EQ(m.layer->TakeJournal(), (Journal{"start in 0"}));
}

TEST(MIDIInterface, WithoutConfigurationParametersFail)
{
    MIDISides m;
    m.midi = std::make_unique<CVTXMIDIInterface>(m.sides.engine.GetController(), kMIDIInterfaceAddress,
                                                 kEngineConnection, m.layer);
    boost::shared_ptr<CVTXMIDIControlRoutesCfg> wrong(new CVTXMIDIControlRoutesCfg());
    // Given a routes record instead of its own configuration, the interface refuses it. After
    // that, parameters 0 to 7, start, stop and ApplyConfig all return 1.
    EXPECT_EQ(m.midi->Initialize(wrong), 1);
    for (int index = 0; index < 8; ++index)
        EXPECT_EQ(m.midi->OnParameterChange(kGUIConnection, index, 1.0), 1);
    EXPECT_EQ(m.midi->StartInputs(), 1);
    EXPECT_EQ(m.midi->StopInputs(), 1);
    EXPECT_EQ(m.midi->ApplyConfig(wrong), 1);
}

TEST(MIDIInterface, RoutesFromTheRecordWhenNoContainerRuns)
{
    MIDISides m;
    // The record the controller names: the current program's control routes.
    auto* app = new CVTXApplicationCfg();
    // Gives the engine an application record so that the interface can find the current program's
    // routes there.
    m.sides.engine.config.reset(app);
    auto* prefs = dynamic_cast<CVTXPreferencesCfg*>(app->preferences.get());
    ASSERT_NE(prefs, nullptr);
    auto* program = dynamic_cast<CVTXProgramCfg*>(prefs->currentProgram.get());
    ASSERT_NE(program, nullptr);
    program->MIDIRoutes().control()->routes[0] = MakeRoute(kEffect);
    Recorder target(m.sides.engine, kEffect);
    m.layer->AddInput("Keys");
    ASSERT_EQ(m.Start(), 0);
    ASSERT_EQ(m.midi->StartInputs(), 0);
    m.layer->Send(0, 0xB0, 7, 127);
    m.Drain();
    // Controller 7 at 127 reaches parameter 0 at 1.0, which is the default route's scaling.
    EXPECT_EQ(target.TakeParameters(), (std::vector<std::pair<int, double>>{{0, 1.0}}));

    // A change made through the controller is announced and taken up.
    auto replacement = boost::make_shared<CVTXMIDIControlRoutesCfg>();
    replacement->routes[0] = MakeRoute(kEffect);
    RouteAt(*replacement, 0).enabled = false;
    // A Set from the GUI to the routes address replaces the routes with a disabled one. After
    // draining, the same control change routes nothing.
    m.sides.gui.GetController()->SendMessage(boost::make_shared<CVTXConfigMessage>(
        kGUIConnection, "GUI test", kMIDIControlRoutesAddress, "", CmdSet, CVTXSerializablePtr(replacement)));
    m.Drain();
    m.layer->Send(0, 0xB0, 7, 127);
    m.Drain();
    EXPECT_TRUE(target.TakeParameters().empty());
}

TEST(MIDIInterface, ControlChangesFromAnotherThreadWhileRoutesChange)
{
    Routed r({MakeRoute(kEffect), MakeRoute(kEffect)});
    std::atomic<bool> done{false};
    // A fast fader: a bounded stream, paced so that the drains keep up.
    std::thread midiThread([&] {
        for (int i = 0; i < 2000; ++i) {
            r.layer->Send(0, 0xB0, 7, static_cast<std::uint8_t>(i & 0x7F));
            if (i % 8 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        done.store(true);
    });
    int changes = 0;
    // Adds a route and removes the one at key 0, so the count stays at two. This repeats at least
    // 50 times and until the sender is done.
    while (!done.load() || changes < 50) {
        r.container->OnAddConfig(MakeRoute(kEffect));
        r.container->RemoveChildModule(r.container->Route(0));
        r.Drain();
        ++changes;
    }
    midiThread.join();
    r.Drain();
    EXPECT_EQ(r.routes->routes.size(), 2u);
    EXPECT_FALSE(r.target.TakeParameters().empty());
}

TEST(MIDIInterface, MachineWithoutSequencerHasNoDevicesAndStaysQuiet)
{
    // Runs only on a machine without the sequencer device node.
    if (::access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has a sequencer";
    auto system = CreateSystemMIDIDeviceLayer();
    EXPECT_EQ(system->InputCount(), 0);
    EXPECT_EQ(system->OutputCount(), 0);
    std::string name;
    EXPECT_NE(system->InputName(0, name), kMIDIOk);
    // Preset to 7 to show that a failed open overwrites it with kNoMIDIHandle.
    VTXMIDIHandle handle = 7;
    EXPECT_EQ(system->OpenInput(0, &CVTXMIDIInterface::InputCallback, nullptr, handle), kMIDIBadDevice);
    EXPECT_EQ(handle, kNoMIDIHandle);

    // The stored devices of another machine go once; no reopening, no errors.
    MIDISides m;
    // The interface below is built without the test layer.
    m.layer.reset();
    m.StoreDevice(m.Inputs(), 0, "Elsewhere", true);
    m.midi = std::make_unique<CVTXMIDIInterface>(m.sides.engine.GetController(), kMIDIInterfaceAddress,
                                                 kEngineConnection);
    // The stored Elsewhere entry is dropped at Initialize. The three scans that follow send no
    // messages and report no errors.
    ASSERT_EQ(m.midi->Initialize(m.config), 0);
    EXPECT_TRUE(m.Inputs().devices.empty());
    m.guiInterface.TakeMessages();
    for (int i = 0; i < 3; ++i)
        m.midi->ScanMidiDevices();
    EXPECT_TRUE(m.guiInterface.TakeMessages().empty());
    EXPECT_TRUE(m.guiEvents.TakeErrors().empty());
}
