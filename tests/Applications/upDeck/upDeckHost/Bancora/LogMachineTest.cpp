/*
 * Tests the court log machine, which turns each log request into an XML property list. Each file
 * is named after the request's time and log name and lies in a folder built from a template.
 * Helpers list and read the written files, read an entry back through Python's plistlib, and set
 * file dates. Each test runs in a settings sandbox whose root holds every folder it makes. Most
 * tests flush pending entries by calling onTimer by hand. Old-log deletion runs on the global
 * thread pool and writes an entry of its own.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <filesystem>
#include <fstream>

#include "GuiFixtures.h"
#include "VTXLogMachine.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;
namespace fs = std::filesystem;

namespace {

// Returns bare file names, sorted so that comparisons do not depend on directory order. A missing
// folder yields an empty list, because the error code absorbs the failure instead of throwing.
std::vector<std::string> XmlFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (e.path().extension() == ".xml")
            names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Reads raw bytes; a file that cannot be opened gives an empty string.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The entry as Python's plistlib reads it: [key, value] pairs in file order.
QJsonArray ReadWithPlistlib(const std::string& path)
{
    // Runs the interpreter named by KALX_PYTHON3 with an inline script that prints the plist's
    // items as a JSON list. A failed run reports its stderr, and its empty output yields an empty
    // array.
    QProcess python;
    python.start(KALX_PYTHON3, {"-c",
                                "import json, plistlib, sys\n"
                                "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                "print(json.dumps(list(d.items())))\n",
                                QString::fromStdString(path)});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// A fixed time keeps file names predictable; kind -1 marks the internal entries in the tests
// below.
sLogDescription Request(const std::string& name, int kind = 0, const std::string& time = "2026-12-13-10-00-00")
{
    sLogDescription r(name, "", time, "Level one", "Level two");
    r.kind = kind;
    return r;
}

// Sets the modification time to noon of the given date; the file must be opened read-write for
// setFileTime.
void SetModified(const std::string& path, const QDate& date)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(date, QTime(12, 0)), QFileDevice::FileModificationTime));
}

// The root is read from the sandbox after it is built, which member order guarantees.
class CourtLog : public testing::Test {
protected:
    CSettingsSandbox settings;
    std::string root = settings.Root();
};

}  // namespace

TEST_F(CourtLog, EntryFileWithinASecondReadBackByPlistlib)
{
    // Without a Python interpreter there is no independent reader, so the test is skipped rather
    // than failed.
    if (std::string(KALX_PYTHON3).empty())
        GTEST_SKIP() << "no python3";
    struct Case {
        int level;
        int kind;
        bool internal;
        bool level2;
    } cases[] = {{1, 0, false, false}, {2, 0, false, true}, {2, -1, true, false}};
    for (const auto& c : cases) {
        // A folder per row, so each row finds only its own entry.
        const std::string folder = root + "/Logs/" + std::to_string(c.level) + std::to_string(c.kind);
        CVTXLogMachine log("", 0);
        log.SetRoomName("Sal 1");
        log.SetLogFolderAndLevel(folder, c.level);
        sLogDescription r("Recording started", "", "", "Channels 4", "Program 2");
        r.kind = c.kind;
        // The file name is built from whatever time the request carries.
        const std::string stamp = r.logTime;
        log.insertLog(r);
        const std::string path = folder + "/" + stamp + " - Recording started.xml";
        // No onTimer here: the entry must appear on its own within 2.5 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(path); }, 2500)) << path;

        // plistlib keeps file order, so the expected pairs also fix the order in which keys are
        // written, with App Version last.
        QJsonArray expected{QJsonArray{"Log Name", "Recording started"}, QJsonArray{"Log Time", stamp.c_str()},
                            QJsonArray{"Internal App Log", c.internal}, QJsonArray{"Room Name", "Sal 1"},
                            QJsonArray{"Level 1", "Channels 4"}};
        if (c.level2)
            expected.append(QJsonArray{"Level 2", "Program 2"});
        expected.append(QJsonArray{"App Version", "4.0.0.93"});
        EXPECT_EQ(ReadWithPlistlib(path), expected) << c.level << " " << c.kind;
    }
}

// At level 0 the ordinary request is dropped and both internal ones are kept. A room name set on
// the request wins over the machine's room.
TEST_F(CourtLog, LevelZeroKeepsOnlyInternalEntries)
{
    const std::string folder = root + "/Logs";
    CVTXLogMachine log(folder, 0);
    log.SetRoomName("Sal 2");
    auto ordinary = Request("Open Session");
    auto internal = Request("Application Start", -1);
    auto ownRoom = Request("BR - Backup recorder OK", -1, "2026-12-13-10-00-01");
    ownRoom.roomName = "Sal 9";
    log.insertLog(ordinary);
    log.insertLog(internal);
    log.insertLog(ownRoom);
    log.onTimer();
    EXPECT_EQ(XmlFiles(folder), (std::vector<std::string>{"2026-12-13-10-00-00 - Application Start.xml",
                                                          "2026-12-13-10-00-01 - BR - Backup recorder OK.xml"}));
    const std::string first = ReadWholeFile(folder + "/2026-12-13-10-00-00 - Application Start.xml");
    // The search includes the exact indentation, so it also fixes how the boolean is laid out in
    // the file.
    EXPECT_NE(first.find("<key>Internal App Log</key>\n        <true />"), std::string::npos) << first;
    EXPECT_NE(first.find("<string>Sal 2</string>"), std::string::npos);
    EXPECT_NE(ReadWholeFile(folder + "/2026-12-13-10-00-01 - BR - Backup recorder OK.xml").find("Sal 9"),
              std::string::npos);
}

TEST_F(CourtLog, FolderTemplateExpandedAndMade)
{
    // The template's %KALX_LOG_BASE% comes from the environment, %js% from the room name and %un%
    // from the user name. The folder is created as soon as the template is set.
    CVTXLogMachine log("", 1);
    log.SetRoomName("Sal 1");
    settings.SetEnv("KALX_LOG_BASE", root + "/srv");
    log.SetLogFolderAndLevel("%KALX_LOG_BASE%/Logs/%js%/%un%", 1);
    EXPECT_EQ(log.GetLogFolder(), root + "/srv/Logs/Sal 1/tester");
    EXPECT_TRUE(fs::is_directory(root + "/srv/Logs/Sal 1/tester"));
    // A later room does not move the folder.
    log.SetRoomName("Sal 3");
    // The folder is fixed when the template is set, so a later room name changes nothing.
    EXPECT_EQ(log.GetLogFolder(), root + "/srv/Logs/Sal 1/tester");
}

// A room or user name is one folder name: it cannot move the log (or the
// deletion of old logs) out of the template's folder.
TEST_F(CourtLog, RoomAndUserNamesAreOneFolderEach)
{
    // A slash or percent sign inside a name becomes an underscore, and a name made only of dots
    // has each dot replaced too. For example, "Sal 1/../../.." becomes the single folder "Sal
    // 1_.._.._..".
    const struct {
        const char* room;
        const char* user;
        const char* folder;
    } cases[] = {
        {"../x", "tester", "/srv/Logs/.._x/tester"},
        {"..", "..", "/srv/Logs/__/__"},
        {"Sal 1/../../..", "a/b", "/srv/Logs/Sal 1_.._.._../a_b"},
        {"%KALX_LOG_BASE%", "tester", "/srv/Logs/_KALX_LOG_BASE_/tester"},
    };
    settings.SetEnv("KALX_LOG_BASE", root + "/srv");
    for (const auto& c : cases) {
        settings.SetEnv("username", c.user);
        CVTXLogMachine log("", 1);
        log.SetRoomName(c.room);
        log.SetLogFolderAndLevel("%KALX_LOG_BASE%/Logs/%js%/%un%", 1);
        EXPECT_EQ(log.GetLogFolder(), root + c.folder) << c.room;
        auto r = Request("Recording started");
        log.insertLog(r);
        log.onTimer();
        EXPECT_EQ(XmlFiles(root + c.folder).size(), 1u) << c.room;
    }
    // Neither the escaped room nor the user name created anything outside the template's folder.
    EXPECT_FALSE(fs::exists(root + "/srv/x"));
    EXPECT_FALSE(fs::exists(root + "/srv/Logs/tester"));
}

TEST_F(CourtLog, NamesStayInsideTheFolderAndNeverOverwrite)
{
    const std::string folder = root + "/a/Logs";
    CVTXLogMachine log(folder, 1);
    // Four requests at the same second. Slashes, colon and asterisks are replaced in the file
    // name, and the second identical name gets " (1)".
    for (const char* name : {"../../x", "Recording started", "Recording started", "Mic: test/1 *ok*"}) {
        auto r = Request(name);
        log.insertLog(r);
    }
    log.onTimer();
    // A later batch does not overwrite earlier files: the third "Recording started" becomes "
    // (2)", which is why files[3] holds "later batch".
    auto again = Request("Recording started");
    again.level1Text = "later batch";
    log.insertLog(again);
    log.onTimer();
    // A 300-character name is shortened so the whole file name fits in 255 bytes.
    auto longName = Request(std::string(300, 'n'));
    log.insertLog(longName);
    log.onTimer();

    const auto files = XmlFiles(folder);
    ASSERT_EQ(files.size(), 6u);
    EXPECT_EQ(files[0], "2026-12-13-10-00-00 - .._.._x.xml");
    EXPECT_EQ(files[1], "2026-12-13-10-00-00 - Mic_ test_1 _ok_.xml");
    EXPECT_EQ(files[2], "2026-12-13-10-00-00 - Recording started (1).xml");
    EXPECT_EQ(files[3], "2026-12-13-10-00-00 - Recording started (2).xml");
    EXPECT_EQ(files[4], "2026-12-13-10-00-00 - Recording started.xml");
    EXPECT_EQ(files[5].rfind("2026-12-13-10-00-00 - nnnn", 0), 0u);
    EXPECT_LE(files[5].size(), 255u);
    EXPECT_FALSE(fs::exists(root + "/x.xml"));
    EXPECT_FALSE(fs::exists(root + "/a/x.xml"));
    // The full name stays inside the entry.
    EXPECT_NE(ReadWholeFile(folder + "/" + files[0]).find("<string>../../x</string>"), std::string::npos);
    EXPECT_NE(ReadWholeFile(folder + "/" + files[3]).find("later batch"), std::string::npos);
    // No claimed name is left without its entry.
    for (const auto& f : files)
        EXPECT_GT(fs::file_size(folder + "/" + f), 0u) << f;
}

// A plain file sits where the folder must go, so the folder cannot be made. Both entries wait, and
// the failure is written once to the messages file. Once the file is gone, the next timer writes
// both entries.
TEST_F(CourtLog, EntriesWaitWhileTheFolderCannotBeMade)
{
    std::ofstream(root + "/Logs") << "a file where the folder should be";
    CVTXLogMachine log(root + "/Logs/Sal 1", 1);
    auto first = Request("Recording started");
    log.insertLog(first);
    log.onTimer();
    auto second = Request("Recording stopped", 0, "2026-12-13-10-00-05");
    log.insertLog(second);
    log.onTimer();
    EXPECT_FALSE(fs::is_directory(root + "/Logs"));
    const std::string diagnostics = ReadWholeFile(settings.Documents() + "/Notavi_messages.txt");
    EXPECT_NE(diagnostics.find("Court log - cannot write to \"" + root + "/Logs/Sal 1\""), std::string::npos)
        << diagnostics;
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << "reported once";

    fs::remove(root + "/Logs");
    log.onTimer();
    EXPECT_EQ(XmlFiles(root + "/Logs/Sal 1"),
              (std::vector<std::string>{"2026-12-13-10-00-00 - Recording started.xml",
                                        "2026-12-13-10-00-05 - Recording stopped.xml"}));
}

// An entry inserted before any folder is set is kept. It is on disk once a folder is set and the
// machine's scope ends.
TEST_F(CourtLog, EntriesWaitForAFolderToBeSet)
{
    auto start = Request("Application Start", -1);
    {
        CVTXLogMachine log("", 0);
        log.insertLog(start);
        log.onTimer();
        EXPECT_TRUE(XmlFiles(root).empty());
        log.SetLogFolderAndLevel(root + "/Logs", 1);
    }
    EXPECT_EQ(XmlFiles(root + "/Logs"), std::vector<std::string>{"2026-12-13-10-00-00 - Application Start.xml"});
}

// The cut-off is six months back. A file is deleted only when its name has the timestamp form
// followed by " - " and a name, with an .xml extension, and its modification date is before the
// cut-off. The file dated exactly at the cut-off stays, and so do the name with month 13, the name
// without " - ", the .txt file and notes.xml.
TEST_F(CourtLog, OldLogsDeletedAfterTheirAge)
{
    const std::string folder = root + "/Logs";
    const QDate cutOff = QDate::currentDate().addMonths(-6);
    struct Case {
        const char* name;
        QDate modified;
        bool deleted;
    } cases[] = {
        {"2024-03-14-10-00-00 - x.xml", cutOff.addDays(-1), true},
        {"2024-03-14-10-00-00 - x (1).xml", cutOff.addYears(-3), true},
        {"2024-03-15-10-00-00 - y.xml", cutOff, false},
        {"notes.xml", cutOff.addYears(-5), false},
        {"2024-13-14-10-00-00 - bad month.xml", cutOff.addDays(-1), false},
        {"2024-03-14-10-00.xml", cutOff.addDays(-1), false},
        {"2024-03-14-10-00-00 - x.txt", cutOff.addDays(-1), false},
    };
    fs::create_directories(folder);
    for (const auto& c : cases) {
        std::ofstream(folder + "/" + c.name) << "<plist />";
        SetModified(folder + "/" + c.name, c.modified);
    }
    {
        CVTXLogMachine log(folder, 1);
        log.SetRoomName("Sal 4");
        // The files are checked after the machine is gone, and by then the deletion has run.
        log.StartOldLogsDeletion(6, true);
    }
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(folder + "/" + c.name), !c.deleted) << c.name;
    std::string entry;
    for (const auto& f : XmlFiles(folder)) {
        if (f.find(" - Logs Auto Deleted.xml") != std::string::npos)
            entry = ReadWholeFile(folder + "/" + f);
    }
    // The deletion entry reports "2 from 2", the machine's room and a true flag.
    EXPECT_NE(entry.find("<string>2 from 2</string>"), std::string::npos) << entry;
    EXPECT_NE(entry.find("<string>Sal 4</string>"), std::string::npos) << entry;
    EXPECT_NE(entry.find("<true />"), std::string::npos) << entry;

    // Nothing old: nothing deleted and no entry. Age 0 or switched off: no deletion.
    for (auto [months, enabled] : {std::pair{6, true}, std::pair{0, true}, std::pair{1, false}}) {
        const auto before = XmlFiles(folder);
        {
            CVTXLogMachine log(folder, 1);
            log.StartOldLogsDeletion(months, enabled);
        }
        EXPECT_EQ(XmlFiles(folder), before) << months;
    }
}

// The old file dates from 2020, so one deletion run is due.
TEST_F(CourtLog, ExitDuringDeletionWaitsWithANotice)
{
    const std::string folder = root + "/Logs";
    fs::create_directories(folder);
    std::ofstream(folder + "/2020-01-01-00-00-00 - old.xml") << "<plist />";
    SetModified(folder + "/2020-01-01-00-00-00 - old.xml", QDate(2020, 1, 1));

    // The pool's only thread is busy, so the deletion is still to run at exit;
    // the notice lets the pool go.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // The pool's single thread blocks on the semaphore, so the deletion is still queued when the
    // machine is destroyed.
    pool->setMaxThreadCount(1);
    QSemaphore hold;
    pool->start([&hold] { hold.acquire(); });
    std::vector<sRecordedBox> notices;
    // Records each box and releases the blocked task, so the queued deletion can run after the
    // notice.
    SetBoxResponder([&](const sBoxRequest& r) {
        notices.push_back({r.kind, r.icon, r.title, r.text, r.buttons, 0});
        hold.release();
        return 0;
    });
    {
        CVTXLogMachine log(folder, 1);
        auto closing = Request("Application Closed", -1, "2026-12-13-23-59-59");
        log.insertLog(closing);
        log.StartOldLogsDeletion(6, true);
    }
    SetBoxResponder(nullptr);
    pool->waitForDone();
    // Restores the pool's size so later tests get their usual threads.
    pool->setMaxThreadCount(threads);

    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, sBoxRequest::Kind::Notice);
    EXPECT_EQ(notices[0].icon, QMessageBox::Information);
    EXPECT_EQ(notices[0].title, "Notavi KALX - Wait till the app closes");
    EXPECT_EQ(notices[0].text, "Please wait till the app finishes deleting old logs");
    const auto files = XmlFiles(folder);
    // The old log is gone, and both the closing entry and the deletion entry were still written
    // during shutdown.
    ASSERT_EQ(files.size(), 2u) << "the old log went, the two entries came";
    EXPECT_EQ(std::count(files.begin(), files.end(), "2026-12-13-23-59-59 - Application Closed.xml"), 1);
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& f) { return f.find(" - Logs Auto Deleted.xml") != std::string::npos; }),
              1);
}
