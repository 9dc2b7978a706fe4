// The scan through the plug-in host module: its commands, the list it builds
// with the probe program, loading from that list, the notice list of added
// files, and waiting for a running scan before loading and at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PlugInEngine.h"
#include "StderrCapture.h"
#include "TempDir.h"
#include "PluginHosting/VTXPlugInProbe.h"
#include "PluginHosting/VTXVST2PlugIn.h"

using namespace Veltrix;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Joins the test-library directory macro with the given name and a .so extension.
std::string Vst2Library(const std::string& name) { return std::string(KALX_TEST_VST2_DIR) + "/" + name + ".so"; }

// What reached the GUI side from the host's scans, in order.
std::vector<std::string> HostEvents(PlugInEngine& engine)
{
    // Drains the message sides first, so everything sent so far is in guiRoot->received before it
    // is read.
    engine.sides.Drain();
    std::vector<std::string> events;
    for (const auto& m : engine.guiRoot->received) {
        // The data-event check comes first, and only messages that fail it reach the plain event
        // check. Found notices carry a full path and are cut to the file name, so results do not
        // depend on the temporary folder.
        if (auto* text = dynamic_cast<CVTXDataEvent<std::string>*>(m.get())) {
            if (text->GetEventID() == EventID::PlugInFound)
                events.push_back("PlugInFound " + fs::path(text->GetData()).filename().string());
        } else if (auto* e = dynamic_cast<CVTXEvent*>(m.get())) {
            if (e->GetEventType() == EventType::PlugInHostEvent)
                events.push_back(e->GetEventID());
        }
    }
    // Clearing makes each call return only the events since the previous call, which lets the test
    // check one scan at a time.
    engine.guiRoot->received.clear();
    return events;
}

std::vector<std::string> ListedNames(PlugInEngine& engine)
{
    std::vector<std::string> names;
    // Every list entry is expected to be a CVTXVSTModuleListItemCfg, because the cast result is
    // used directly.
    for (const auto& e : engine.HostRecord().vstListItems)
        names.push_back(boost::dynamic_pointer_cast<CVTXVSTModuleListItemCfg>(e)->effectName);
    return names;
}

class PlugInHostScan : public testing::Test {
protected:
    // The probe program path is set before any host exists, and the folder list starts empty, so
    // only folders a test adds get scanned.
    PlugInHostScan() : engine(false)
    {
        CVTXVSTHost::SetProbeProgramPath(KALX_PROBE_PROGRAM);
        engine.HostRecord().vstPaths.clear();
    }
    ~PlugInHostScan() override
    {
        // The host goes first, which waits for any running scan (see the last test). Only then is
        // the process-wide probe path cleared for the next test.
        host.reset();
        CVTXVSTHost::SetProbeProgramPath("");
    }

    // Copies a library into the temporary tree at the relative path, creating folders and
    // overwriting any earlier copy, and returns the full target path.
    std::string Put(const std::string& library, const std::string& relative)
    {
        const fs::path target = fs::path(tree.path()) / relative;
        fs::create_directories(target.parent_path());
        fs::copy_file(library, target, fs::copy_options::overwrite_existing);
        return target.string();
    }
    // An empty prober leaves the choice to CVTXVSTHost; the timing test passes GateProber instead.
    void MakeHost(boost::shared_ptr<IVTXPlugInProber> prober = {})
    {
        host.reset(new CVTXVSTHost(engine.Controller(), CVTXVSTHost::kAddress, kEngineConnection, prober));
        host->Initialize(engine.app->Preferences().vstHost);
    }
    // Sends from the GUI side: a plain event when there is no data, otherwise a string data event
    // carrying a folder or file path.
    void SendToHost(const char* eventID, const std::string& data = std::string())
    {
        IVTXMessagePtr event;
        if (data.empty())
            event = boost::make_shared<CVTXEvent>(kGUIConnection, "", CVTXVSTHost::kAddress, EventType::PlugInHostEvent,
                                                  eventID);
        else
            event = boost::make_shared<CVTXDataEvent<std::string>>(kGUIConnection, "", CVTXVSTHost::kAddress,
                                                                   EventType::PlugInHostEvent, eventID, data);
        engine.sides.gui.GetController()->SendMessage(event);
    }
    // Wraps one record in a request map keyed by its effect address and returns what CreatePlugIn
    // stored back, which is empty on failure.
    VTXAudioPlugInPtr Create(const boost::shared_ptr<CVTXEffectModuleCfg>& record, VTXLong effect = 0)
    {
        VTXPlugInRequestMap requests;
        const std::string address = MakeEffectModuleAddress(0, effect);
        requests[address] = VTXPlugInRequest(record, VTXAudioPlugInPtr());
        host->CreatePlugIn(requests);
        return requests[address].second;
    }

