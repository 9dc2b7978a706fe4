/*
 * Tests the engine's MIDI routes module, its control-route container and one module per numbered
 * control route. Each test builds a Program, which fills a routes record, creates the module on
 * the engine side and initialises it with that record. Tests then act from the GUI side with
 * config messages or route parameter changes and drain both sides before checking. After the tests
 * act, Numbers() checks that the keys of the record's control routes match the container's route
 * numbers. The record object is shared with the modules, so tests read edits straight from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RecordTestHelpers.h"
#include "MIDITestSides.h"

using namespace Veltrix;
using namespace Veltrix::miditest;

namespace {

// Target of every route built here; in the routing test a Recorder registered at this address
// catches the parameter changes the routes send.
const std::string kEffect = MakeEffectModuleAddress(0, 0);

// The program's MIDI routes with control routes numbered as given, each
// targeting the effect with "Controlled Parameter" = its number.
struct Program {
    TwoSides sides;
    // Handed to Initialize and kept by the test, so Control() reads the very record objects the
    // route modules edit.
    boost::shared_ptr<CVTXMIDIRoutesCfg> record{new CVTXMIDIRoutesCfg()};
    // Created in the constructor body only after the record holds its routes, because Initialize
    // builds one module per route found there.
    std::unique_ptr<CVTXMIDIRoutes> routes;
    // GUI-side recorders that collect what the engine sends back to these addresses, such as the
    // commands answering an add, delete or clear.
    Recorder guiControlRoutes{sides.gui, kMIDIControlRoutesAddress};
    Recorder guiRoutes{sides.gui, kMIDIRoutesAddress};
    Recorder guiInterface{sides.gui, kMIDIInterfaceAddress};

    // Program({0, 3}) stores routes under keys 0 and 3 with controlledParameter 0 and 3, so a
    // route's origin can be told after renumbering.
    explicit Program(std::vector<VTXLong> numbers = {})
    {
        for (VTXLong n : numbers) {
            auto r = MakeRoute(kEffect);
            r->controlledParameter = n;
            record->control()->routes[n] = r;
        }
        routes = std::make_unique<CVTXMIDIRoutes>(sides.engine.GetController(), kMIDIRoutesAddress, kEngineConnection);
        EXPECT_EQ(routes->Initialize(record), 0);
    }
    // Members are destroyed in reverse order, which would take the recorders down before routes;
    // resetting first removes the module tree while they still exist.
    ~Program() { routes.reset(); }

    CVTXMIDIControlRoutesCfg& Control() { return *record->control(); }
    CVTXMIDIControlRoutes& Container() { return *routes->ControlRoutes(); }
    // Numbers of "Route" and of the route modules, which must agree.
    std::vector<VTXLong> Numbers()
    {
        std::vector<VTXLong> inRecord;
        for (const auto& e : Control().routes)
            inRecord.push_back(e.first);
        // A mismatch fails the calling test at that step, and the record's keys are returned
        // either way.
        EXPECT_EQ(inRecord, Container().RouteNumbers());
        return inRecord;
    }
    IVTXModule* At(const std::string& address) { return sides.engine.GetController()->FindModule(address); }
    // Draining makes the engine handle the message, and lets its replies reach the GUI recorders,
    // before this returns.
    void ToEngine(IVTXMessagePtr message)
    {
        sides.gui.GetController()->SendMessage(message);
        sides.Drain();
    }
    // Sent to the module address of the given route number, so after renumbering it reaches
    // whichever record now holds that number.
    void RouteParameter(VTXLong route, int index, double value)
    {
        sides.gui.GetController()->SendParameterChange(
            sParameterChange(MakeMIDIControlRouteAddress(route), kGUIConnection, "GUI test", index, value));
        sides.Drain();
    }
};

// Text is the optional body, such as a plist dict for an add request; deletes send none.
IVTXMessagePtr Config(const std::string& address, int command, const std::string& text = std::string())
{
    return boost::make_shared<CVTXConfigMessage>(kGUIConnection, "GUI test", address, "", command, text);
}

}  // namespace

TEST(MIDIRoutes, InitializeCreatesTheContainersAndOneModulePerRoute)
{
    // The gap at 1 shows numbers are kept as given, not packed.
    Program p({0, 3});
    EXPECT_NE(dynamic_cast<CVTXMIDIControlRoutes*>(p.At(kMIDIControlRoutesAddress)), nullptr);
    EXPECT_NE(dynamic_cast<CVTXMIDINoteRoutes*>(p.At(kMIDINoteRoutesAddress)), nullptr);
    auto* route3 = dynamic_cast<CVTXMIDIControlRoute*>(p.At(MakeMIDIControlRouteAddress(3)));
    ASSERT_NE(route3, nullptr);
    // Bound to the very entry of "Route".
    EXPECT_EQ(route3->GetConfig(), p.Control().routes.at(3));
    // No module exists for an unused number.
    EXPECT_EQ(p.At(MakeMIDIControlRouteAddress(1)), nullptr);
    EXPECT_EQ(p.Numbers(), (std::vector<VTXLong>{0, 3}));

    // Initialising again replaces the containers; one module per address.
    ASSERT_EQ(p.routes->Initialize(p.record), 0);
    int containers = 0;
    // Counts registered modules named as the control-route container; entries whose module pointer
    // is null are skipped.
    for (const auto& entry : p.sides.engine.controller()->GetModules())
        containers += entry->module.load() && entry->module.load()->GetName() == kMIDIControlRoutesAddress;
    EXPECT_EQ(containers, 1);

    // Given only the control-routes part instead of the whole MIDI routes record, Initialize
    // refuses with 1.
    CVTXMIDIRoutes wrong(p.sides.engine.GetController(), kMIDIRoutesAddress, kEngineConnection);
    EXPECT_EQ(wrong.Initialize(p.record->controlRoutes), 1);
}

TEST(MIDIRoutes, AddingTakesTheLargestNumberPlusOne)
{
    struct Case {
        std::vector<VTXLong> before;
        VTXLong added;
    };
    // The new number is the largest plus one: empty gives 0, {0, 1, 5} gives 6 (the gaps stay),
    // {-3} gives -2.
    const Case cases[] = {{{}, 0}, {{0, 1, 5}, 6}, {{-3}, -2}};
    for (const Case& c : cases) {
        Program p(c.before);
        p.ToEngine(Config(kMIDIControlRoutesAddress, CmdRequest,
                          "<dict><key>Controller Number</key><integer>11</integer></dict>"));
        auto* added = dynamic_cast<CVTXMIDIControlRoute*>(p.At(MakeMIDIControlRouteAddress(c.added)));
        ASSERT_NE(added, nullptr) << c.added;
        EXPECT_EQ(added->GetControllerNumber(), 11);
        EXPECT_EQ(RouteAt(p.Control(), c.added).controllerNumber, 11);
        EXPECT_EQ(p.Numbers().size(), c.before.size() + 1);
        // The whole record goes back with 2048.
        const auto messages = p.guiControlRoutes.TakeMessages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front()->GetCommand(), CmdUpdate);
    }

    // A record is taken by merging into a new, unset route.
    Program p({0});
    // Only receiveChannel is set; the merged route keeps the new route's unset controller number.
    auto given = boost::make_shared<CVTXMIDIControlRouteCfg>();
    given->receiveChannel = 9;
    p.ToEngine(boost::make_shared<CVTXConfigMessage>(kGUIConnection, "GUI test", kMIDIControlRoutesAddress, "",
                                                     CmdRequest, CVTXSerializablePtr(given)));
    EXPECT_EQ(RouteAt(p.Control(), 1).receiveChannel, 9);
    EXPECT_EQ(RouteAt(p.Control(), 1).controllerNumber, kVTXUnsetLong);
    // The record sent is copied into a new entry, not stored itself.
    EXPECT_NE(p.Control().routes.at(1), given);

    // Text that cannot be read adds nothing.
    testing::internal::CaptureStderr();
    p.ToEngine(Config(kMIDIControlRoutesAddress, CmdRequest, "<dict><key>Controller"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.Numbers(), (std::vector<VTXLong>{0, 1}));
}

TEST(MIDIRoutes, DeletingARouteRenumbersTheOthers)
{
    Program p({0, 1, 2});
    // Of {0, 1, 2}, deleting 1 moves the route at 2 down to 1, leaving {0, 1}.
    p.ToEngine(Config(MakeMIDIControlRouteAddress(1), CmdDelete));
    EXPECT_EQ(p.Numbers(), (std::vector<VTXLong>{0, 1}));
    // The former route 2 answers at the address of route 1.
    EXPECT_EQ(RouteAt(p.Control(), 1).controlledParameter, 2);
    EXPECT_EQ(p.At(MakeMIDIControlRouteAddress(2)), nullptr);
    // Editing through address 1 changes the moved record, while route 0 keeps the controller
    // number 7 that MakeRoute gave it.
    p.RouteParameter(1, kRouteControllerNumber, 21);
    EXPECT_EQ(RouteAt(p.Control(), 1).controllerNumber, 21);
    EXPECT_EQ(RouteAt(p.Control(), 0).controllerNumber, 7);
    // The delete and the edit together sent the GUI exactly one config command, a set.
    EXPECT_EQ(p.guiControlRoutes.TakeConfigCommands(), (std::vector<int>{CmdSet}));

    // The container's RemoveModule refuses what is not one of its routes.
    Recorder stranger(p.sides.engine, "stranger");
    // The container answers 1 and keeps its routes when asked to remove a module that is not one
    // of them.
    EXPECT_EQ(p.Container().RemoveChildModule(&stranger), 1);
    EXPECT_EQ(p.Numbers(), (std::vector<VTXLong>{0, 1}));
}

TEST(MIDIRoutes, EditsAfterRenumberingReachTheRecordAndTheRouting)
{
    Program p({0, 1});
    Recorder target(p.sides.engine, kEffect);
    CVTXInProcessMIDILayer* layer = nullptr;
    // In-process devices with one input; the interface is started on them so input reaches the
    // routes.
    auto devices = std::make_shared<CVTXInProcessMIDILayer>();
    layer = devices.get();
    layer->AddInput("Keys");
    boost::shared_ptr<CVTXMIDICfg> config(new CVTXMIDICfg());
    config->setDefaults();
    config->midiInputsEnabled = true;
    CVTXMIDIInterface midi(p.sides.engine.GetController(), kMIDIInterfaceAddress, kEngineConnection, devices);
    ASSERT_EQ(midi.Initialize(config), 0);
    ASSERT_EQ(midi.StartInputs(), 0);

    // Route 1, whose controlledParameter is 1, becomes route 0 here.
    p.ToEngine(Config(MakeMIDIControlRouteAddress(0), CmdDelete));
    p.RouteParameter(0, kRouteControllerNumber, 30);
    EXPECT_EQ(RouteAt(p.Control(), 0).controllerNumber, 30);
    // A control change on channel 1 of input 0 for controller 30 at 127; only the renumbered route
    // listens for controller 30.
    layer->Send(0, 0xB0, 30, 127);
    p.sides.Drain();
    // The target gets parameter 1, the moved route's controlled parameter, with 127 arriving as
    // 1.0.
    EXPECT_EQ(target.TakeParameters(), (std::vector<std::pair<int, double>>{{1, 1.0}}));
}

TEST(MIDIRoutes, ClearingRemovesEveryRoute)
{
    Program p({0, 1});
    // A delete sent to the container itself, not to a route, removes all routes and answers with
    // one set command.
    p.ToEngine(Config(kMIDIControlRoutesAddress, CmdDelete));
    EXPECT_TRUE(p.Numbers().empty());
    EXPECT_EQ(p.At(MakeMIDIControlRouteAddress(0)), nullptr);
    EXPECT_EQ(p.guiControlRoutes.TakeConfigCommands(), (std::vector<int>{CmdSet}));
    // After clearing, numbering starts again at 0, as for an empty record.
    p.ToEngine(Config(kMIDIControlRoutesAddress, CmdRequest, "<dict><key>Controller Number</key><integer>1</integer></dict>"));
    EXPECT_EQ(p.Numbers(), (std::vector<VTXLong>{0}));
}

TEST(MIDIRoutes, ReplacedRecordBringsTheModulesInLine)
{
    Program p({0, 1, 2});
    auto replacement = boost::make_shared<CVTXMIDIControlRoutesCfg>();
    replacement->routes[1] = MakeRoute(kEffect, 5);
    replacement->routes[4] = MakeRoute(kEffect, 6);
    // A set with a new control-routes record drops the modules of routes 0 and 2, keeps 1 and
    // creates 4, each bound to the new record's entries.
    p.ToEngine(boost::make_shared<CVTXConfigMessage>(kGUIConnection, "GUI test", kMIDIControlRoutesAddress, "",
                                                     CmdSet, CVTXSerializablePtr(replacement)));
    EXPECT_EQ(p.Numbers(), (std::vector<VTXLong>{1, 4}));
    auto* route4 = dynamic_cast<CVTXMIDIControlRoute*>(p.At(MakeMIDIControlRouteAddress(4)));
    ASSERT_NE(route4, nullptr);
    EXPECT_EQ(route4->GetConfig(), p.Control().routes.at(4));
    p.RouteParameter(1, kRouteControlMax, 64);
    EXPECT_EQ(RouteAt(p.Control(), 1).controlMax, 64);
    EXPECT_EQ(p.At(MakeMIDIControlRouteAddress(0)), nullptr);

    // The same through the program's whole "MIDI Routes".
    auto whole = boost::make_shared<CVTXMIDIRoutesCfg>();
    whole->control()->routes[7] = MakeRoute(kEffect);
    // Setting the whole MIDI routes record at its own address realigns the modules in the same
    // way.
    p.ToEngine(boost::make_shared<CVTXConfigMessage>(kGUIConnection, "GUI test", kMIDIRoutesAddress, "", CmdSet,
                                                     CVTXSerializablePtr(whole)));
    EXPECT_EQ(p.Numbers(), (std::vector<VTXLong>{7}));
}

TEST(MIDIRoutes, RouteParametersEditTheirKeys)
{
    struct Case {
        int index;
        double value;
        VTXLong expected;
    };
    const double big = 2147483648.0;
    // Values are truncated toward zero (2.9 to 2, -2.9 to -2); -2^31 is kept, while 2^31, NaN and
    // 1e12 do not fit and leave the key unset.
    const Case cases[] = {
        {kRouteInputDevice, 2.9, 2},           {kRouteReceiveChannel, -2.9, -2},
        {kRouteControlMin, -big, -2147483647 - 1}, {kRouteControlMax, big, kVTXUnsetLong},
        {kRouteControlledParameter, std::nan(""), kVTXUnsetLong},
        {kRouteControllerNumber, 11.0, 11},    {kRouteControllerNumber, 1e12, kVTXUnsetLong},
    };
    for (const Case& c : cases) {
        Program p({0});
        auto* route = dynamic_cast<CVTXMIDIControlRoute*>(p.At(MakeMIDIControlRouteAddress(0)));
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->OnParameterChange(kGUIConnection, c.index, c.value), 0);
        const CVTXMIDIControlRouteCfg& r = RouteAt(p.Control(), 0);
        // Indexed by the parameter index, so the order must follow the kRoute indices; the leading
        // 0 is a filler.
        const VTXLong fields[] = {0, r.inputDevice, r.receiveChannel, r.controlMin, r.controlMax,
                                  r.controlledParameter, r.controllerNumber};
        EXPECT_EQ(fields[c.index], c.expected) << c.index << " " << c.value;
    }

    Program p({0});
    auto* route = dynamic_cast<CVTXMIDIControlRoute*>(p.At(MakeMIDIControlRouteAddress(0)));
    // 0.0 turns the route off and a fractional 0.3 turns it on.
    route->OnParameterChange(kGUIConnection, kRouteEnabled, 0.0);
    EXPECT_TRUE(RouteAt(p.Control(), 0).enabled == false);
    route->OnParameterChange(kGUIConnection, kRouteEnabled, 0.3);
    EXPECT_TRUE(RouteAt(p.Control(), 0).enabled == true);
    const std::string before = test::Line(RouteAt(p.Control(), 0));
    // An index that names no key returns 0 and leaves the record's line unchanged.
    EXPECT_EQ(route->OnParameterChange(kGUIConnection, 7, 5.0), 0);
    EXPECT_EQ(test::Line(RouteAt(p.Control(), 0)), before);
}

TEST(MIDIRoutes, AccessorsWithoutARecordGiveTheDefaults)
{
    TwoSides sides;
    // A route module that was never given a record.
    CVTXMIDIControlRoute route(sides.engine.GetController(), MakeMIDIControlRouteAddress(0), kEngineConnection);
    EXPECT_FALSE(route.GetEnabled());
    EXPECT_EQ(route.GetControlledParameter(), 0);
    EXPECT_EQ(route.GetControlMax(), 127);
    EXPECT_EQ(route.GetControlMin(), 0);
    EXPECT_EQ(route.GetControllerNumber(), 7);
    EXPECT_EQ(route.GetInputDevice(), -1);
    EXPECT_EQ(route.GetReceiveChannel(), -1);
    EXPECT_EQ(route.GetTargetAddress(), "");
    // Setters do nothing without a record, so the getter still gives the default 7.
    route.SetControllerNumber(9);
    route.SetTargetAddress("x");
    EXPECT_EQ(route.GetControllerNumber(), 7);
    EXPECT_EQ(route.OnParameterChange(kGUIConnection, kRouteControllerNumber, 3.0), 0);
    // A null record is refused with 1.
    EXPECT_EQ(route.Initialize(CVTXSerializablePtr()), 1);

    auto record = MakeRoute("t");
    // Once initialised with a record, every setter writes straight into that same object, as the
    // checks on record show.
    ASSERT_EQ(route.Initialize(record), 0);
    route.SetControlMin(3);
    route.SetInputDevice(2);
    route.SetEnabled(false);
    route.SetTargetAddress("u");
    EXPECT_EQ(record->controlMin, 3);
    EXPECT_EQ(record->inputDevice, 2);
    EXPECT_TRUE(record->enabled == false);
    EXPECT_EQ(route.GetTargetAddress(), "u");
}
