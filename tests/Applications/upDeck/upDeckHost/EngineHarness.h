#pragma once

#include <fstream>
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "AudioIO/VTXClock.h"
#include "TestEnv.h"
#include "VTXApplicationCfg.h"
#include "VTXConfigAddress.h"
#include "Engine/VTXApplicationConnection.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "VTXMessage.h"
#include "VTXModule.h"
#include "VTXPlatformRegistry.h"

namespace Veltrix {

// What reached the GUI side, and on which thread.
struct ReceivedMessage {
    IVTXMessagePtr message;
    std::thread::id thread;
};

// The GUI side as the main program has it: "GUI Connection" with its "GUI
// Controller", dispatching at once on its own thread and queueing from other
// threads until the next drain (every 50 ms, or when the test drains).
class TestGUIConnection : public IVTXConnection {
public:
    TestGUIConnection()
        : m_controller(boost::make_shared<CVTXHostController>(this, kGUIController, 0, false)),
          m_thread(std::this_thread::get_id())
    {
    }
    ~TestGUIConnection() override { m_controller->RemoveAllConnections(); }

    std::string GetName() override { return kGUIConnection; }
    void DeliverMessage(IVTXMessagePtr message) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back({message, std::this_thread::get_id()});
        }
        if (std::this_thread::get_id() == m_thread)
            m_controller->DispatchMessage(message);
        else
            m_controller->PostMessage(message);
    }
    void DeliverParameterChange(const sParameterChange& change) override { m_controller->DispatchParameterChange(change); }
    int Connect(const std::string&, CVTXSerializablePtr) override { return 0; }
    void AddConnection(IVTXConnection* peer) override { m_controller->AddConnection(peer); }
    boost::shared_ptr<IVTXController> GetController() override { return m_controller; }
    CVTXSerializablePtr GetApplicationConfig() override { return m_config; }
    void LoadApplicationCfg() override { m_config = m_controller->GetConfig(kWholeConfigAddress); }

    void Drain() { m_controller->ProcessQueues(); }
    // Drains every 50 ms on the calling thread until `done` holds; false when
    // it still does not after the time.
    bool DrainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            Drain();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::vector<ReceivedMessage> Received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // The configuration messages that arrived for an address.
    std::vector<boost::shared_ptr<CVTXConfigMessage>> ConfigMessages(const std::string& address)
    {
        std::vector<boost::shared_ptr<CVTXConfigMessage>> out;
        for (const auto& r : Received())
            if (auto config = boost::dynamic_pointer_cast<CVTXConfigMessage>(r.message))
                if (config->GetAddress() == address)
                    out.push_back(config);
        return out;
    }
    // The IDs of the events that arrived, in order, with their addresses.
    std::vector<std::string> EventLines()
    {
        std::vector<std::string> out;
        for (const auto& r : Received())
            if (auto event = boost::dynamic_pointer_cast<CVTXEvent>(r.message))
                out.push_back(event->GetEventType() + " " + event->GetEventID() + " " + event->GetAddress());
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.clear();
    }
    std::thread::id Thread() const { return m_thread; }

private:
    boost::shared_ptr<CVTXHostController> m_controller;
    std::thread::id m_thread;
    CVTXSerializablePtr m_config;
    std::mutex m_mutex;
    std::vector<ReceivedMessage> m_received;
};

// A module that records the messages it handles and the thread it handles them on.
class SpyModule : public CVTXModule {
public:
    SpyModule(boost::shared_ptr<IVTXController> controller, const std::string& name, const std::string& connection)
        : CVTXModule(std::move(controller), name, connection)
    {
    }
    ~SpyModule() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    void ProcessMessage(IVTXMessagePtr message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handled.push_back({message, std::this_thread::get_id()});
    }
    int OnModuleStoreParameters() override
    {
        if (onStore)
            onStore();
        return 0;
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return handled.size();
    }

    std::vector<ReceivedMessage> handled;
    std::function<void()> onStore;

private:
    std::mutex m_mutex;
};

class InstantClock : public IVTXClock {
public:
    void Sleep(int) override {}
};

