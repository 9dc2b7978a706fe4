/*
 * Provides a test harness that links two in-process connections as peers, plus a module and a sink
 * that record what reaches them. Each TestConnection owns a CVTXHostController. A message
 * delivered on the thread that built the connection is dispatched at once; from any other thread
 * it is posted and waits in the controller's queue. TwoSides::Drain then calls ProcessQueues on
 * both controllers. TestModule keeps messages, parameter changes and callback names so tests can
 * check them afterwards.
 */
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AllKindsRecord.h"
#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "VTXModule.h"

namespace Veltrix {

// One side of the program for the tests: a named connection that owns its
// controller and delivers at once on its creator thread, queued otherwise.
class TestConnection : public IVTXConnection {
public:
    // m_thread holds the constructing thread's id, so a connection built on the test thread
    // dispatches synchronously when the test delivers to it.
    TestConnection(const std::string& name, const std::string& controllerName)
        : m_name(name), m_thread(std::this_thread::get_id())
    {
        // The controller is handed this connection's address as its owner.
        m_controller = boost::make_shared<CVTXHostController>(this, controllerName, 0, false);
    }
    std::string GetName() override { return m_name; }
    // A message posted from another thread is only handled when ProcessQueues runs on this
    // controller, for example through TwoSides::Drain.
    void DeliverMessage(boost::shared_ptr<IVTXMessage> message) override
    {
        if (std::this_thread::get_id() == m_thread)
            m_controller->DispatchMessage(message);
        else
            m_controller->PostMessage(message);
    }
    // Parameter changes skip the thread check and are always dispatched directly.
    void DeliverParameterChange(const sParameterChange& change) override { m_controller->DispatchParameterChange(change); }
    // Connect does nothing and always reports 0.
    int Connect(const std::string&, CVTXSerializablePtr) override { return 0; }
    void AddConnection(IVTXConnection* peer) override { m_controller->AddConnection(peer); }
    boost::shared_ptr<IVTXController> GetController() override { return m_controller; }
    // Returns the public config field, which stays empty until a test assigns it.
    CVTXSerializablePtr GetApplicationConfig() override { return config; }

    boost::shared_ptr<CVTXHostController> controller() { return m_controller; }
    CVTXSerializablePtr config;

private:
    std::string m_name;
    std::thread::id m_thread;
    boost::shared_ptr<CVTXHostController> m_controller;
};

// Pairs a GUI side and an engine side, each registered with the other by raw address.
struct TwoSides {
    TestConnection gui{kGUIConnection, kGUIController};
    TestConnection engine{kEngineConnection, kEngineController};
    TwoSides()
    {
        gui.AddConnection(&engine);
        engine.AddConnection(&gui);
    }
    // The engine queue is drained before the GUI queue. A message the engine sends to the GUI
    // while draining can therefore be handled in the same call, but a GUI reply to the engine
    // waits for the next Drain.
    void Drain()
    {
        engine.controller()->ProcessQueues();
        gui.controller()->ProcessQueues();
    }
};

// A module that records what reaches it.
class TestModule : public CVTXModule {
public:
    // With withRecord false the module has no config record, so record() must not be called until
    // Initialize supplies one.
    TestModule(TestConnection& side, const std::string& name, bool withRecord = true)
        : CVTXModule(side.GetController(), name, side.GetName())
    {
        if (withRecord)
            SetConfigRecord(CVTXSerializablePtr(new TestChild()));
    }
    // Shutdown runs in the destructor body, before the recording members below are destroyed.
    ~TestModule() override { Shutdown(); }

    // Replaces the TestChild set in the constructor with whatever record is passed in.
    int Initialize(CVTXSerializablePtr config) override
    {
        SetConfigRecord(config);
        return 0;
    }
    int ApplyConfig(CVTXSerializablePtr) override
    {
        ++applied;
        return 0;
    }
    // Guarded by mutex because changes may arrive off the test thread. Entries read
    // "connection,index,value", and to_string writes six decimals: ("GUI", 3, 0.5) becomes
    // "GUI,3,0.500000". parameterCount is atomic so a test can poll it without the lock.
    int OnParameterChange(const std::string& connection, int index, double value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        parameters.push_back(connection + "," + std::to_string(index) + "," + std::to_string(value));
        ++parameterCount;
        return 0;
    }
    // The message is stored under the lock, and the lock is released before the base class handles
    // the message. The base handling therefore never runs while mutex is held.
    void ProcessMessage(IVTXMessagePtr message) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(message);
        }
        CVTXModule::ProcessMessage(message);
    }
    // Unlike received and parameters, calls is appended to without taking mutex.
    int OnDelete() override
    {
        calls.push_back("OnDelete");
        return 0;
    }
    int OnAddConfig(CVTXSerializablePtr) override
    {
        calls.push_back("OnAddConfig");
        return 0;
    }
    int OnAddConfigText(const std::string&) override
    {
        calls.push_back("OnAddConfigText");
        return 0;
    }
    void OnDriverStart() override { calls.push_back("OnDriverStart"); }
    void OnDriverResync(VTXLong v) override { calls.push_back("OnDriverResync " + std::to_string(v)); }
    void OnInfoMessage(const std::string& text) override { calls.push_back("OnInfoMessage " + text); }
    void OnErrorMessage(const std::string& text) override { calls.push_back("OnErrorMessage " + text); }
    void OnModuleUpdate(const std::string& name) override { calls.push_back("OnModuleUpdate " + name); }

    // Valid only while the config record really is a TestChild, because static_cast does no type
    // check.
    TestChild& record() { return static_cast<TestChild&>(*GetConfig()); }

    std::mutex mutex;
    std::vector<IVTXMessagePtr> received;
    std::vector<std::string> calls;
    std::vector<std::string> parameters;
    std::atomic<int> parameterCount{0};
    int applied = 0;
};

// Records what a controller hands to its sink.
class RecordingSink : public IVTXMessageSink {
public:
    // Copies each sink message in arrival order, without locking.
    void OnSinkMessage(sSinkMessage& message) override { messages.push_back(message); }
    std::vector<sSinkMessage> messages;
};

}  // namespace Veltrix
