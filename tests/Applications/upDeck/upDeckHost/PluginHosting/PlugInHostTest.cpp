/*
 * Tests the plug-in host module against PlugInEngine's recording loader and its recorded GUI side.
 * The tests cover creating plug-ins from effect records, the errors reported when creation fails,
 * which file a name is loaded from, and when the host scans. CreatePlugIn takes a request map
 * keyed by effect address and fills in each plug-in slot, updating the record's loaded flag, name,
 * file path and parameters. LoadPlugIn is tested on its own for the file choice. Scans start from
 * Initialize, ApplyConfig or GUI commands, are reported as start and finish events, and are
 * awaited with JoinScan before results are checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "PlugInEngine.h"
#include "StderrCapture.h"
#include "TempDir.h"
#include "Engine/VTXDSPCrossPoint.h"

using namespace Veltrix;
namespace fs = std::filesystem;

namespace {

// Creates a file with non-library contents, plus its folders; the file-choice tests only need
// paths that exist.
void Touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "not a library";
}

// Builds a one-entry request map whose empty plug-in slot CreatePlugIn fills.
VTXPlugInRequestMap Request(const std::string& address, const boost::shared_ptr<CVTXEffectModuleCfg>& effect)
{
    VTXPlugInRequestMap requests;
    requests[address] = VTXPlugInRequest(effect, VTXAudioPlugInPtr());
    return requests;
}

// A crosspoint name is built in. The loader gets no request even though a stored path is given,
// and the plug-in is registered with the controller at its address.
TEST(PlugInCreation, CrossPointNeedsNoFile)
{
    PlugInEngine engine;
    const std::string address = MakeEffectModuleAddress(0, 0);
    auto effect = engine.Effect(0, 0, "Crosspoint 2 x 2", "/nowhere/lib.so");
    auto requests = Request(address, effect);
    engine.host->CreatePlugIn(requests);

    auto plugIn = requests[address].second;
    ASSERT_TRUE(plugIn);
    EXPECT_NE(dynamic_cast<CVTXDSPCrossPoint*>(plugIn.get()), nullptr);
    EXPECT_TRUE(engine.loader->loads.empty()) << "no library was asked for";
    EXPECT_EQ(engine.Controller()->FindModule(address), dynamic_cast<IVTXModule*>(plugIn.get()));
    EXPECT_EQ(engine.Loaded(), std::vector<std::string>{address});
    EXPECT_TRUE(engine.Errors().empty());

    // The record now describes the plug-in.
    EXPECT_TRUE(effect->loaded == true);
    EXPECT_EQ(effect->name, "Crosspoint 2 x 2");
    ASSERT_EQ(effect->parameters.size(), 5u);
    auto p0 = effect->GetParameter(0);
    EXPECT_EQ(p0->name, "Target Chain Id");
    EXPECT_EQ(p0->value, -1.0);
    EXPECT_EQ(effect->GetParameter(4)->value, 1.0);
}

// Refreshing parameters replaces names but keeps controlType, curve and group of existing entries.
// For example, entry 1 keeps 11, 21 and 31 and is renamed Coeff: 00. A 1 x 1 crosspoint has two
// parameters, so the third old entry is dropped.
TEST(PlugInCreation, RefreshKeepsTheGuiKeysOfExistingEntries)
{
    PlugInEngine engine;
    const std::string address = MakeEffectModuleAddress(0, 0);
    auto effect = engine.Effect(0, 0, "Crosspoint 1 x 1");
    for (VTXLong i = 0; i < 3; ++i) {
        boost::shared_ptr<CVTXAudioParameterCfg> p(new CVTXAudioParameterCfg());
        p->controlType = 10 + i;
        p->curve = 20 + i;
        p->group = 30 + i;
        p->name = "old";
        effect->parameters.push_back(p);
    }
    auto requests = Request(address, effect);
    engine.host->CreatePlugIn(requests);
    ASSERT_EQ(effect->parameters.size(), 2u) << "entries beyond the plug-in's count are dropped";
    auto p1 = effect->GetParameter(1);
    EXPECT_EQ(p1->name, "Coeff: 00");
    EXPECT_EQ(p1->controlType, 11);
    EXPECT_EQ(p1->curve, 21);
    EXPECT_EQ(p1->group, 31);
}

// A name that is neither built in nor scanned gives an error and no plug-in, and it clears a
// loaded flag that was set beforehand.
TEST(PlugInCreation, MissingPlugInIsReportedAndNotLoaded)
{
    PlugInEngine engine;
    StderrCapture stderrText;
    const std::string address = MakeEffectModuleAddress(1, 3);
    auto effect = engine.Effect(1, 3, "Foo");
    effect->loaded = true;
    auto requests = Request(address, effect);
    engine.host->CreatePlugIn(requests);
    EXPECT_FALSE(requests[address].second);
    EXPECT_EQ(engine.Errors(), std::vector<std::string>{"Cannot load plug-in: Foo!"});
    EXPECT_TRUE(effect->loaded == false);
    EXPECT_TRUE(engine.Loaded().empty());
}

// The oversized crosspoint fails with the initialize error and leaves no module registered at its
// address.
TEST(PlugInCreation, OversizedCrossPointFromAFileIsRefused)
{
    PlugInEngine engine;
    StderrCapture stderrText;
    const std::string address = MakeEffectModuleAddress(0, 0);
    auto effect = engine.Effect(0, 0, "Crosspoint 100000 x 100000");
    auto requests = Request(address, effect);
    engine.host->CreatePlugIn(requests);
    EXPECT_FALSE(requests[address].second);
    EXPECT_EQ(engine.Errors(), std::vector<std::string>{"Can't initialize Crosspoint 100000 x 100000  plug-in!"});
    EXPECT_EQ(engine.Controller()->FindModule(address), nullptr) << "released at once";
}

// In the recording loader, a nonzero result makes that step fail. A failed open reports the
// initialize error unless the name is on the notice list, while a failed initialise reports
// nothing. In every case the plug-in is let go, so only the test still holds the loader's last
// object.
TEST(PlugInCreation, OpenAndInitializeFailures)
{
    struct Case {
        const char* what;
        int initializeResult;
        int openResult;
        bool noticed;
        std::vector<std::string> errors;
    } cases[] = {
        {"open fails", 0, 1, false, {"Can't initialize Foo  plug-in!"}},
        {"open fails for a name the user was told about", 0, 1, true, {}},
        {"module initialisation fails silently", 1, 0, false, {}},
    };
    for (const auto& c : cases) {
        PlugInEngine engine;
        StderrCapture stderrText;
        TempDir dir;
        // foo.so is never created; for the recording loader, the scanned entry alone is enough.
        engine.AddScanned("Foo", dir.file("foo.so"));
        engine.loader->initializeResult = c.initializeResult;
        engine.loader->openResult = c.openResult;
        if (c.noticed)
            engine.host->NoticeList().push_back("Foo");
        const std::string address = MakeEffectModuleAddress(0, 1);
        auto requests = Request(address, engine.Effect(0, 1, "Foo"));
        engine.host->CreatePlugIn(requests);
        EXPECT_FALSE(requests[address].second) << c.what;
        EXPECT_EQ(engine.Errors(), c.errors) << c.what;
        EXPECT_TRUE(engine.Loaded().empty()) << c.what;
        EXPECT_EQ(engine.loader->last.use_count(), 1) << c.what << ": only the test still holds it";
    }
}

// Properties given through OnDriverPropsChanged before creation reach the plug-in after Initialize
// and Open, as the journal order shows, and the host's block size follows the buffer size of 256.
TEST(PlugInCreation, OpenedPlugInGetsTheHostsAudioProperties)
{
    PlugInEngine engine;
    TempDir dir;
    engine.AddScanned("Foo", dir.file("foo.so"));
    boost::shared_ptr<CVTXAudioPropertiesCfg> props(new CVTXAudioPropertiesCfg());
    props->setDefaults();
    props->bufferSize = 256;
    engine.host->OnDriverPropsChanged(props);
    const std::string address = MakeEffectModuleAddress(0, 1);
    auto effect = engine.Effect(0, 1, "Foo");
    auto requests = Request(address, effect);
    engine.host->CreatePlugIn(requests);
    ASSERT_TRUE(requests[address].second);
    EXPECT_EQ(engine.loader->last->Journal(),
              (std::vector<std::string>{"Initialize", "Open Foo", "SetAudioProperties 256"}));
    EXPECT_EQ(effect->filePath, dir.file("foo.so")) << "the scanned file is remembered";
    EXPECT_EQ(effect->parameters.size(), 2u);
    EXPECT_EQ(effect->GetParameter(1)->value, 0.5);
    EXPECT_EQ(engine.host->GetBlockSize(), 256);
}

// Which file an effect loads: the stored path only when it is usable and was
// found by the scan or lies in a plug-in folder, else the scanned list by name.
TEST(PlugInLoading, FileChoice)
{
    TempDir dir;
    const std::string folder = dir.file("vst");
    const std::string outside = dir.file("elsewhere");
    Touch(folder + "/a.so");
    Touch(folder + "/sub/b.so");
    Touch(dir.file("vst2/c.so"));
    Touch(outside + "/evil.so");
    Touch(outside + "/listed.so");
    Touch(folder + "/Bundle.vst3/Contents/x86_64-linux/Bundle.so");
    Touch(folder + "/CAPS.SO");
    // CAPS.SO exists but has an upper-case extension, and link.so sits inside the folder while its
    // target lies outside it.
    fs::create_symlink(outside + "/evil.so", folder + "/link.so");

    struct Case {
        const char* what;
        std::string asked;
        std::string recordName;
        std::string stored;
        std::vector<std::pair<std::string, std::string>> scanned;
        std::vector<std::string> loads;  // what the loader was asked for
        std::string filePathAfter;
    } cases[] = {
        {"stored path in a folder wins over the list", "A", "A", folder + "/a.so", {{"A", outside + "/listed.so"}},
         {"VST2 " + folder + "/a.so"}, folder + "/a.so"},
        {"stored path in a subfolder", "B", "B", folder + "/sub/b.so", {}, {"VST2 " + folder + "/sub/b.so"}, folder + "/sub/b.so"},
        {"stored path that was scanned, outside the folders", "L", "L", outside + "/listed.so", {{"L", outside + "/listed.so"}},
         {"VST2 " + outside + "/listed.so"}, outside + "/listed.so"},
        {"_invalid_string counts as no path", "A", "A", "_invalid_string", {{"A", folder + "/a.so"}},
         {"VST2 " + folder + "/a.so"}, folder + "/a.so"},
        {"stored path of another name is ignored", "A", "Other", outside + "/evil.so", {{"A", folder + "/a.so"}},
         {"VST2 " + folder + "/a.so"}, folder + "/a.so"},
        {"vanished file: the list replaces it", "A", "A", folder + "/gone.so", {{"A", folder + "/a.so"}},
         {"VST2 " + folder + "/a.so"}, folder + "/a.so"},
        {"first of two list entries", "A", "A", "", {{"A", folder + "/a.so"}, {"A", folder + "/sub/b.so"}},
         {"VST2 " + folder + "/a.so"}, folder + "/a.so"},
        {"stored path outside is refused", "E", "E", outside + "/evil.so", {{"E", folder + "/a.so"}}, {}, outside + "/evil.so"},
        {"link out of a folder is refused", "E", "E", folder + "/link.so", {}, {}, folder + "/link.so"},
        {"a folder's name is no prefix of another", "C", "C", dir.file("vst2/c.so"), {}, {}, dir.file("vst2/c.so")},
        {"VST3 bundle library", "V", "V", "", {{"V", folder + "/Bundle.vst3/Contents/x86_64-linux/Bundle.so"}},
         {"VST3 " + folder + "/Bundle.vst3/Contents/x86_64-linux/Bundle.so"}, folder + "/Bundle.vst3/Contents/x86_64-linux/Bundle.so"},
        {"extension in capitals loads nothing", "K", "K", folder + "/CAPS.SO", {}, {}, folder + "/CAPS.SO"},
        {"nothing stored, nothing scanned", "N", "N", "", {}, {}, ""},
    };
    // Each case uses a fresh engine whose folder is given with a trailing slash, so matching must
    // ignore that slash.
    for (const auto& c : cases) {
        PlugInEngine engine;
        StderrCapture stderrText;
        engine.AddFolder(folder + "/");
        for (const auto& s : c.scanned)
            engine.AddScanned(s.first, s.second);
        auto effect = engine.Effect(0, 0, c.recordName, c.stored);
        // A stored path that exists but is neither in a folder nor scanned is refused, with no
        // fallback to the list. A vanished stored path, an empty one or _invalid_string falls back
        // to the first list entry with the asked name, and that entry's path then replaces the
        // record's path.
        auto plugIn = engine.host->LoadPlugIn(c.asked, MakeEffectModuleAddress(0, 0));
        EXPECT_EQ(engine.loader->loads, c.loads) << c.what;
        // A plug-in comes back exactly when the loader was asked for a file.
        EXPECT_EQ(static_cast<bool>(plugIn), !c.loads.empty()) << c.what;
        EXPECT_EQ(effect->filePath, c.filePathAfter) << c.what;
    }
}

// The refusal seen through CreatePlugIn: the scanned entry under vst does not rescue a stored path
// outside it. The loader is never called, and the usual missing-plug-in error is reported.
TEST(PlugInLoading, RefusedPathIsReportedAndNothingRuns)
{
    TempDir dir;
    Touch(dir.file("elsewhere/evil.so"));
    PlugInEngine engine;
    StderrCapture stderrText;
    engine.AddFolder(dir.file("vst"));
    engine.AddScanned("Evil", dir.file("vst/evil.so"));
    const std::string address = MakeEffectModuleAddress(0, 0);
    auto effect = engine.Effect(0, 0, "Evil", dir.file("elsewhere/evil.so"));
    auto requests = Request(address, effect);
    engine.host->CreatePlugIn(requests);
    EXPECT_FALSE(requests[address].second);
    EXPECT_TRUE(engine.loader->loads.empty());
    EXPECT_EQ(engine.Errors(), std::vector<std::string>{"Cannot load plug-in: Evil!"});
    EXPECT_TRUE(effect->loaded == false);
}

// The host's static kind checks follow the same rules as the free functions. A
// Contents/x86_64-linux path that is not inside a .vst3 folder is plain VST2.
TEST(PlugInLoading, FileKinds)
{
    struct Case {
        const char* path;
        bool vst2, vst3;
    } cases[] = {
        {"/p/a.so", true, false},
        {"/p/a.SO", false, false},
        {"/p/a.dll", false, false},
        {"/p/A.vst3", false, true},
        {"/p/A.VST3", false, false},
        {"/p/A.vst3/Contents/x86_64-linux/A.so", false, true},
        {"/p/A.vst3/Contents/aarch64-linux/A.so", false, true},
        {"/p/A/Contents/x86_64-linux/A.so", true, false},
        {"/p/noextension", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CVTXVSTHost::IsVST2File(c.path), c.vst2) << c.path;
        EXPECT_EQ(CVTXVSTHost::IsVST3File(c.path), c.vst3) << c.path;
    }
}

// Host events that reached the GUI side, in order.
std::vector<std::string> HostEvents(PlugInEngine& engine)
{
    engine.sides.Drain();
    std::vector<std::string> events;
    for (const auto& m : engine.guiRoot->received)
        if (auto* e = dynamic_cast<CVTXEvent*>(m.get()))
            if (e->GetEventType() == EventType::PlugInHostEvent)
                events.push_back(e->GetEventID());
    return events;
}

// Counts the scans by their start events, using the full history that HostEvents returns.
int Scans(PlugInEngine& engine)
{
    const auto events = HostEvents(engine);
    return static_cast<int>(std::count(events.begin(), events.end(), std::string("PlugInScanStarted")));
}

// Only a real change to the folder list makes ApplyConfig rescan. A new order, a flipped default
// flag or an added folder counts, but equal copies do not, so folders are compared by content
// rather than by pointer. With auto scan on, an unchanged ApplyConfig adds no second scan.
TEST(PlugInHostModule, ScansWhenTheFoldersChange)
{
    struct Case {
        const char* what;
        bool autoScan;
        std::function<void(CVTXVSTHostCfg&)> change;
        int scans;  // at start plus after the change
    } cases[] = {
        {"auto scan at start", true, [](CVTXVSTHostCfg&) {}, 1},
        {"no auto scan, nothing changed", false, [](CVTXVSTHostCfg&) {}, 0},
        {"another order", false,
         [](CVTXVSTHostCfg& r) { std::swap(r.vstPaths[0], r.vstPaths[1]); }, 1},
        {"a flag flipped", false,
         [](CVTXVSTHostCfg& r) { boost::dynamic_pointer_cast<CVTXVSTPathCfg>(r.vstPaths[1])->isDefaultPath = true; }, 1},
        {"a folder added", false,
         [](CVTXVSTHostCfg& r) {
             boost::shared_ptr<CVTXVSTPathCfg> p(new CVTXVSTPathCfg());
             p->vstPath = "/c";
             r.vstPaths.push_back(p);
         },
         1},
        {"equal copies of the same folders", false,
         [](CVTXVSTHostCfg& r) {
             VTXObjectList copies;
             for (auto& e : r.vstPaths) {
                 boost::shared_ptr<CVTXVSTPathCfg> p(new CVTXVSTPathCfg());
                 p->copyFrom(e.get());
                 copies.push_back(p);
             }
             r.vstPaths = copies;
         },
         0},
    };
    for (const auto& c : cases) {
        PlugInEngine engine(false);
        engine.HostRecord().vstPaths.clear();
        engine.AddFolder("/a");
        engine.AddFolder("/b");
        engine.HostRecord().autoVSTScanEnabled = c.autoScan;
        // The host is created after the folders and the flag are set, so Initialize sees them.
        CVTXVSTHost host(engine.Controller(), CVTXVSTHost::kAddress, kEngineConnection);
        host.Initialize(engine.app->Preferences().vstHost);
        c.change(engine.HostRecord());
        host.ApplyConfig(engine.app->Preferences().vstHost);
        // Scans run in the background, so JoinScan comes before counting.
        host.JoinScan();
        EXPECT_EQ(Scans(engine), c.scans) << c.what;
    }
}

TEST(PlugInHostModule, ScanReportsItsStartAndEndAndSendsTheRecord)
{
    PlugInEngine engine(false);
    CVTXVSTHost host(engine.Controller(), CVTXVSTHost::kAddress, kEngineConnection);
    // Listens at the host's address on the GUI side, where the updated record arrives as a single
    // CmdSet after the scan.
    TestModule guiHost(engine.sides.gui, CVTXVSTHost::kAddress);
    host.Initialize(engine.app->Preferences().vstHost);
    // Folders arrive as one newline-separated string. The record then holds two folders, and the
    // second, /x/two, is added as non-default.
    host.OnPlugInScanPathsStart("/x/one\n/x/two");
    host.JoinScan();
    engine.sides.Drain();

    ASSERT_EQ(engine.HostRecord().vstPaths.size(), 2u);
    auto added = boost::dynamic_pointer_cast<CVTXVSTPathCfg>(engine.HostRecord().vstPaths[1]);
    EXPECT_EQ(added->vstPath, "/x/two");
    EXPECT_TRUE(added->isDefaultPath == false);
    EXPECT_EQ(HostEvents(engine), (std::vector<std::string>{"PlugInScanStarted", "PlugInScanFinished"}));
    ASSERT_EQ(guiHost.received.size(), 1u);
    EXPECT_EQ(guiHost.received[0]->GetCommand(), CmdSet);

    // The earlier two events are still listed because HostEvents does not clear them, and the
    // cancel appends one more finish.
    host.OnPlugInScanCancel();
    EXPECT_EQ(HostEvents(engine), (std::vector<std::string>{"PlugInScanStarted", "PlugInScanFinished", "PlugInScanFinished"}))
        << "a cancel reports the end once more";
}

// The defaults are 44100 Hz and 512 frames. An update naming the ASIO host record reloads both
// from preferences. An update for another record, or OnDriverPropsChanged with the general
// preferences, leaves the buffer size at 128.
TEST(PlugInHostModule, AudioPropertiesFollowTheDriver)
{
    PlugInEngine engine;
    EXPECT_EQ(engine.host->GetAudioProperties().sampleRate, 44100.0);
    EXPECT_EQ(engine.host->GetBlockSize(), 512);

    auto& asio = engine.app->Preferences().ASIOHost();
    asio.properties()->sampleRate = 48000.0;
    asio.properties()->bufferSize = 128;
    engine.host->OnModuleUpdate("<dict><key>ASIO Host Configuration</key></dict>");
    EXPECT_EQ(engine.host->GetSampleRate(), 48000.0);
    EXPECT_EQ(engine.host->GetAudioProperties().bufferSize, 128);

    engine.host->OnModuleUpdate("<dict><key>General Preferences</key></dict>");
    engine.host->OnDriverPropsChanged(engine.app->Preferences().generalPreferences);
    EXPECT_EQ(engine.host->GetAudioProperties().bufferSize, 128) << "other records change nothing";
}

}  // namespace