    TempDir tree;
    StderrCapture stderrText;
    PlugInEngine engine;
    std::unique_ptr<CVTXVSTHost> host;
};

TEST_F(PlugInHostScan, ScansAtStartAndOnCommandsAndLoadsFromTheList)
{
    Put(Vst2Library("KalxTestVst2"), "A.so");
    Put("/usr/lib/vst/3BandEQ-vst.so", "sub/EQ.so");
    engine.HostRecord().autoVSTScanEnabled = true;
    engine.AddFolder(tree.file("one"));
    // Adding tree/one and then tree itself leaves a single folder, as the assertion below shows,
    // so nested folders are not scanned twice.
    engine.AddFolder(tree.path());
    MakeHost();
    // autoVSTScanEnabled makes Initialize start a scan, and JoinScan blocks until it has finished.
    host->JoinScan();

    // The folder inside another one is scanned as part of it.
    ASSERT_EQ(engine.HostRecord().vstPaths.size(), 1u);
    EXPECT_EQ(HostEvents(engine),
              (std::vector<std::string>{"PlugInScanStarted", "PlugInFound A.so", "PlugInFound EQ.so",
                                        "PlugInScanFinished"}));
    // Listed names come from probing the libraries, not from their file names.
    EXPECT_EQ(ListedNames(engine), (std::vector<std::string>{"Kalx Test Gain 2", "3 Band EQ"}));

    // Found by its name in the list, loaded through the VST2 wrapper.
    auto record = engine.Effect(0, 0, "3 Band EQ");
    // The record carries only a name, so CreatePlugIn must find EQ.so through the list; it then
    // writes the path and six parameters back into the record.
    VTXAudioPlugInPtr plugIn = Create(record);
    ASSERT_TRUE(plugIn);
    EXPECT_NE(dynamic_cast<CVTXVST2PlugIn*>(plugIn.get()), nullptr);
    EXPECT_EQ(record->filePath, tree.file("sub/EQ.so"));
    EXPECT_EQ(record->parameters.size(), 6u);
    plugIn.reset();

    // The user interface's commands: another folder, then a plain new scan.
    TempDir more;
    fs::copy_file(Vst2Library("KalxTestVst2Main"), more.file("C.so"));
    // Adding a folder rescans the existing folders too, so all three files are reported in one
    // scan.
    SendToHost(EventID::PlugInScanPathsStart, more.path());
    host->JoinScan();
    EXPECT_EQ(HostEvents(engine),
              (std::vector<std::string>{"PlugInScanStarted", "PlugInFound A.so", "PlugInFound EQ.so",
                                        "PlugInFound C.so", "PlugInScanFinished"}));
    EXPECT_EQ(ListedNames(engine), (std::vector<std::string>{"Kalx Test Gain 2", "3 Band EQ", "C"}));

    fs::remove(tree.file("A.so"));
    SendToHost(EventID::PlugInScanStart);
    host->JoinScan();
    // Once A.so is deleted, a plain rescan drops its entry, so the list is rebuilt rather than
    // appended to.
    EXPECT_EQ(ListedNames(engine), (std::vector<std::string>{"3 Band EQ", "C"}));
    EXPECT_EQ(HostEvents(engine), (std::vector<std::string>{"PlugInScanStarted", "PlugInFound EQ.so",
                                                            "PlugInFound C.so", "PlugInScanFinished"}));
    // A cancel announces the end once more.
    SendToHost(EventID::PlugInScanCancel);
    EXPECT_EQ(HostEvents(engine), std::vector<std::string>{"PlugInScanFinished"});
}

