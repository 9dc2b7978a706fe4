// The scan of the plug-in folders over a temporary tree of test plug-ins, its
// events and cancel, and the adding of single plug-in files.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "VTXMessage.h"
#include "VTXModule.h"
#include "PluginHosting/VTXPlugInScanner.h"
#include "Vst3Module.h"

using namespace Veltrix;
namespace fs = std::filesystem;

namespace {

// The host module's address; the record the scan sends back shows in the recorded lines as "config
// 256 " followed by this text.
constexpr char kHostAddress[] = "<dict><key>VST Host Configuration</key></dict>";

// The engine side's connection, owning its controller.
class EngineSide : public IVTXConnection {
public:
    // The controller is given this connection, so messages it posts flow through this object.
    EngineSide() { m_controller = boost::make_shared<CVTXHostController>(this, kEngineController, 0, false); }
    std::string GetName() override { return kEngineConnection; }
    // Everything delivered to the engine goes to its controller, which passes it on to the
    // connections added through AddConnection.
    void DeliverMessage(boost::shared_ptr<IVTXMessage> message) override { m_controller->PostMessage(message); }
    void DeliverParameterChange(const sParameterChange&) override {}
    int Connect(const std::string&, CVTXSerializablePtr) override { return 0; }
    // The fixture registers the user-interface side here, which is how scan events reach `ui`.
    void AddConnection(IVTXConnection* peer) override { m_controller->AddConnection(peer); }
    boost::shared_ptr<IVTXController> GetController() override { return m_controller; }
    CVTXSerializablePtr GetApplicationConfig() override { return {}; }

private:
    boost::shared_ptr<CVTXHostController> m_controller;
};

// The user-interface side as far as the scan is concerned: every message that
// reaches it, as a line, in order, from whatever thread.
class UserInterfaceSide : public IVTXConnection {
public:
    std::string GetName() override { return kGUIConnection; }
    void DeliverMessage(boost::shared_ptr<IVTXMessage> message) override
    {
        // String events are tried first so their line carries the data, such as "PlugInFound
        // <path>"; other events give their ID alone, and anything else becomes "config", its
        // command number and its address.
        std::string line;
        if (auto text = boost::dynamic_pointer_cast<CVTXDataEvent<std::string>>(message))
            line = text->GetEventID() + " " + text->GetDataString();
        else if (auto event = boost::dynamic_pointer_cast<CVTXEvent>(message))
            line = event->GetEventID();
        else
            line = "config " + std::to_string(message->GetCommand()) + " " + message->GetAddress();
        {
            // The lock covers only the push; waiters are woken after it is released.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        }
        m_changed.notify_all();
    }
    void DeliverParameterChange(const sParameterChange&) override {}
    int Connect(const std::string&, CVTXSerializablePtr) override { return 0; }
    void AddConnection(IVTXConnection*) override {}
    boost::shared_ptr<IVTXController> GetController() override { return {}; }
    CVTXSerializablePtr GetApplicationConfig() override { return {}; }

    // Swapping empties the recorded lines, so each call returns only what arrived since the
    // previous one.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> lines;
        lines.swap(m_lines);
        return lines;
    }
    // Waits until a line starts with `prefix`.
    bool WaitFor(const std::string& prefix)
    {
        // Gives false after 60 seconds without a match. It only looks at the lines still held, so
        // lines already taken by Take are not seen.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
            for (const std::string& l : m_lines)
                if (l.compare(0, prefix.size(), prefix) == 0)
                    return true;
            return false;
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// A module at the host address on the engine connection, for the scanner to send its record to;
// shut down before its base is destroyed.
class HostModule : public CVTXModule {
public:
    explicit HostModule(boost::shared_ptr<IVTXController> controller)
        : CVTXModule(std::move(controller), kHostAddress, kEngineConnection)
    {
    }
    ~HostModule() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
};

std::string Vst2Library(const std::string& name)
{
    return std::string(KALX_TEST_VST2_DIR) + "/" + name + ".so";
}

// The library inside the built gain bundle, for tests that copy a bare VST3 library into a tree.
std::string GainBundleLibrary()
{
    return std::string(KALX_TEST_PLUGIN_DIR) + "/KalxTestGain.vst3/Contents/" + vst3::BundleArchitecture() +
           "/KalxTestGain.so";
}

class PlugInScannerTest : public testing::Test {
protected:
    PlugInScannerTest()
    {
        // The user-interface side is connected before any scan can post an event.
        engine.AddConnection(&ui);
        record.reset(new CVTXVSTHostCfg());
        record->setDefaults();
        // The scanner works on this record: its folder list and item list are what the tests read
        // back.
        scanner.SetHostRecord(record);
    }
    ~PlugInScannerTest() override
    {
        // A scan still running is waited for before the members it uses are destroyed; the
        // entry-log variable set by the cancel test is cleared here.
        scanner.WaitForScan();
        unsetenv("KALX_TEST_ENTRY_LOG");
    }

    // A copy of a built library at a place in the tree.
    std::string Put(const std::string& library, const std::string& relative)
    {
        // Creates the missing parent folders and overwrites a file already there, so a test may
        // put the same target twice.
        const fs::path target = fs::path(tree.path()) / relative;
        fs::create_directories(target.parent_path());
        fs::copy_file(library, target, fs::copy_options::overwrite_existing);
        return target.string();
    }
    // Gives the folder without a trailing slash; callers that need the configured form append "/".
    std::string Folder(const std::string& relative)
    {
        fs::create_directories(fs::path(tree.path()) / relative);
        return tree.file(relative);
    }
    // Replaces the whole folder list; the tribool lets a test give the default flag as true, false
    // or indeterminate.
    void Configure(const std::vector<std::pair<std::string, boost::logic::tribool>>& folders)
    {
        record->vstPaths.clear();
        for (const auto& f : folders) {
            boost::shared_ptr<CVTXVSTPathCfg> p(new CVTXVSTPathCfg());
            p->vstPath = f.first;
            p->isDefaultPath = f.second;
            record->vstPaths.push_back(p);
        }
    }
    std::vector<std::string> ConfiguredPaths()
    {
        std::vector<std::string> paths;
        for (const auto& e : record->vstPaths) {
            auto p = boost::dynamic_pointer_cast<CVTXVSTPathCfg>(e);
            // Only a flag that is true prints " (default)"; false and indeterminate both print
            // nothing.
            paths.push_back(p->vstPath + (p->isDefaultPath ? " (default)" : ""));
        }
        return paths;
    }
    std::vector<boost::shared_ptr<CVTXVSTModuleListItemCfg>> Items()
    {
        std::vector<boost::shared_ptr<CVTXVSTModuleListItemCfg>> items;
        // Items not of the list-item type come out as null pointers.
        for (const auto& e : record->vstListItems)
            items.push_back(boost::dynamic_pointer_cast<CVTXVSTModuleListItemCfg>(e));
        return items;
    }
    std::vector<std::string> ItemLines()
    {
        std::vector<std::string> lines;
        for (const auto& item : Items())
            lines.push_back(item->modulePath + " | " + item->effectName);
        return lines;
    }
    // All events of one whole scan, since Take runs only after the scan has ended.
    std::vector<std::string> Scan()
    {
        scanner.StartScan();
        scanner.WaitForScan();
        return ui.Take();
    }

    TempDir tree;
    TempDir outside;
    EngineSide engine;
    UserInterfaceSide ui;
    // Declared after `engine` because it takes the engine's controller; members are built in
    // declaration order.
    HostModule host{engine.GetController()};
    boost::shared_ptr<CVTXVSTHostCfg> record;
    // Declared last so it is built after and destroyed before the host and record it uses; it
    // describes files through the probe program.
    CVTXPlugInScanner scanner{host, boost::make_shared<CVTXChildProcessProber>(KALX_PROBE_PROGRAM)};
};

TEST_F(PlugInScannerTest, ListsThePlugInsOfATreeWithTheirEvents)
{
    const auto before = std::time(nullptr);
    const std::string a = Put(Vst2Library("KalxTestVst2"), "A.so");
    // Same library, but the upper-case extension keeps it out of the list.
    Put(Vst2Library("KalxTestVst2"), "B.SO");
    // This file and the next three fail in different ways, and none of them yields an item or an
    // event.
    std::ofstream(tree.file("broken.so")) << "not a library\n";
    Put(Vst2Library("KalxTestVst2Crash"), "crash.so");
    Put(Vst2Library("KalxTestVst2EntryFails"), "fails.so");
    Put(Vst2Library("KalxTestVst2NoEntry"), "noentry.so");
    const std::string c = Put(Vst2Library("KalxTestVst2Main"), "sub/C.so");
    // A bare VST3 library placed inside a bundle folder below "sub".
    const std::string gain = Put(GainBundleLibrary(),
                                 std::string("sub/Gain.vst3/Contents/") + vst3::BundleArchitecture() + "/Gain.so");
    // Taken before the files the scan must not enter; only the listed files need to fall inside
    // the window.
    const auto after = std::time(nullptr);
    // Not entered: hidden folders and links, wherever they lead.
    Put(Vst2Library("KalxTestVst2"), ".hidden/D.so");
    fs::copy_file(Vst2Library("KalxTestVst2"), outside.file("E.so"));
    fs::create_directory_symlink(outside.path(), tree.file("linked"));
    fs::create_directory_symlink(tree.file("sub"), tree.file("sublink"));
    fs::create_symlink(outside.file("E.so"), tree.file("outside-link.so"));
    // A link that stays inside the folder is an ordinary file of it.
    fs::create_symlink(a, tree.file("inside-link.so"));
    Configure({{tree.path(), true}});

    const std::vector<std::string> events = Scan();

    EXPECT_EQ(ItemLines(), (std::vector<std::string>{a + " | Kalx Test Gain 2",
                                                     tree.file("inside-link.so") + " | Kalx Test Gain 2",
                                                     c + " | C", gain + " | KalxTestGain"}));
    // One event per listed file in list order, then the record sent once to the host, and only
    // then the end.
    EXPECT_EQ(events, (std::vector<std::string>{"PlugInScanStarted", "PlugInFound " + a,
                                                "PlugInFound " + tree.file("inside-link.so"), "PlugInFound " + c,
                                                "PlugInFound " + gain, std::string("config 256 ") + kHostAddress,
                                                "PlugInScanFinished"}));

    const auto items = Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->vendor, "Veltrix Test");
    EXPECT_EQ(items[0]->vstVersion, "VST 2.4");
    EXPECT_EQ(items[0]->vendorVersion, "1234");
    EXPECT_EQ(items[0]->category, "Effect");
    // The size is read from the file on disk, not from the library it was copied from.
    EXPECT_EQ(items[0]->size, static_cast<VTXLong>(fs::file_size(a)));
    EXPECT_EQ(items[2]->category, "Instrument");
    EXPECT_EQ(items[3]->vendor, "Notavi Test Plug-ins");
    EXPECT_EQ(items[3]->vstVersion, "VST 3.7");
    // Created between `before` and `after`, to the second, in UTC.
    EXPECT_TRUE(std::regex_match(items[0]->date, std::regex(R"(\d{4}-\d{2}-\d{2}, \d{2}:\d{2}:\d{2})")));
    // The file system stamps files by a coarse clock, which may still show
    // the second before the one std::time gave just before.
    bool inWindow = false;
    // Tries each second from `before - 1` to `after`; for example with before 100 and after 101
    // the date may match any of 99, 100 or 101.
    for (std::time_t t = before - 1; t <= after; ++t)
        inWindow = inWindow || items[0]->date == FormatScanDate(t);
    EXPECT_TRUE(inWindow) << items[0]->date;
    // The scanned folder stays in the record with its default flag.
    EXPECT_EQ(ConfiguredPaths(), (std::vector<std::string>{tree.path() + " (default)"}));
}

TEST_F(PlugInScannerTest, NestedAndRepeatedFoldersAreScannedOnce)
{
    const std::string c = Put(Vst2Library("KalxTestVst2"), "vst/sub/C.so");
    const std::string f = Put(Vst2Library("KalxTestVst2"), "vst2/F.so");
    // "vst/sub" lies inside "vst", "vst/" and "vst/sub/../sub" name folders already given, and the
    // empty path names none.
    Configure({{tree.file("vst/sub"), true},
               {tree.file("vst"), boost::logic::indeterminate},
               {tree.file("vst2"), false},
               {tree.file("vst/"), true},
               {tree.file("vst/sub/../sub"), false},
               {"", true}});

    Scan();

    // "vst2" shares its first letters with "vst" but is not inside it.
    EXPECT_EQ(ConfiguredPaths(), (std::vector<std::string>{tree.file("vst"), tree.file("vst2")}));
    // C lies under several of the configured folders but is listed once.
    EXPECT_EQ(ItemLines(), (std::vector<std::string>{c + " | Kalx Test Gain 2", f + " | Kalx Test Gain 2"}));
}

TEST_F(PlugInScannerTest, MissingFoldersAndAnEmptyListGiveAnEmptyList)
{
    // An item from an earlier scan, to show that a finished scan replaces the whole list.
    boost::shared_ptr<CVTXVSTModuleListItemCfg> old(new CVTXVSTModuleListItemCfg());
    old->modulePath = "/old/Old.so";
    record->vstListItems.push_back(old);
    Configure({{tree.file("missing"), false}});

    // A folder that does not exist gives no error event; the record is still sent and the end
    // announced.
    EXPECT_EQ(Scan(), (std::vector<std::string>{"PlugInScanStarted", std::string("config 256 ") + kHostAddress,
                                                "PlugInScanFinished"}));
    EXPECT_TRUE(record->vstListItems.empty());
    // The missing folder stays configured.
    EXPECT_EQ(ConfiguredPaths(), (std::vector<std::string>{tree.file("missing")}));
}

TEST_F(PlugInScannerTest, CancelKeepsTheOldListAndAnnouncesTheEndTwice)
{
    const std::string a = Put(Vst2Library("KalxTestVst2"), "A.so");
    Put(Vst2Library("KalxTestVst2Hang"), "B.so");
    Put(Vst2Library("KalxTestVst2"), "C.so");
    boost::shared_ptr<CVTXVSTModuleListItemCfg> old(new CVTXVSTModuleListItemCfg());
    old->modulePath = "/old/Old.so";
    record->vstListItems.push_back(old);
    Configure({{tree.path(), false}});
    const std::string log = outside.file("log");
    // Makes the test plug-ins log their entry calls to a file outside the scanned tree; the
    // fixture's destructor clears the variable.
    setenv("KALX_TEST_ENTRY_LOG", log.c_str(), 1);

    scanner.StartScan();
    // The first item is found before the cancel, so the check below shows that it is dropped.
    ASSERT_TRUE(ui.WaitFor("PlugInFound"));
    // Wait until the probe of B hangs in its entry point.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Counts each "entry" in the log, reading it again on every call since the probes keep
    // appending.
    auto entries = [&] {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t n = 0;
        for (std::size_t p = text.find("entry"); p != std::string::npos; p = text.find("entry", p + 1))
            ++n;
        return n;
    };
    // Polls every 10 ms with a 60-second deadline, so a scan that never gets that far fails the
    // assertion instead of hanging the test.
    while (entries() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(entries(), 2u);

    const auto started = std::chrono::steady_clock::now();
    // Has to return promptly even though a probe is blocked in a library that never returns.
    scanner.CancelScan();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    // The cancelled scan leaves the old list as it was and does not add A.
    ASSERT_EQ(record->vstListItems.size(), 1u);
    EXPECT_EQ(record->vstListItems[0], old);
    // The record is still sent once, and the end is announced twice.
    EXPECT_EQ(ui.Take(), (std::vector<std::string>{"PlugInScanStarted", "PlugInFound " + a,
                                                   std::string("config 256 ") + kHostAddress, "PlugInScanFinished",
                                                   "PlugInScanFinished"}));

    // The next scan is not cancelled.
    fs::remove(tree.file("B.so"));
    // B is removed so this scan can end; A and C replace the old item.
    Scan();
    EXPECT_EQ(record->vstListItems.size(), 2u);
}

TEST_F(PlugInScannerTest, ANewScanWaitsForTheRunningOne)
{
    Put(Vst2Library("KalxTestVst2"), "A.so");
    Configure({{tree.path(), false}});
    scanner.StartScan();
    // Called while the first scan runs; the events show two complete scans, one after the other,
    // never mixed.
    scanner.StartScan();
    scanner.WaitForScan();
    EXPECT_EQ(ui.Take(), (std::vector<std::string>{"PlugInScanStarted", "PlugInFound " + tree.file("A.so"),
                                                   std::string("config 256 ") + kHostAddress, "PlugInScanFinished",
                                                   "PlugInScanStarted", "PlugInFound " + tree.file("A.so"),
                                                   std::string("config 256 ") + kHostAddress,
                                                   "PlugInScanFinished"}));
    // The second scan replaces the list rather than adding to it, so A is there once.
    EXPECT_EQ(record->vstListItems.size(), 1u);
}

TEST_F(PlugInScannerTest, AddingFilesReportsThoseNotFound)
{
    const std::string a = Put(Vst2Library("KalxTestVst2"), "one/A.so");
    boost::shared_ptr<CVTXVSTModuleListItemCfg> listed(new CVTXVSTModuleListItemCfg());
    listed->modulePath = Put(Vst2Library("KalxTestVst2"), "one/Listed.so");
    record->vstListItems.push_back(listed);
    // The folder is configured with a trailing slash, and the found folders below are written the
    // same way so they compare equal.
    Configure({{tree.file("one/"), false}});
    const std::string one = tree.file("one/"), two = Folder("two") + "/", three = Folder("three") + "/";

    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> events;
        std::vector<std::string> notices;
        std::vector<std::string> paths;
    } cases[] = {
        {"a plug-in that is there", {a}, {"PlugInFound " + a}, {}, {one}},
        {"a listed file is left alone", {listed->modulePath}, {}, {}, {one}},
        {"one missing file",
         {two + "Missing.so"},
         {"ErrorMEssage Cannot load plug-in: Missing!"},
         {"Missing"},
         {one, two}},
        {"two missing files from two folders",
         {two + "Gone.so", three + "Lost.vst3"},
         {"ErrorMEssage Cannot load plug-ins: Gone\nLost\n!"},
         {"Gone", "Lost"},
         {one, two, three}},
        {"neither extension", {one + "A.txt"}, {"ErrorMEssage Cannot load plug-in: A!"}, {"A"}, {one, two, three}},
        {"capital extension", {one + "A.SO"}, {"ErrorMEssage Cannot load plug-in: A!"}, {"A"}, {one, two, three}},
    };
    // Each failure names the file stems without folder or extension, singular for one name and
    // plural with one line per name for several; the folder of a missing file is still added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scanner.AddPlugInPath(c.files);
        EXPECT_EQ(ui.Take(), c.events);
        EXPECT_EQ(scanner.NoticeList(), c.notices);
        EXPECT_EQ(ConfiguredPaths(), c.paths);
        // The item is listed with the next scan, not now.
        EXPECT_EQ(record->vstListItems.size(), 1u);
    }
}

TEST_F(PlugInScannerTest, AddedFilesAreLoadedOnlyFromTheirRealFolder)
{
    // The link is in a folder of the tree but its library lies outside it.
    fs::copy_file(Vst2Library("KalxTestVst2"), outside.file("E.so"));
    fs::create_symlink(outside.file("E.so"), Folder("one") + "/E.so");
    scanner.AddPlugInPath({tree.file("one/E.so")});
    // Found by name, so no message, but not probed: its library lies elsewhere.
    EXPECT_EQ(ui.Take(), std::vector<std::string>{});
    // Nothing is reported missing, since the file was found.
    EXPECT_TRUE(scanner.NoticeList().empty());
}

TEST_F(PlugInScannerTest, WithoutARecordNothingHappens)
{
    // An empty record makes scans and additions do nothing, not even announce a start.
    scanner.SetHostRecord({});
    scanner.StartScan();
    scanner.WaitForScan();
    scanner.AddPlugInPath({tree.file("A.so")});
    EXPECT_EQ(ui.Take(), std::vector<std::string>{});
}

TEST(PlugInScannerWalk, EntersVisibleRealFoldersInPreOrder)
{
    TempDir tree;
    // Folders are created out of name order so the test shows that the walk sorts them.
    for (const char* d : {"b/y", "a/x", "a/.hidden", ".git", "c"})
        fs::create_directories(fs::path(tree.path()) / d);
    fs::create_directory_symlink(tree.file("a"), tree.file("link"));
    std::ofstream(tree.file("file")) << "x";
    std::vector<std::string> folders;
    std::atomic<bool> cancel{false};
    // Collects folders, not files, each with a trailing slash; hidden folders, the link and the
    // plain file are left out.
    CVTXPlugInScanner::FindFilesRecursive(tree.path() + "/", folders, cancel);
    const std::string root = tree.path() + "/";
    EXPECT_EQ(folders, (std::vector<std::string>{root, root + "a/", root + "a/x/", root + "b/", root + "b/y/",
                                                 root + "c/"}));

    folders.clear();
    cancel = true;
    // With cancel already set, the root is listed but nothing below it is entered.
    CVTXPlugInScanner::FindFilesRecursive(root, folders, cancel);
    EXPECT_EQ(folders, std::vector<std::string>{root});
}

}  // namespace
