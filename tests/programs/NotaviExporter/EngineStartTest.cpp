/*
 * Starts the exporter's engine in this process against a settings sandbox. It checks the
 * preferences the engine builds, which audio driver it loads, and that it writes no preference
 * files and leaves a JACK server alone. Start wires a GUI side and an engine connection to each
 * other, then registers a module that records the ASIO interface's reports to the GUI, then
 * connects to a program path in the sandbox. SetUp saves the ASIO driver registry and turns on the
 * offline program engine. TearDown undoes both, because tests replace the registry's entries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

#include "AsioDriver.h"
#include "AudioIO/VTXAsioInterface.h"
#include "Engine/VTXApplicationConnection.h"
#include "Engine/VTXEngineSettings.h"
#include "Engine/VTXHostPreferences.h"
#include "Engine/VTXupDeckHostApp.h"
#include "ExporterStart.h"
#include "GuiFixtures.h"
#include "JackTestServer.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXConfigAddress.h"
#include "VTXVSTHostCfg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Records what the ASIO interface reports to the GUI side.
class CAsioReports : public CVTXModule {
public:
    // Because it sits at the ASIO host address on the GUI connection, parameter changes that the
    // ASIO interface sends toward the GUI arrive in OnParameterChange.
    explicit CAsioReports(boost::shared_ptr<IVTXController> controller)
        : CVTXModule(std::move(controller), kASIOHostAddress, kGUIConnection)
    {
    }
    // The module shuts down in the destructor body, while reports is still alive.
    ~CAsioReports() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    int OnParameterChange(const std::string&, int index, double value) override
    {
        reports.emplace_back(index, value);
        return 0;
    }
    std::vector<std::pair<int, double>> reports;
};

// The exporter's engine in a sandbox, built and torn down per pass.
class ExporterEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedDrivers = CVTXAsioDriverRegistry::Entries();
        SetOfflineProgramEngine(true);
        std::filesystem::create_directories(ProgramFolder());
    }
    void TearDown() override
    {
        SetOfflineProgramEngine(false);
        CVTXAsioDriverRegistry::SetEntries(m_savedDrivers);
    }

    std::string ProgramFolder() const { return m_sandbox.Root() + "/program folder"; }

    struct sPass {
        // Members are destroyed in reverse order: the engine first, then the report module, then
        // the GUI side it was built on.
        CGuiSide gui;
        std::unique_ptr<CAsioReports> asio;
        std::unique_ptr<CVTXApplicationConnection> engine;
        int result = -1;

        CVTXPreferencesCfg& Preferences() const
        {
            return *engine->GetRootModule()->GetHostPreferences()->GetPreferences();
        }
    };

    std::unique_ptr<sPass> Start()
    {
        auto pass = std::make_unique<sPass>();
        pass->asio = std::make_unique<CAsioReports>(pass->gui.Controller());
        pass->engine = std::make_unique<CVTXApplicationConnection>();
        pass->engine->AddConnection(&pass->gui);
        pass->gui.AddConnection(pass->engine.get());
        // The tests expect 0 from Connect. Draining the GUI side afterwards lets the reports be
        // checked as soon as Start returns.
        pass->result = pass->engine->Connect(ProgramFolder() + "/NotaviExporter", CVTXSerializablePtr());
        pass->gui.Drain();
        return pass;
    }

    std::vector<std::string> PlistFiles() const
    {
        std::vector<std::string> found;
        // The whole sandbox is searched, not only the program folder, so a preferences file
        // written anywhere under it is caught.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_sandbox.Root()))
            if (entry.path().extension() == ".plist")
                found.push_back(entry.path().string());
        return found;
    }

    CSettingsSandbox m_sandbox;
    std::vector<CVTXAsioDriverRegistry::Entry> m_savedDrivers;
};

TEST_F(ExporterEngine, StartsFromDefaultsAndWritesNoPreferencesInAnyPass)
{
    InstallOfflineAudioDriver();
    // A second pass must again see only defaults, which also shows that the first pass wrote
    // nothing the second picks up.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        auto run = Start();
        ASSERT_EQ(run->result, 0);
        const CVTXPreferencesCfg& preferences = run->Preferences();
        const auto& paths = preferences.VSTHost().vstPaths;
        ASSERT_EQ(paths.size(), 1u);
        const auto path = boost::dynamic_pointer_cast<CVTXVSTPathCfg>(paths.front());
        ASSERT_TRUE(path);
        EXPECT_TRUE(bool(path->isDefaultPath));
        EXPECT_EQ(path->vstPath, ProgramFolder());
        EXPECT_EQ(preferences.GeneralPreferences().programBanksDirectory,
                  m_sandbox.Documents() + "/Veltrona/NotaviExporter/");
        EXPECT_EQ(preferences.GeneralPreferences().audioDirectory.substr(0, m_sandbox.Home().size()),
                  m_sandbox.Home());
        EXPECT_NE(preferences.GeneralPreferences().audioDirectory.find("/NotaviExporter"), std::string::npos);
        // The offline driver is loaded, not started.
        const CVTXASIOCfg& asio = preferences.ASIOHost();
        EXPECT_EQ(asio.currentDriverName, kDummyDriverName);
        EXPECT_FALSE(bool(asio.running));
        // The search comes after the reset, so files written while the engine is torn down are
        // caught too.
        run.reset();
        EXPECT_TRUE(PlistFiles().empty()) << PlistFiles().front();
    }
}

TEST_F(ExporterEngine, LoadsTheFirstListedDriverThatLoadsAndReportsReadyEvenWithoutOne)
{
    std::atomic<int> thirdTried{0};
    auto offline = []() {
        CVTXNullAsioDriver::Settings settings;
        settings.manualClock = true;
        return std::unique_ptr<IVTXAsioDriver>(new CVTXNullAsioDriver(settings));
    };
    struct sCase {
        const char* what;
        std::vector<CVTXAsioDriverRegistry::Entry> drivers;
        std::string current;
    };
    // Broken returns no driver and Second loads. Third counts its calls, and thirdTried staying 0
    // shows that loading stops at the first driver that loads.
    const sCase cases[] = {
        {"configured and first fail, second loads",
         {{"Broken", [] { return std::unique_ptr<IVTXAsioDriver>(); }},
          {"Second", offline},
          {"Third", [&thirdTried, offline] { ++thirdTried; return offline(); }}},
         "Second"},
        // The driver list says so itself; no load is tried.
        {"no driver installed", {}, "No ASIO Driver Installed!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVTXAsioDriverRegistry::SetEntries(c.drivers);
        auto run = Start();
        ASSERT_EQ(run->result, 0);
        EXPECT_EQ(run->Preferences().ASIOHost().currentDriverName, c.current);
        EXPECT_EQ(thirdTried.load(), 0);
        bool ready = false;
        // Ready is a report with index 5 and value 1.0. It must arrive even when the driver list
        // is empty.
        for (const auto& report : run->asio->reports)
            ready = ready || (report.first == 5 && report.second == 1.0);
        EXPECT_TRUE(ready);
    }
}

// A court room's JACK server is left alone: the exporter neither starts one
// nor becomes a client of a running one.
TEST_F(ExporterEngine, LeavesARunningJackServerAlone)
{
    JackTestServer server(UniqueJackServerName("exporter"));
    if (!server.Start())
        GTEST_SKIP() << "no JACK server could be started";
    m_sandbox.SetEnv("JACK_DEFAULT_SERVER", server.Name());
    InstallOfflineAudioDriver();
    auto run = Start();
    ASSERT_EQ(run->result, 0);
    EXPECT_EQ(run->Preferences().ASIOHost().currentDriverName, kDummyDriverName);
    // The list has one port per line. At least one system port must exist, and every port must
    // start with system:, which shows the exporter registered no ports of its own.
    const std::string ports = JackPortList(server.Name());
    EXPECT_NE(ports.find("system:"), std::string::npos);
    for (std::size_t at = 0; at < ports.size();) {
        const std::size_t end = ports.find('\n', at);
        const std::string port = ports.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!port.empty())
            EXPECT_EQ(port.rfind("system:", 0), 0u) << port;
        at = end == std::string::npos ? ports.size() : end + 1;
    }
}

}  // namespace
