/*
 * Exercises how the host controller routes messages and parameter changes between a GUI side and
 * an engine side built by the TwoSides harness. The tests register TestModule instances under
 * names, send through one controller, drain with Drain, ProcessQueues, ProcessMessageQueue or
 * ProcessParameterQueue, and then inspect what each module and the RecordingSink received.
 * Messages sent from a thread other than a controller's creator are queued and delivered only when
 * the creator thread drains, while parameter changes may also be drained on another thread, as an
 * audio thread would. The descriptor from WorkQueuedDescriptor becomes readable when work is
 * queued, and the stress tests check that nothing is lost or delivered twice under concurrency.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <poll.h>

#include "ControllerHarness.h"
#include "StderrCapture.h"

using namespace Veltrix;

namespace {

// Number of messages the module has recorded as received, cast to int for comparison with integer
// literals.
int Count(TestModule& m) { return static_cast<int>(m.received.size()); }

// Compares pointers, so the result says whether this exact message object arrived, not merely an
// equal one.
bool GotMessage(TestModule& m, const IVTXMessagePtr& message)
{
    for (const auto& r : m.received)
        if (r == message)
            return true;
    return false;
}

// Builds a config message with an empty fourth string argument; the record defaults to null.
IVTXMessagePtr Config(const std::string& connection, const std::string& sender, const std::string& address, int command,
                      CVTXSerializablePtr record = CVTXSerializablePtr())
{
    return boost::make_shared<CVTXConfigMessage>(connection, sender, address, std::string(), command, record);
}

IVTXMessagePtr Event(const std::string& connection, const std::string& sender, const std::string& address,
                     const std::string& type, const std::string& id)
{
    return boost::make_shared<CVTXEvent>(connection, sender, address, type, id);
}

// Who receives what: modules named "A" and "<dict>...ASIO...</dict>" on both sides.
struct RoutingCase {
    const char* name;
    // True sends through the GUI controller, false through the engine controller.
    bool sendOnGui;
    // Called once per test run, so every instance sends a newly built message object.
    std::function<IVTXMessagePtr()> message;
    // Connection names passed to SendMessage; an empty list leaves delivery to the default rules.
    std::vector<std::string> names;
    bool guiGets;
    bool engineGets;
    VTXLong guiSinkCode;  // 0: nothing reaches the GUI side's sink
};

// The name used for the second module on each side, which is itself dict text.
const char kAsio[] = "<dict><key>ASIO Host Configuration</key></dict>";

class Routing : public testing::TestWithParam<RoutingCase> {};

TEST_P(Routing, DeliveredWhereTheRulesSay)
{
    TwoSides sides;
    RecordingSink sink;
    // Only the GUI controller has a sink, so guiSinkCode describes only what that side forwards.
    sides.gui.controller()->SetMessageSink(&sink);
    TestModule guiA(sides.gui, "A"), guiAsio(sides.gui, kAsio);
    TestModule engineA(sides.engine, "A"), engineAsio(sides.engine, kAsio);
    const auto& c = GetParam();
    IVTXMessagePtr message = c.message();
    auto& from = c.sendOnGui ? sides.gui : sides.engine;
    from.controller()->SendMessage(message, c.names);
    // Drains both sides, so deliveries that cross from one controller to the other complete before
    // the checks.
    sides.Drain();
    // Either module on a side counts, since the table records only whether the side received the
    // message.
    EXPECT_EQ(GotMessage(guiA, message) || GotMessage(guiAsio, message), c.guiGets);
    EXPECT_EQ(GotMessage(engineA, message) || GotMessage(engineAsio, message), c.engineGets);
    if (c.guiSinkCode) {
        ASSERT_FALSE(sink.messages.empty());
        EXPECT_EQ(sink.messages.front().code, c.guiSinkCode);
        std::string text;
        // The sink receives the message in its serialized string form together with the code.
        message->SerializeToString(text);
        EXPECT_EQ(sink.messages.front().text, text);
    } else if (c.sendOnGui) {
        EXPECT_TRUE(sink.messages.empty());
    }
}

// In the table, a config from the GUI reaches only the engine, and reaches neither side when
// marked with the engine connection. A driver-start event for the ASIO-named module stays on the
// GUI, and a general event from the GUI reaches both sides. From the engine, an
// FxConfigMessageSent event and a plain message reach only the GUI. A list of connection names
// limits delivery, so a name that matches no connection delivers nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Routing,
    testing::Values(
        RoutingCase{"configFromGui", true, [] { return Config(kGUIConnection, "gui sender", "A", CmdUpdate); }, {}, false, true, 264193},
        RoutingCase{"configMarkedEngine", true, [] { return Config(kEngineConnection, "gui sender", "A", CmdUpdate); }, {}, false, false, 264193},
        RoutingCase{"driverStartStaysOnGui", true,
                    [] { return Event(kEngineConnection, "Module: 57 GUI Connection", kAsio, EventType::AudioInterfaceEvent, EventID::DriverStart); },
                    {}, true, false, 524417},
        RoutingCase{"eventFromGuiGoesBothWays", true,
                    [] { return Event(kGUIConnection, "x", "A", EventType::GeneralEvent, EventID::ModuleStoreParameters); }, {}, true, true, 524417},
        RoutingCase{"fxConfigSentNeverLocal", false,
                    [] {
                        // Wraps a null inner message; this event reaches the GUI side but not the
                        // engine's own modules.
                        return boost::make_shared<CVTXMessageEvent>(kEngineConnection, "x", "A", EventType::FxModuleEvent,
                                                                    EventID::FxConfigMessageSent, IVTXMessagePtr());
                    },
                    {}, true, false, 0},
        RoutingCase{"plainMessageNotLocal", false, [] { return boost::make_shared<CVTXMessage>(kEngineConnection, "x", "A"); }, {}, true, false, 0},
        RoutingCase{"namedConnectionOnly", false,
                    [] { return Event(kEngineConnection, "x", "A", EventType::ApplicationEvent, EventID::InfoMessage); },
                    {kGUIConnection}, true, false, 0},
        RoutingCase{"namedConnectionMissing", false,
                    [] { return Event(kEngineConnection, "x", "A", EventType::ApplicationEvent, EventID::InfoMessage); },
                    {"Other Connection"}, false, false, 0}),
    [](const testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

TEST(RoutingRules, BroadcastReachesEveryoneButTheSender)
{
    TwoSides sides;
    TestModule a(sides.engine, "A"), b(sides.engine, "B"), c(sides.engine, "C");
    // The sender is a's module ID, so the broadcast reaches b and c once each and skips a.
    auto event = Event(kEngineConnection, a.GetModuleID(), kBroadcastAddress, EventType::GeneralEvent, EventID::ModuleStoreParameters);
    sides.engine.controller()->SendMessage(event);
    EXPECT_EQ(Count(a), 0);
    EXPECT_EQ(Count(b), 1);
    EXPECT_EQ(Count(c), 1);
}

TEST(RoutingRules, FirstModuleOfANameUnlessItIsTheSender)
{
    TwoSides sides;
    TestModule first(sides.engine, "A"), second(sides.engine, "A");
    // Addressed by name, the query goes only to the first registered "A".
    auto toFirst = Config(kGUIConnection, "gui", "A", CmdQuery, CVTXSerializablePtr(new TestChild()));
    sides.gui.controller()->SendMessage(toFirst);
    EXPECT_TRUE(GotMessage(first, toFirst));
    EXPECT_FALSE(GotMessage(second, toFirst));
    // When the first "A" is the sender, routing skips it and picks the next module of that name.
    auto fromFirst = Config(kGUIConnection, first.GetModuleID(), "A", CmdQuery, CVTXSerializablePtr(new TestChild()));
    sides.gui.controller()->SendMessage(fromFirst);
    EXPECT_FALSE(GotMessage(first, fromFirst));
    EXPECT_TRUE(GotMessage(second, fromFirst));
}

TEST(RoutingRules, VisitedMessagesAreDropped)
{
    TwoSides sides;
    TestModule a(sides.engine, "A");
    auto message = Config(kGUIConnection, "gui", "A", CmdQuery, CVTXSerializablePtr(new TestChild()));
    // The same message object is dispatched twice and posted once but arrives once, because a
    // message this controller has already handled is dropped.
    sides.engine.controller()->DispatchMessage(message);
    sides.engine.controller()->DispatchMessage(message);
    sides.engine.controller()->PostMessage(message);
    sides.engine.controller()->ProcessQueues();
    EXPECT_EQ(Count(a), 1);
}

TEST(RoutingRules, ConnectionsAddRemove)
{
    TwoSides sides;
    auto controller = sides.gui.controller();
    // After the add the list holds two connections; removing a connection that was never added
    // leaves the count at two.
    controller->AddConnection(&sides.engine);
    EXPECT_EQ(controller->GetConnections().size(), 2u);
    TestConnection other("Other", "Other Controller");
    controller->RemoveConnection(&other);
    EXPECT_EQ(controller->GetConnections().size(), 2u);
    controller->RemoveConnection(&sides.engine);
    EXPECT_EQ(controller->GetConnections().size(), 1u);
    controller->RemoveAllConnections();
    EXPECT_TRUE(controller->GetConnections().empty());
}

TEST(RoutingRules, WorkerThreadMessagesWaitForTheCreatorThread)
{
    TwoSides sides;
    TestModule guiModule(sides.gui, "A");
    auto event = Event(kEngineConnection, "worker", "A", EventType::GeneralEvent, EventID::ModuleStoreParameters);
    // This thread is not the controller's creator, so its drains leave the event queued.
    std::thread([&] {
        sides.gui.controller()->SendMessage(event);
        // Draining on a thread that is not the creator's delivers nothing and
        // keeps the message for the creator thread.
        sides.gui.controller()->ProcessQueues();
        sides.gui.controller()->ProcessQueues();
    }).join();
    EXPECT_EQ(Count(guiModule), 0);
    sides.gui.controller()->ProcessQueues();
    sides.gui.controller()->ProcessQueues();
    EXPECT_EQ(Count(guiModule), 1);
}

TEST(RoutingRules, PeerMessagesFromAWorkerAreDeliveredOnce)
{
    TwoSides sides;
    TestModule engineModule(sides.engine, "A");
    auto message = Config(kGUIConnection, "gui", "A", CmdQuery, CVTXSerializablePtr(new TestChild()));
    // Sent from a worker, the message is not delivered to the engine module at once; the engine's
    // drains on the creator thread then deliver it exactly once.
    std::thread([&] { sides.gui.controller()->SendMessage(message); }).join();
    EXPECT_EQ(Count(engineModule), 0);
    sides.engine.controller()->ProcessQueues();
    sides.engine.controller()->ProcessQueues();
    EXPECT_EQ(Count(engineModule), 1);
}

TEST(ParameterChanges, QueuedOnBothSidesAndForwardedToTheSink)
{
    TwoSides sides;
    RecordingSink sink;
    sides.gui.controller()->SetMessageSink(&sink);
    TestModule guiSender(sides.gui, "Fx"), guiOther(sides.gui, "Fx");
    TestModule engineFx(sides.engine, "Fx"), engineSecond(sides.engine, "Fx");
    sides.Drain();  // publishes the registrations to other threads
    // The change reaches the other GUI "Fx" and the first engine "Fx", but not the sender or the
    // second engine "Fx". The engine module sees the connection, index and value with six
    // decimals, while the sink gets "Fx,3,0.5" under the code 0x100001.
    guiSender.NotifyParameterChange(3, 0.5);
    EXPECT_EQ(guiOther.parameterCount, 0);  // nothing before the drains
    sides.Drain();
    EXPECT_EQ(guiSender.parameterCount, 0);
    EXPECT_EQ(guiOther.parameterCount, 1);
    EXPECT_EQ(engineFx.parameterCount, 1);
    EXPECT_EQ(engineSecond.parameterCount, 0);
    EXPECT_EQ(engineFx.parameters.front(), "GUI Connection,3,0.500000");
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].code, 0x100001);
    EXPECT_EQ(sink.messages[0].text, "Fx,3,0.5");

    // With noSink and noLocalQueue set, the change skips the sink and the GUI modules yet still
    // reaches the engine module, whose count goes from 1 to 2.
    sParameterChange quiet("Fx", kGUIConnection, "nobody", 1, 1e-7);
    quiet.noSink = true;
    quiet.noLocalQueue = true;
    sides.gui.controller()->SendParameterChange(quiet);
    sides.Drain();
    EXPECT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(guiSender.parameterCount, 0);
    EXPECT_EQ(engineFx.parameterCount, 2);

    // Forwarding directly still reaches the sink despite noSink; 1e-7 is printed as "1e-07".
    sides.gui.controller()->ForwardParameterChangeToSink(quiet);
    EXPECT_EQ(sink.messages.back().text, "Fx,1,1e-07");
}

// A program loaded, its settings sent and the driver started in one go on the
// creator thread: the audio thread's drain finds the new modules.
TEST(ParameterChanges, AudioThreadSeesModulesRegisteredBeforeTheChangeWasQueued)
{
    TwoSides sides;
    auto module = std::make_unique<TestModule>(sides.engine, "Fx");
    // The module is registered before the change is queued, so a drain on a separate thread finds
    // it.
    sides.gui.controller()->SendParameterChange(sParameterChange("Fx", kGUIConnection, "gui", 0, 1.0));
    std::thread([&] { sides.engine.controller()->ProcessQueues(); }).join();
    EXPECT_EQ(module->parameterCount, 1);
    auto second = std::make_unique<TestModule>(sides.engine, "Second");
    sides.engine.controller()->PostParameterChange(sParameterChange("Second", kGUIConnection, "gui", 2, 0.5));
    std::thread([&] { sides.engine.controller()->ProcessQueues(); }).join();
    EXPECT_EQ(second->parameterCount, 1);
    // With the Fx module destroyed, a change addressed to "Fx" reaches no module and leaves
    // "Second" unchanged.
    module.reset();
    sides.engine.controller()->PostParameterChange(sParameterChange("Fx", kGUIConnection, "gui", 0, 1.0));
    std::thread([&] { sides.engine.controller()->ProcessQueues(); }).join();
    EXPECT_EQ(second->parameterCount, 1);
}

// Routing by name finds the module a walk of the registry in registration
// order would: the first live one of that name that is not the sender. Modules
// share names, some are gone, one is renamed; changes are drained on the audio
// thread and on the creator thread, messages on the creator thread.
TEST(ParameterChanges, EveryChangeReachesTheModuleAWalkOfTheRegistryFinds)
{
    TwoSides sides;
    std::vector<std::unique_ptr<TestModule>> modules;
    // Names cycle by i % 5, so for example indexes 0, 5, 10, 15 and 20 are "M0" and 3, 8, 13, 18
    // and 23 are "M3".
    for (int i = 0; i < 24; ++i)
        modules.push_back(std::make_unique<TestModule>(sides.engine, "M" + std::to_string(i % 5)));
    modules[0].reset();  // the first "M0" and a later "M3" are gone
    modules[8].reset();
    modules[6]->SetName("M4");  // an "M1" renamed: now the second "M4"
    modules[2]->SetName("M2");  // the same name again changes nothing
    sides.Drain();

    // "None" matches no module, so the reference returns null and every module must gain nothing.
    std::vector<std::string> names = {"M0", "M1", "M2", "M3", "M4", "None"};
    // Reference: the walk.
    auto expected = [&](const std::string& name, const std::string& sender) -> TestModule* {
        std::vector<TestModule*> order;
        for (auto& m : modules)
            if (m)
                order.push_back(m.get());
        for (TestModule* m : order)
            if (m->GetName() == name && m->GetModuleID() != sender)
                return m;
        return nullptr;
    };
    struct Round {
        const char* how;
        std::function<void()> drain;
    };
    const std::vector<Round> rounds = {
        {"audio thread", [&] { std::thread([&] { sides.engine.controller()->ProcessParameterQueue(); }).join(); }},
        {"creator thread", [&] { sides.engine.controller()->ProcessParameterQueue(); }},
    };
    for (const Round& round : rounds) {
        for (const std::string& name : names) {
            TestModule* first = expected(name, "gui");
            // Each name is sent once from "gui" and once from its first match, so the
            // skip-the-sender rule must pick the next module of that name; "x" stands in as sender
            // when no module matches.
            for (const std::string& sender : {std::string("gui"), first ? first->GetModuleID() : std::string("x")}) {
                // Counts are snapshotted before each change, so only this change's deliveries are
                // measured.
                std::vector<int> before;
                for (auto& m : modules)
                    before.push_back(m ? m->parameterCount.load() : 0);
                sides.engine.controller()->PostParameterChange(sParameterChange(name, kGUIConnection, sender, 1, 0.5));
                round.drain();
                TestModule* want = expected(name, sender);
                for (std::size_t i = 0; i < modules.size(); ++i) {
                    if (!modules[i])
                        continue;
                    const int got = modules[i]->parameterCount.load() - before[i];
                    // Exactly the expected module gains one change, and every other live module
                    // gains none.
                    EXPECT_EQ(got, modules[i].get() == want ? 1 : 0)
                        << round.how << ": " << name << " from " << sender << ", module " << i;
                }
            }
        }
    }
    for (const std::string& name : names) {
        TestModule* want = expected(name, "gui");
        // Config queries take the same name lookup, so the same module must receive each one.
        auto query = Config(kGUIConnection, "gui", name, CmdQuery, CVTXSerializablePtr(new TestChild()));
        StderrCapture err;  // "None" names no module and no record
        sides.gui.controller()->SendMessage(query);
        for (std::size_t i = 0; i < modules.size(); ++i) {
            if (modules[i]) {
                EXPECT_EQ(GotMessage(*modules[i], query), modules[i].get() == want) << name << ", module " << i;
            }
        }
        if (want) {
            // FindModule must return the same module the walk finds with "gui" as the sender.
            EXPECT_EQ(sides.engine.controller()->FindModule(name), want);
        }
    }
    EXPECT_EQ(sides.engine.controller()->FindModule("None"), nullptr);
}

// The GUI thread's timer takes the messages while the audio thread takes the
// parameter changes: each drain leaves the other queue alone.
TEST(ParameterChanges, MessagesAndParameterChangesDrainApart)
{
    TwoSides sides;
    auto controller = sides.engine.controller();
    TestModule module(sides.engine, "A");
    std::thread([&] {
        // Both the event and the change are queued from a worker, and the message drain on that
        // thread delivers nothing.
        controller->SendMessage(Event(kEngineConnection, "worker", "A", EventType::GeneralEvent,
                                      EventID::ModuleStoreParameters));
        controller->PostParameterChange(sParameterChange("A", kGUIConnection, "gui", 1, 0.5));
        controller->ProcessMessageQueue();  // not the creator thread: nothing
    }).join();
    EXPECT_EQ(Count(module), 0);

    // The creator's message drain delivers the event and leaves the parameter change queued.
    controller->ProcessMessageQueue();
    EXPECT_EQ(Count(module), 1);
    EXPECT_EQ(module.parameterCount.load(), 0);
    // Draining the parameter queue on another thread delivers the change without touching the
    // message count.
    std::thread([&] { controller->ProcessParameterQueue(); }).join();
    EXPECT_EQ(module.parameterCount.load(), 1);
    EXPECT_EQ(Count(module), 1);
}

// A message queued for the creator thread, or a module registered, makes the
// controller's descriptor readable, so that thread may sleep until then: from
// whichever thread it was queued, and never lost to a wake-up taken while
// others were queueing.
TEST(WorkQueuedWakeUp, MessagesFromOtherThreadsWakeTheCreatorThread)
{
    TwoSides sides;
    auto controller = sides.engine.controller();
    TestModule module(sides.engine, "A");
    // A zero-timeout poll reports whether the descriptor is readable right now without blocking.
    const auto readable = [fd = controller->WorkQueuedDescriptor()] {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    };
    ASSERT_GE(controller->WorkQueuedDescriptor(), 0);
    // Every thread sees the same descriptor value.
    std::thread([&] { EXPECT_EQ(controller->WorkQueuedDescriptor(), controller->WorkQueuedDescriptor()); }).join();
    EXPECT_FALSE(readable());
    const auto store = [] {
        return Event(kEngineConnection, "worker", "A", EventType::GeneralEvent, EventID::ModuleStoreParameters);
    };

    // Sent on another thread, posted by a peer, or a driver's own request.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"sent", [&] { controller->SendMessage(store()); }},
        {"posted", [&] { controller->PostMessage(store()); }},
        {"signalled", [&] { controller->SignalWorkQueued(); }},
    };
    for (const auto& [what, queue] : cases) {
        SCOPED_TRACE(what);
        // Two queued items leave the descriptor readable once, and a single TakeWorkQueuedSignal
        // clears it.
        std::thread(queue).join();
        std::thread(queue).join();  // one wake-up for both
        EXPECT_TRUE(readable());
        controller->TakeWorkQueuedSignal();
        EXPECT_FALSE(readable());
        // Draining here gives each case an empty queue; "sent" and "posted" deliver two messages
        // each and "signalled" none, hence the total of 4.
        controller->ProcessMessageQueue();
    }
    EXPECT_EQ(Count(module), 4);
    {
        // Registering a module also makes the descriptor readable; the module is destroyed when
        // the block ends, after the drain.
        TestModule later(sides.engine, "B");
        EXPECT_TRUE(readable()) << "a registration waits for the next drain";
        controller->TakeWorkQueuedSignal();
        controller->ProcessMessageQueue();
    }

    // Four threads queue while this one drains only when woken: once they
    // are done, no message may be left waiting without a wake-up.
    constexpr int kPerThread = 2000;
    std::atomic<bool> go{false};
    std::atomic<int> done{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
                controller->SendMessage(store());
            ++done;
        });
    go = true;
    // finished is read before the poll, so if the descriptor is not readable after all senders are
    // done, every wake-up has already been taken and drained, and the loop may stop.
    while (true) {
        const bool finished = done.load() == 4;
        if (readable()) {
            controller->TakeWorkQueuedSignal();
            controller->ProcessMessageQueue();
        } else if (finished) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    for (auto& t : senders)
        t.join();
    // Four messages from the earlier cases plus 8000 from the senders; HasQueuedWork then confirms
    // nothing is left behind.
    EXPECT_EQ(Count(module), 4 + 4 * kPerThread) << "a message waited without a wake-up";
    EXPECT_FALSE(controller->HasQueuedWork());
}

TEST(ConfigAccess, GuiAsksTheEngineController)
{
    TwoSides sides;
    TestModule engineModule(sides.engine, "A");
    engineModule.record().value = 7;
    // The GUI controller answers config lookups by asking the engine side's module.
    EXPECT_EQ(sides.gui.controller()->GetConfig("A"), engineModule.GetConfig());
    double value = 0;
    // A found module gives 3 and an unknown name gives 1.
    EXPECT_EQ(sides.gui.controller()->GetModuleParameter("A", 0, &value), 3);
    EXPECT_EQ(sides.gui.controller()->GetModuleParameter("none", 0, &value), 1);
    // A connection with no peer finds neither the config nor the parameter.
    TestConnection lonely(kGUIConnection, kGUIController);
    EXPECT_FALSE(lonely.controller()->GetConfig("A"));
    EXPECT_EQ(lonely.controller()->GetModuleParameter("A", 0, &value), 1);
}

// One thread drains the engine controller as the audio thread will, while the
// creator thread builds and destroys modules and others send.
TEST(ControllerStress, DrainWhileModulesComeAndGo)
{
    TwoSides sides;
    auto controller = sides.engine.controller();
    TestModule steady(sides.engine, "Steady");
    sides.Drain();
    std::atomic<bool> stop{false};
    // The simulated audio thread drains continuously and once more after stop, so work posted late
    // is not left behind.
    std::thread audio([&] {
        while (!stop.load())
            controller->ProcessQueues();
        controller->ProcessQueues();
    });
    constexpr int kChanges = 20000;
    std::thread sender([&] {
        for (int i = 0; i < kChanges; ++i)
            controller->PostParameterChange(sParameterChange("Steady", kGUIConnection, "gui", i, 0.5));
    });
    std::thread poster([&] {
        for (int i = 0; i < 2000; ++i)
            sides.gui.controller()->SendMessage(Config(kGUIConnection, "gui", "Steady", CmdQuery, CVTXSerializablePtr(new TestChild())));
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < until) {
        // Each round registers a module, queues a change for it, drains on the creator thread and
        // destroys the module, racing the audio thread's drains.
        auto transient = std::make_unique<TestModule>(sides.engine, "Transient");
        controller->PostParameterChange(sParameterChange("Transient", kGUIConnection, "gui", 0, 0.0));
        controller->ProcessQueues();  // creator drain: publishes and delivers messages
        transient.reset();
        ++rounds;
    }
    sender.join();
    poster.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to 10 seconds for the audio thread to deliver all 20000 Steady changes before
    // stopping it.
    while (steady.parameterCount.load() < kChanges && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop = true;
    audio.join();
    // A final creator drain delivers any remaining queries, so Steady has all 2000 of them.
    controller->ProcessQueues();
    EXPECT_EQ(steady.parameterCount.load(), kChanges);
    EXPECT_EQ(Count(steady), 2000);
    // More than 10 rounds shows that modules were created and destroyed while the other threads
    // were draining and sending.
    EXPECT_GT(rounds, 10);
}

}  // namespace