TEST_F(PlugInHostScan, AddedFilesThatWereNotFoundSilenceTheirOpenFailure)
{
    MakeHost();
    engine.AddFolder(tree.path());
    // A path that does not exist gives the missing-plug-in error and puts its bare name, without
    // folder or extension, on the notice list.
    SendToHost(EventID::PlugInPathAdd, tree.file("Missing.so"));
    EXPECT_EQ(engine.Errors(), std::vector<std::string>{"Cannot load plug-in: Missing!"});
    EXPECT_EQ(host->NoticeList(), std::vector<std::string>{"Missing"});

    // Libraries that load but give no effect when opened.
    Put(Vst2Library("KalxTestVst2EntryFails"), "Missing.so");
    Put(Vst2Library("KalxTestVst2EntryFails"), "Other.so");
    struct Case {
        const char* name;
        std::vector<std::string> errors;
    } cases[] = {
        {"Missing", {}},
        {"Other", {"Can't initialize Not Initialized  plug-in!"}},
    };
    // Missing is on the notice list, so its failed open reports nothing, while Other is not and
    // gets the initialize error. Messages are compared exactly.
    for (const Case& c : cases) {
        // Clearing the recorded calls keeps earlier errors out of this case's comparison.
        engine.guiRoot->calls.clear();
        auto record = engine.Effect(0, 0, c.name, tree.file(std::string(c.name) + ".so"));
        EXPECT_FALSE(Create(record)) << c.name;
        EXPECT_EQ(engine.Errors(), c.errors) << c.name;
    }
}

// Holds every probe until it is let go.
class GateProber : public IVTXPlugInProber {
public:
    // Counts each entry and wakes any waiter, then blocks until the gate is open or the scan's
    // cancel flag is set. It returns a copy of the item renamed Gated.
    CVTXVSTModuleListItemPtr Probe(EVTXPlugInKind, const std::string&, const CVTXVSTModuleListItemCfg& item,
                                   const std::atomic<bool>& cancel) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open || cancel.load(); });
        CVTXVSTModuleListItemPtr result(new CVTXVSTModuleListItemCfg());
        *result = item;
        result->effectName = "Gated";
        return result;
    }
    // Waits up to 30 s for the n-th probe to begin, and returns false on timeout so the test fails
    // instead of hanging.
    bool WaitEntered(int n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_entered >= n; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void Close()
    {
        // Close needs no notify, since it only makes later probes block.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Total probes entered over the prober's life; never reset.
    int m_entered = 0;
    bool m_open = false;
};

TEST_F(PlugInHostScan, LoadingAndTheEndWaitForARunningScan)
{
    Put(Vst2Library("KalxTestVst2"), "A.so");
    engine.AddFolder(tree.path());
    auto prober = boost::make_shared<GateProber>();
    MakeHost(prober);

    struct Step {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"loading a plug-in", [&] { host->LoadPlugIn("Nothing", MakeEffectModuleAddress(0, 0)); }},
        {"destroying the host", [&] { host.reset(); }},
    };
    int probes = 0;
    // Each step starts a scan, waits until its probe is held, then runs the step on another
    // thread. The step must still be blocked after 300 ms and must finish once the gate opens. The
    // count grows by one per step because the entries add up across scans.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        prober->Close();
        host->StartScan();
        ASSERT_TRUE(prober->WaitEntered(++probes));
        auto done = std::async(std::launch::async, s.run);
        EXPECT_EQ(done.wait_for(300ms), std::future_status::timeout) << "it waits for the scan";
        prober->Open();
        EXPECT_EQ(done.wait_for(30s), std::future_status::ready);
    }
}

}  // namespace
