// The program NotaviKALX from outside: the installer mode, file arguments,
// the hand-over to a running instance, the crash report, the single-instance
// channel, and one start under Xvfb closed with Alt+F4.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Engine/VTXEngineSettings.h"
#include "GuiFixtures.h"
#include "OwnProcesses.h"
#include "VTXApplicationCfg.h"
#include "VTXCrashHandler.h"
#include "VTXDictionary.h"
#include "VTXSingleApplication.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

struct sRun {
    int code = -1000;
    QString out;
    QString err;
};

// Runs the program with the sandbox's environment plus `extra`, without `removed`.
sRun RunProgram(const QStringList& arguments, const QStringList& extra = {}, const QStringList& removed = {},
                const QString& program = QStringLiteral(KALX_MAIN_PROGRAM), int timeoutMs = 60000)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KALX_NONINTERACTIVE", "1");
    for (const QString& name : removed)
        env.remove(name);
    for (const QString& entry : extra)
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    sRun run;
    if (!process.waitForStarted(10000))
        return run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? static_cast<signed char>(process.exitCode()) : -1000;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A preferences file as the engine writes it, with one key no record declares.
void WritePreferences(const QString& path)
{
    CVTXPreferencesCfg preferences;
    preferences.setDefaults();
    ASSERT_EQ(preferences.getDictionary()->SaveToFile(path.toStdString()), 0);
    QString text = Read(path);
    const int end = text.lastIndexOf("</dict>");
    ASSERT_GT(end, 0);
    text.insert(end, "<key>Not A Preference</key><string>x</string>\n");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

class ProgramTest : public testing::Test {
protected:
    ProgramTest()
    {
        // Buffers that Qt's offscreen platform and the system's D-Bus library keep to the end.
        const std::string suppressions = settings.Root() + "/lsan.supp";
        std::ofstream(suppressions) << "leak:libqoffscreen.so\nleak:libdbus-1.so\n";
        settings.SetEnv("LSAN_OPTIONS", "suppressions=" + suppressions);
        // The single-instance lock lies in the runtime folder only when that is the user's alone;
        // elsewhere it would meet the programs of other test runs.
        std::filesystem::permissions(settings.Root() + "/run", std::filesystem::perms::owner_all);
    }
    QString Root() const { return QString::fromStdString(settings.Root()); }
    CSettingsSandbox settings;
};

TEST_F(ProgramTest, InstallerModeStoresTheDeclaredPreferencesInTheProfileFolder)
{
    settings.SetEnv("KALX_SITE", "Sal 4");
    QDir().mkpath(Root() + "/base");
    WritePreferences(Root() + "/base/prefs.plist");

    struct Case {
        const char* name;
        QString storedTemplate;   // machine setting before the run
        QStringList arguments;    // behind "useThisSettings"
        QString profile;          // where Preferences.plist is expected
        QString storedAfter;      // machine setting after the run
        bool withDisplay;
    };
    const std::vector<Case> cases = {
        {"template argument, empty setting", "", {Root() + "/base", "prefs.plist", Root() + "/p/%un%/%KALX_SITE%"},
         Root() + "/p/tester/Sal 4", Root() + "/p/%un%/%KALX_SITE%", true},
        {"stored template kept", Root() + "/t/%un%", {Root() + "/base", Root() + "/base/prefs.plist"},
         Root() + "/t/tester", Root() + "/t/%un%", false},
        {"empty template argument counts as absent", Root() + "/e/%un%", {Root() + "/base", "prefs.plist", ""},
         Root() + "/e/tester", Root() + "/e/%un%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(UserProfilesFolderSettingFile()));
        if (!c.storedTemplate.isEmpty())
            ASSERT_TRUE(StoreUserProfilesFolderSetting(c.storedTemplate.toStdString()));
        const QStringList noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        const sRun run = RunProgram(QStringList{"useThisSettings"} + c.arguments, {}, c.withDisplay ? QStringList() : noDisplay);
        EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
        const QString stored = Read(c.profile + "/Preferences.plist");
        EXPECT_TRUE(stored.contains("<key>USB Configuration</key>")) << stored.left(200).toStdString();
        EXPECT_FALSE(stored.contains("Not A Preference"));
        EXPECT_EQ(QString::fromStdString(ReadUserProfilesFolderSetting()), c.storedAfter);
    }
}

TEST_F(ProgramTest, InstallerModeFailuresPrintTheirTextAndCode)
{
    QDir().mkpath(Root() + "/base");
    WritePreferences(Root() + "/base/prefs.plist");
    std::ofstream((Root() + "/blocked").toStdString()) << "a file where the profile folder should be\n";

    const sRun missing = RunProgram({"useThisSettings", Root() + "/base", "missing.plist", Root() + "/p"});
    EXPECT_EQ(missing.code, -1);
    EXPECT_EQ(missing.out, "Can not read desired preferences file!\n");

    const sRun blocked = RunProgram({"useThisSettings", Root() + "/base", "prefs.plist", Root() + "/blocked"});
    EXPECT_EQ(blocked.code, -2);
    EXPECT_EQ(blocked.out, "Can not store preferences file to desired location!\n");
    EXPECT_EQ(ReadUserProfilesFolderSetting(), "");
}

TEST_F(ProgramTest, UnopenableFilesAreRefusedBeforeAnyWindow)
{
    const sRun one = RunProgram({Root() + "/notes.txt"});
    EXPECT_EQ(one.code, 0);
    EXPECT_TRUE(one.err.contains("Nepodporovaný formát souboru")) << one.err.toStdString();
    EXPECT_TRUE(one.err.contains("Aplikaci Notavi KALX se nepodařilo tento soubor otevřít..."));

    const sRun two = RunProgram({Root() + "/a.txt", Root() + "/b.doc"});
    EXPECT_EQ(two.code, -3);
    EXPECT_EQ(two.out, "Unknown parameter or error.\n");
    EXPECT_TRUE(two.err.contains("Aplikaci Notavi KALX se nepodařilo nalézt soubor k otevření..."));
}

TEST_F(ProgramTest, WithoutADisplayTheProgramSaysSoAndFails)
{
    const sRun run = RunProgram({}, {}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("display")) << run.err.toStdString();
}

TEST_F(ProgramTest, ASecondStartHandsItsFirstFileToTheRunningInstance)
{
    CVTXSingleInstanceChannel first(QStringLiteral("Notavi KALX"));
    ASSERT_FALSE(first.isRunning());
    QSignalSpy received(&first, &CVTXSingleInstanceChannel::messageAvailable);
    const QString wav = Root() + "/hearing.wav";
    const QString session = Root() + "/other.ntJednani";
    std::ofstream(wav.toStdString()) << "";
    std::ofstream(session.toStdString()) << "";

    QProcess second;
    second.start(KALX_MAIN_PROGRAM, {wav, session});
    // The second start has handed its file over and gone before this instance
    // looks again; the message then arrives at the next turn of its event loop.
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(received.count() == 1 || received.wait(1000));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received[0][0].toString(), "externalDnD" + wav);
}

TEST_F(ProgramTest, TheChannelCutsLongMessagesAndSurvivesADeadOwner)
{
    const QString key = QStringLiteral("Channel Test");
    {
        CVTXSingleInstanceChannel first(key);
        CVTXSingleInstanceChannel second(key);
        ASSERT_FALSE(first.isRunning());
        ASSERT_TRUE(second.isRunning());
        EXPECT_FALSE(first.sendMessage("to nobody"));
        QSignalSpy received(&first, &CVTXSingleInstanceChannel::messageAvailable);
        // 5000 bytes whose cut would fall inside a two-byte character.
        const QString path = "externalDnD/" + QString(4081, 'a') + QString(500, QChar(0x010D));
        ASSERT_TRUE(second.sendMessage(path));
        ASSERT_TRUE(second.sendMessage("externalDnD/second"));
        ASSERT_TRUE(received.wait(5000));
        while (received.count() < 2 && received.wait(5000)) {
        }
        ASSERT_EQ(received.count(), 2);
        const QByteArray cut = received[0][0].toString().toUtf8();
        EXPECT_EQ(cut.size(), 4093);
        EXPECT_TRUE(path.toUtf8().startsWith(cut));
        EXPECT_EQ(received[1][0].toString(), "externalDnD/second");
    }
    // A lock left by an owner that was killed: the next start takes it.
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"), QStringList());
    ASSERT_TRUE(gone.waitForFinished(5000));
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
    {
        QFile lock(CVTXSingleInstanceChannel::LockFilePath(key));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(deadPid) + "\nNotaviKALX\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    CVTXSingleInstanceChannel next(key);
    EXPECT_FALSE(next.isRunning());
}

// Without a runtime folder of the user's own, the lock and socket go to a
// folder made for them under the user's cache folder, never to the shared
// temporary folder.
TEST_F(ProgramTest, WithoutAPrivateRuntimeFolderTheChannelUsesTheCacheFolder)
{
    namespace fs = std::filesystem;
    const std::string root = settings.Root();
    const std::string cache = root + "/home/.cache";
    settings.SetEnv("XDG_CACHE_HOME", cache);
    const std::string shared = root + "/shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all);
    const std::string othersFolder = root + "/others";
    fs::create_directories(othersFolder);
    fs::permissions(othersFolder, fs::perms::owner_all);
    ASSERT_EQ(::chown(othersFolder.c_str(), 65534, 65534), 0);
    std::ofstream(root + "/a-file") << "";
    const QString key = QStringLiteral("Fallback Test");
    const std::string fallback = cache + "/kalx-runtime";
    for (const std::string& runtime : {std::string(), root + "/missing", root + "/a-file", shared, othersFolder}) {
        settings.SetEnv("XDG_RUNTIME_DIR", runtime);
        const QString lock = CVTXSingleInstanceChannel::LockFilePath(key);
        EXPECT_EQ(lock.toStdString(), fallback + "/Fallback_Test-" + std::to_string(::getuid()) + ".lock") << runtime;
        EXPECT_TRUE(CVTXSingleInstanceChannel::ServerName(key).startsWith(QString::fromStdString(fallback + "/")));
    }
    EXPECT_EQ(fs::status(fallback).permissions() & fs::perms::all, fs::perms::owner_all);
    // A folder of ours left open to others is narrowed again.
    fs::permissions(fallback, fs::perms::all);
    EXPECT_FALSE(CVTXSingleInstanceChannel::LockFilePath(key).isEmpty());
    EXPECT_EQ(fs::status(fallback).permissions() & fs::perms::all, fs::perms::owner_all);
    {
        CVTXSingleInstanceChannel first(key);
        CVTXSingleInstanceChannel second(key);
        EXPECT_FALSE(first.isRunning());
        EXPECT_TRUE(second.isRunning());
        EXPECT_TRUE(fs::exists(fallback + "/Fallback_Test-" + std::to_string(::getuid()) + ".lock"));
    }
    // Someone else's folder in its place is not used, and nothing goes elsewhere.
    fs::remove_all(fallback);
    fs::create_directories(fallback);
    ASSERT_EQ(::chown(fallback.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(CVTXSingleInstanceChannel::LockFilePath(key).isEmpty());
    CVTXSingleInstanceChannel alone(key);
    EXPECT_FALSE(alone.isRunning());
    EXPECT_FALSE(alone.sendMessage("externalDnD/x"));
    // A cache folder that cannot be made.
    fs::remove_all(cache);
    std::ofstream(cache) << "";
    EXPECT_TRUE(CVTXSingleInstanceChannel::LockFilePath(key).isEmpty());
    // The private runtime folder is used when there is one.
    settings.SetEnv("XDG_RUNTIME_DIR", root + "/run");
    EXPECT_EQ(CVTXSingleInstanceChannel::LockFilePath(key).toStdString(),
              root + "/run/Fallback_Test-" + std::to_string(::getuid()) + ".lock");
}

// One connection that never stops sending is cut off after 64 KiB; the
// channel goes on taking messages.
TEST_F(ProgramTest, TheHandOverReadStopsAt64KiB)
{
    const QString key = QStringLiteral("Cap Test");
    CVTXSingleInstanceChannel first(key);
    ASSERT_FALSE(first.isRunning());
    QSignalSpy received(&first, &CVTXSingleInstanceChannel::messageAvailable);
    const QByteArray server = QFile::encodeName(CVTXSingleInstanceChannel::ServerName(key));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(server.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, server.constData(), server.size());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // 16 MiB of "a", sent until the other end closes.
    std::atomic<std::size_t> sent{0};
    std::thread writer([fd, &sent] {
        const std::string chunk(64 * 1024, 'a');
        while (sent < 16u * 1024 * 1024) {
            const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
    });
    EXPECT_TRUE(received.wait(20000));
    writer.join();
    ::close(fd);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received[0][0].toString(), QString(CVTXSingleInstanceChannel::kMaxMessageBytes, 'a'));
    // What the system's socket buffers hold besides; far from the 16 MiB.
    EXPECT_LT(sent.load(), 4u * 1024 * 1024);

    CVTXSingleInstanceChannel second(key);
    ASSERT_TRUE(second.sendMessage("externalDnD/after"));
    EXPECT_TRUE(received.wait(5000));
    ASSERT_EQ(received.count(), 2);
    EXPECT_EQ(received[1][0].toString(), "externalDnD/after");
}

TEST_F(ProgramTest, ACrashLeavesTheDiagnosticsLineAndAUtcNamedDump)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString documents = QString::fromStdString(settings.Documents());
    QDir().mkpath(documents);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    EXPECT_EXIT(
        {
            InstallCrashHandler("/opt/kalx/bin/NotaviKALX");
            raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "");
    const QDateTime after = QDateTime::currentDateTimeUtc();

    EXPECT_TRUE(Read(documents + "/Notavi_messages.txt").contains("APP - making minidump\n"));
    const QStringList dumps = QDir(documents).entryList({"CrashDump_NotaviKALX_*.dmp"}, QDir::Files);
    ASSERT_EQ(dumps.size(), 1) << dumps.join(",").toStdString();
    const QDateTime stamp =
        QDateTime::fromString(dumps[0].mid(QString("CrashDump_NotaviKALX_").size(), 15), "yyyyMMdd_HHmmss");
    ASSERT_TRUE(stamp.isValid());
    QDateTime utc = stamp;
    utc.setTimeSpec(Qt::UTC);
    EXPECT_GE(utc.toSecsSinceEpoch(), before.toSecsSinceEpoch() - 1);
    EXPECT_LE(utc.toSecsSinceEpoch(), after.toSecsSinceEpoch() + 1);
    const QString dump = Read(documents + "/" + dumps[0]);
    EXPECT_TRUE(dump.startsWith("signal 11\naddress 0x")) << dump.left(100).toStdString();
    EXPECT_TRUE(dump.contains("backtrace:"));
}

// Deeper and deeper until the stack runs out; the frame's bytes keep the
// compiler from turning the call into a loop.
int Overflow(volatile char* above, long depth)
{
    volatile char frame[512];
    frame[0] = above ? static_cast<char>(above[0] + 1) : 0;
    if (depth > (1L << 40))
        return frame[0];
    return Overflow(frame, depth + 1) + frame[1];
}

// With the crash handler installed, on a small stack, until it runs out.
void OverflowWithHandler()
{
    rlimit small;
    small.rlim_cur = small.rlim_max = 1024 * 1024;
    setrlimit(RLIMIT_STACK, &small);
    InstallCrashHandler("/opt/kalx/bin/NotaviKALX");
    Overflow(nullptr, 0);
}

// The handler has a stack of its own: a stack overflow leaves its dump too.
TEST_F(ProgramTest, AStackOverflowLeavesADump)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString documents = QString::fromStdString(settings.Documents());
    QDir().mkpath(documents);
    EXPECT_EXIT(OverflowWithHandler(), testing::KilledBySignal(SIGSEGV), "");
    EXPECT_TRUE(Read(documents + "/Notavi_messages.txt").contains("APP - making minidump\n"));
    const QStringList dumps = QDir(documents).entryList({"CrashDump_NotaviKALX_*.dmp"}, QDir::Files);
    ASSERT_EQ(dumps.size(), 1) << dumps.join(",").toStdString();
    const QString dump = Read(documents + "/" + dumps[0]);
    EXPECT_TRUE(dump.startsWith("signal 11\naddress 0x")) << dump.left(100).toStdString();
    EXPECT_TRUE(dump.contains("backtrace:"));
}

// The sweep of adopted orphans that the start under X relies on: a child
// asked to end leaves a child of its own, which comes to the sweep while it
// sweeps, running or ending by itself; when the sweep returns it is gone,
// neither a zombie of this test's nor left running under init.
TEST(AdoptOrphans, ReapsWhatAChildLeavesWhileItSweeps)
{
    struct sCase {
        const char* what;
        const char* script;  // prints the id of the child it leaves
    };
    const sCase cases[] = {
        {"a child left running", "sleep 600 & echo $!; wait"},
        {"a child that ignores the request and ends by itself", "(trap '' TERM; sleep 1) & echo $!; wait"},
    };
    for (const sCase& c : cases) {
        pid_t left = 0;
        {
            kalxtest::AdoptOrphans adopt;
            int out[2];
            ASSERT_EQ(pipe(out), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                dup2(out[1], STDOUT_FILENO);
                close(out[0]);
                close(out[1]);
                execl("/bin/sh", "sh", "-c", c.script, static_cast<char*>(nullptr));
                _exit(127);
            }
            close(out[1]);
            FILE* in = fdopen(out[0], "r");
            ASSERT_EQ(std::fscanf(in, "%d", &left), 1) << c.what;
            std::fclose(in);
        }
        EXPECT_TRUE(kill(left, 0) == -1 && errno == ESRCH) << c.what << " outlived the sweep";
    }
}

// Under Xvfb: a first start is killed hard once its window shows, a second
// start then shows "Notavi KALX" too and ends with 0 on Alt+F4.
TEST_F(ProgramTest, StartsUnderXAfterAKilledInstanceAndExitsOnAltF4)
{
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xvfbRun.isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "xvfb-run or xdotool is missing";
    settings.SetEnv("QT_QPA_PLATFORM", "xcb");
    // The hard-killed first start cannot stop the JACK server it started: it
    // comes to this test, which ends it, and so does what xvfb-run leaves.
    kalxtest::AdoptOrphans adopt;
    const char* script = R"sh(
        program=$1
        # Asked again and again: a window that goes while xdotool looks at it
        # (the splash screen) ends that search with an X error.
        window() {
            for i in $(seq 900); do
                w=$(xdotool search --onlyvisible --name '^Notavi KALX$' 2>/dev/null | head -n 1)
                [ -n "$w" ] && { echo "$w"; return; }
                sleep 0.1
            done
        }
        "$program" & first=$!
        [ -n "$(window)" ] || { kill $first; exit 101; }
        kill -9 $first; wait $first
        "$program" & second=$!
        w=$(window)
        [ -n "$w" ] || { kill $second; exit 102; }
        sleep 1
        xdotool windowfocus --sync "$w" key --clearmodifiers alt+F4
        for i in $(seq 600); do kill -0 $second 2>/dev/null || break; sleep 0.1; done
        kill -0 $second 2>/dev/null && { kill -9 $second; exit 103; }
        wait $second
    )sh";
    // Without -noreset the X server resets when the killed start, its last
    // client, goes, and drops the second start if it connects meanwhile.
    const sRun run = RunProgram({"-a", "-s", "-screen 0 1280x1024x24 -noreset", "/bin/sh", "-c", script, "sh",
                                 KALX_MAIN_PROGRAM},
                                {}, {}, xvfbRun, 240000);
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.right(3000).toStdString();
}

}  // namespace