// Every engine test runs in its own folders: HOME, the XDG folders (the
// machine-wide settings among them) and the registry stores, and the program
// sits in "<root>/prog/NotaviKALX".
class EngineTest : public testing::Test {
protected:
    EngineTest()
    {
        env.Set("HOME", root / "home");
        env.Set("XDG_CONFIG_HOME", root / "home/.config");
        env.Set("XDG_DATA_HOME", root / "home/.local/share");
        env.Set("XDG_CACHE_HOME", root / "home/.cache");
        env.Set("XDG_CONFIG_DIRS", root / "etc/xdg");
        env.Set("XDG_DATA_DIRS", root / "usr/share");
        env.Set("XDG_RUNTIME_DIR", root / "run");
        env.Set("username", "tester");
        std::filesystem::create_directories(root / "home");
        std::filesystem::create_directories(root / "prog");
        Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, root / "registry/machine.ini");
        Platform::SetRegistryStoreFile(Platform::RegistryStore::User, root / "registry/user.ini");
        // No JACK server comes up for these tests, and its start-up waits are skipped.
        std::filesystem::create_directories(root / "registry");
        std::ofstream(root / "registry/machine.ini")
            << "[Software\\Veltrona\\Notavi KALX]\nJackServerName=kalx-engine-test\nJackStartCommand=true\n";
        SetEngineClock(std::make_shared<InstantClock>());
    }
    ~EngineTest() override
    {
        SetEngineClock(nullptr);
        Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, "");
        Platform::SetRegistryStoreFile(Platform::RegistryStore::User, "");
    }

    std::string ProgramPath() const { return root / "prog/NotaviKALX"; }
    std::string ProgramFolder() const { return root / "prog"; }
    std::string ProfileFolder() const { return root / "home/.local/share/Veltrona/Notavi KALX"; }
    std::string PreferencesFile() const { return ProfileFolder() + "/Preferences.plist"; }
    std::string CourtsListFile() const { return ProgramFolder() + "/CourtsList.plist"; }
    std::string MachineSettingsFile() const { return root / "etc/xdg/Veltrona/Notavi KALX/UserProfilesFolder.ini"; }

    TempDir root;
    ScopedEnv env;
};

// The engine and the GUI side linked as the main program links them.
struct LinkedEngine {
    TestGUIConnection gui;
    // The GUI side's holder of the application configuration.
    SpyModule guiRoot{gui.GetController(), kWholeConfigAddress, kGUIConnection};
    std::unique_ptr<CVTXApplicationConnection> engine = std::make_unique<CVTXApplicationConnection>();
    LinkedEngine()
    {
        engine->AddConnection(&gui);
        gui.AddConnection(engine.get());
    }
    ~LinkedEngine() { Stop(); }
    int Start(const std::string& programPath) { return engine->Connect(programPath, CVTXSerializablePtr()); }
    // Tears the engine down as main does at exit.
    void Stop()
    {
        gui.GetController()->RemoveAllConnections();
        engine.reset();
    }
    boost::shared_ptr<IVTXController> Controller() { return engine->GetController(); }
    // Scans a plug-in folder after the start's own scan; false when both
    // scans have not finished in time.
    bool ScanPlugIns(const std::string& folder)
    {
        gui.GetController()->SendMessage(boost::make_shared<CVTXDataEvent<std::string>>(
            kGUIConnection, "", kVSTHostAddress, EventType::PlugInHostEvent, EventID::PlugInScanPathsStart, folder),
            std::vector<std::string>());
        const std::string finished = std::string(" ") + EventID::PlugInScanFinished + " ";
        return gui.DrainUntil(
            [&] {
                int n = 0;
                for (const auto& line : gui.EventLines())
                    n += line.find(finished) != std::string::npos;
                return n >= 2;
            },
            std::chrono::seconds(120));
    }
};

// The value at a key path in a plist file's text: "string:text",
// "integer:5", "real:44100", "true", "false", "dict" or "array:N". A step
// "#N" takes the N-th element of an array. "missing" when there is none.
inline std::string PlistValue(const std::string& fileText, const std::vector<std::string>& path)
{
    TiXmlDocument doc;
    doc.Parse(fileText.c_str());
    const TiXmlElement* plist = doc.FirstChildElement("plist");
    const TiXmlElement* at = plist ? plist->FirstChildElement() : nullptr;
    for (const std::string& step : path) {
        if (!at)
            return "missing";
        const TiXmlElement* next = nullptr;
        if (!step.empty() && step[0] == '#') {
            int index = std::stoi(step.substr(1));
            for (next = at->FirstChildElement(); next && index > 0; next = next->NextSiblingElement())
                --index;
        } else {
            for (const TiXmlElement* key = at->FirstChildElement("key"); key; key = key->NextSiblingElement("key"))
                if (key->GetText() && step == key->GetText()) {
                    next = key->NextSiblingElement();
                    break;
                }
        }
        at = next;
    }
    if (!at)
        return "missing";
    const std::string kind = at->Value();
    if (kind == "array") {
        int n = 0;
        for (const TiXmlElement* e = at->FirstChildElement(); e; e = e->NextSiblingElement())
            ++n;
        return "array:" + std::to_string(n);
    }
    if (kind == "dict" || kind == "true" || kind == "false")
        return kind;
    return kind + ":" + (at->GetText() ? at->GetText() : "");
}

}  // namespace Veltrix
