/*
 * Builds a test fixture for the plug-in host around one shared application configuration. The
 * constructor first fills that configuration with defaults and switches off the automatic plug-in
 * scan. It then hands the configuration to the engine side. Next it attaches two recording GUI
 * modules, one at the whole-configuration address and one at the current-program address. Last,
 * unless told not to, it creates the host with the fake loader and initializes it from the
 * preferences. The helpers edit the same preferences: chain contents and effect modules of the
 * current program, scanned list items and plug-in folders. Errors and Loaded read back what the
 * two GUI modules recorded.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ControllerHarness.h"
#include "FakePlugIn.h"
#include "VTXApplicationCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXProgramCfg.h"
#include "PluginHosting/VTXVSTHost.h"

namespace Veltrix {

// Address the second GUI module listens on; Loaded() reads the events that module receives.
inline const char kProgramAddress[] = "<dict><key>Current Program</key></dict>";

// An engine side with an application configuration, the plug-in host (with a
// fake library loader) and a GUI side that records what reaches it.
struct PlugInEngine {
    TwoSides sides;
    // Given to the engine side in the constructor, so the helpers below edit the same
    // configuration that the engine and host see.
    boost::shared_ptr<CVTXApplicationCfg> app{new CVTXApplicationCfg()};
    std::shared_ptr<FakeLoader> loader = std::make_shared<FakeLoader>();
    std::unique_ptr<TestModule> guiRoot;     // application events
    std::unique_ptr<TestModule> guiProgram;  // "PlugInLoaded"
    std::unique_ptr<CVTXVSTHost> host;

    // Passing false builds the preferences and GUI modules without a host, so SetPlugInLoader and
    // Initialize are never called and host stays empty.
    explicit PlugInEngine(bool withHost = true)
    {
        app->setDefaults();
        // Cleared before the host is created and initialized from the preferences.
        HostRecord().autoVSTScanEnabled = false;
        sides.engine.config = app;
        guiRoot.reset(new TestModule(sides.gui, kWholeConfigAddress));
        guiProgram.reset(new TestModule(sides.gui, kProgramAddress));
        if (withHost) {
            host.reset(new CVTXVSTHost(Controller(), CVTXVSTHost::kAddress, kEngineConnection));
            host->SetPlugInLoader(loader);
            host->Initialize(app->Preferences().vstHost);
        }
    }
    // Drops the host in the destructor body, before any other member is destroyed, so it goes
    // while the GUI modules, loader and application it was given still exist.
    ~PlugInEngine() { host.reset(); }

    boost::shared_ptr<IVTXController> Controller() { return sides.engine.GetController(); }
    CVTXVSTHostCfg& HostRecord() { return app->Preferences().VSTHost(); }
    CVTXProgramCfg& Program() { return app->Preferences().CurrentProgram(); }
    CVTXChainContentsCfg& Contents() { return Program().ChainContents(); }

    boost::shared_ptr<CVTXChainContentCfg> Content(VTXLong id)
    {
        auto& map = Contents().contents;
        // operator[] inserts an empty entry for a new id, and the entry is filled here. Repeated
        // calls with the same id return the same content. The cast below gives null if the stored
        // entry is not a CVTXChainContentCfg.
        if (!map[id])
            map[id].reset(new CVTXChainContentCfg());
        return boost::dynamic_pointer_cast<CVTXChainContentCfg>(map[id]);
    }
    boost::shared_ptr<CVTXEffectModuleCfg> Effect(VTXLong content, VTXLong effect, const std::string& name,
                                                  const std::string& filePath = std::string())
    {
        boost::shared_ptr<CVTXEffectModuleCfg> e(new CVTXEffectModuleCfg());
        e->name = name;
        e->filePath = filePath;
        // Creates the content if needed, and replaces any module already stored at this effect
        // index.
        Content(content)->effectModules[effect] = e;
        return e;
    }
    void AddScanned(const std::string& effectName, const std::string& modulePath)
    {
        boost::shared_ptr<CVTXVSTModuleListItemCfg> item(new CVTXVSTModuleListItemCfg());
        item->effectName = effectName;
        item->modulePath = modulePath;
        // Appended as given; an entry with the same names is not looked for.
        HostRecord().vstListItems.push_back(item);
    }
    void AddFolder(const std::string& folder)
    {
        boost::shared_ptr<CVTXVSTPathCfg> path(new CVTXVSTPathCfg());
        path->vstPath = folder;
        path->isDefaultPath = false;
        // Appended as a non-default folder; duplicates are not looked for.
        HostRecord().vstPaths.push_back(path);
    }

    // Texts of the "ErrorMEssage" events that reached the GUI side.
    std::vector<std::string> Errors()
    {
        std::vector<std::string> out;
        // rfind at position 0 is a prefix test. 15 is the length of "OnErrorMessage " with its
        // space, so "OnErrorMessage Disk full" yields "Disk full".
        for (const auto& call : guiRoot->calls)
            if (call.rfind("OnErrorMessage ", 0) == 0)
                out.push_back(call.substr(15));
        return out;
    }
    // Data of the "PlugInLoaded" events that reached the GUI side.
    std::vector<std::string> Loaded()
    {
        std::vector<std::string> out;
        for (const auto& message : guiProgram->received) {
            auto* event = dynamic_cast<CVTXDataEvent<std::string>*>(message.get());
            // Keeps only string data events with this type, this id and the engine connection;
            // every other message the program module received is skipped.
            if (event && event->GetEventType() == EventType::PlugInHostEvent &&
                event->GetEventID() == EventID::PlugInLoaded && event->GetConnectionID() == kEngineConnection)
                out.push_back(event->GetData());
        }
        return out;
    }
};

}  // namespace Veltrix
