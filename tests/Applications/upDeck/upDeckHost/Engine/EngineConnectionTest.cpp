// The engine connection's thread rule: messages are handled on the GUI thread,
// at once there and after the next drain when they come from another thread.
#include <gtest/gtest.h>

#include <thread>

#include "EngineHarness.h"
#include "Engine/VTXupDeckHostApp.h"

using namespace Veltrix;

namespace {

// The address the spy modules register under, so events aimed at it reach only the spy.
const char kSpyAddress[] = "<dict><key>Spy</key></dict>";

class EngineConnectionTest : public EngineTest {
protected:
    // A general module-update event from the GUI connection, aimed at the given address.
    static IVTXMessagePtr Event(const std::string& address)
    {
        return boost::make_shared<CVTXEvent>(kGUIConnection, "test", address, EventType::GeneralEvent,
                                             EventID::ModuleUpdate);
    }
    // Runs the work on a new thread and joins it before returning. Whatever the test checks next
    // has either happened on that thread or been left queued.
    static void OnWorker(const std::function<void()>& work)
    {
        std::thread worker(work);
        worker.join();
    }
};

TEST_F(EngineConnectionTest, IdentityAndController)
{
    // An engine connection that has not been started already has its controller, but holds no
    // application config or root module yet.
    CVTXApplicationConnection engine;
    EXPECT_EQ(engine.GetName(), "Engine Connection");
    ASSERT_TRUE(engine.GetController());
    EXPECT_EQ(engine.GetController()->GetName(), "Engine Controller");
    EXPECT_FALSE(engine.GetApplicationConfig());
    EXPECT_FALSE(engine.GetRootModule());
}

TEST_F(EngineConnectionTest, WorkerMessagesWaitForTheDrainOnTheGUIThread)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    SpyModule spy(linked.Controller(), kSpyAddress, kEngineConnection);
    const auto guiThread = std::this_thread::get_id();

    // Delivered on the GUI thread, the event is handled at once, so the count can be asserted
    // immediately.
    linked.engine->DeliverMessage(Event(kSpyAddress));
    ASSERT_EQ(spy.Count(), 1u);

    // The same delivery from a worker only queues the event, so the count stays 1.
    OnWorker([&] { linked.engine->DeliverMessage(Event(kSpyAddress)); });
    EXPECT_EQ(spy.Count(), 1u);
    // A drain on another thread hands no message to the modules.
    OnWorker([&] { linked.Controller()->ProcessQueues(); });
    EXPECT_EQ(spy.Count(), 1u);
    // A drain on the GUI thread hands the queued event over, and both handlings ran on the GUI
    // thread.
    linked.Controller()->ProcessQueues();
    ASSERT_EQ(spy.Count(), 2u);
    EXPECT_EQ(spy.handled[0].thread, guiThread);
    EXPECT_EQ(spy.handled[1].thread, guiThread);
}

TEST_F(EngineConnectionTest, EngineMessagesFromAWorkerReachTheGUIAtItsDrain)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    // Messages received before the worker sends are skipped by the search below.
    const std::size_t atStart = linked.guiRoot.Count();
    CVTXModule& root = *linked.engine->GetRootModule();

    OnWorker([&] {
        root.SendConfigMessage(kEngineConnection, root.GetModuleID(), kWholeConfigAddress, CmdSet, root.GetConfig());
    });
    // Other engine modules (the plug-in scan) may report to the GUI meanwhile;
    // only the root module's configuration message is looked for.
    auto rootMessage = [&]() -> const ReceivedMessage* {
        for (std::size_t i = atStart; i < linked.guiRoot.Count(); ++i)
            if (linked.guiRoot.handled[i].message->GetSenderID() == root.GetModuleID() &&
                linked.guiRoot.handled[i].message->GetMessageType() == MessageTypeConfig)
                return &linked.guiRoot.handled[i];
        return nullptr;
    };
    EXPECT_EQ(rootMessage(), nullptr);
    // DrainUntil keeps draining the GUI side until the predicate holds. It is asserted because the
    // next line dereferences the found message.
    ASSERT_TRUE(linked.gui.DrainUntil([&] { return rootMessage() != nullptr; }));
    EXPECT_EQ(rootMessage()->thread, linked.gui.Thread());
}

TEST_F(EngineConnectionTest, ParameterChangesAreDispatchedOnTheCallingThread)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    // The spy overrides OnParameterChange to record the calling thread and the change itself.
    struct ParameterSpy : SpyModule {
        using SpyModule::SpyModule;
        int OnParameterChange(const std::string&, int index, double value) override
        {
            thread = std::this_thread::get_id();
            // Packs index and value into one number: index 3 with value 0.5 gives 3.5.
            last = index + value;
            return 0;
        }
        std::thread::id thread;
        double last = 0;
    } spy(linked.Controller(), kSpyAddress, kEngineConnection);
    linked.Controller()->ProcessQueues();  // publishes the new module to other threads

    std::thread::id worker;
    OnWorker([&] {
        worker = std::this_thread::get_id();
        linked.engine->DeliverParameterChange(sParameterChange(kSpyAddress, kGUIConnection, "test", 3, 0.5));
    });
    // The change was handled before the worker was joined and on the worker itself, so parameter
    // changes do not wait for a drain.
    EXPECT_EQ(spy.last, 3.5);
    EXPECT_EQ(spy.thread, worker);
}

}  // namespace
