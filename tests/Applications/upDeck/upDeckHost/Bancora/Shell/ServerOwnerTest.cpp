// The program's own JACK server process as the program starts it, with a
// start command that never brings up a server: one that only waits, and one
// that fails at once. The engine's start, the window's restarts after it and
// the program's end all stop the earlier process before a new one starts, so
// there is never more than one, none lingers as a zombie, and none outlives
// the program. Only this test's own descendants are looked at.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "GuiFixtures.h"
#include "JackTestServer.h"
#include "OwnProcesses.h"
#include "ShellTestSupport.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

namespace fs = std::filesystem;

struct sObserved {
    int mostAtOnce = 0;
    std::size_t starts = 0;       // start processes that ran
    long oldestZombieMs = 0;      // the longest any child of the program stayed a zombie
    std::string oldestZombie;
    int leftAfterEnd = 0;
    bool ended = false;
    std::string trace;
};

class ServerOwner : public testing::Test {
protected:
    void SetUp() override
    {
        xvfbRun = QStandardPaths::findExecutable("xvfb-run");
        if (xvfbRun.isEmpty())
            GTEST_SKIP() << "xvfb-run is missing";
        ShellTest::PrepareProgramUnderX(settings);
        settings.SetEnv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    }

    // Runs the program with `script` as the server's start command for at
    // least `minimumMs`, longer (to `maximumMs`) until `enough` starts were
    // seen, sampling its processes every 100 ms; then ends it as the system
    // does at shutdown (SIGTERM).
    sObserved Run(const std::string& script, int minimumMs, int maximumMs, std::size_t enough)
    {
        sObserved seen;
        const std::string start = settings.Root() + "/start-server";
        const std::string started = settings.Root() + "/starts";
        std::ofstream(start) << "#!/bin/sh\necho $$ >> '" << started << "'\n" << script << "\n";
        fs::permissions(start, fs::perms::owner_all);
        const std::string server = UniqueJackServerName("owner");
        // The machine-wide store the program itself reads.
        std::ofstream(settings.SystemSettingsFolder() + "/Veltrona/Registry.ini")
            << "[Software\\Veltrona\\Notavi KALX]\nJackServerName=" << server << "\nJackStartCommand=" << start
            << "\nKALXUnitAddress=127.0.0.1\n";
        const std::string work = settings.Root() + "/work";
        EXPECT_TRUE(ShellTest::StoreClerkPreferences(settings, work + "/sessions", work + "/logs"));

        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(xvfbRun, {"-a", "-s", "-screen 0 1280x1024x24", KALX_MAIN_PROGRAM});
        if (!program.waitForStarted(10000)) {
            ADD_FAILURE() << "xvfb-run did not start";
            return seen;
        }
        pid_t pid = 0;
        std::map<pid_t, qint64> zombieSince;
        QElapsedTimer clock;
        clock.start();
        const auto starts = [&] {
            std::ifstream in(started);
            std::size_t lines = 0;
            for (std::string line; std::getline(in, line);)
                ++lines;
            return lines;
        };
        while (clock.elapsed() < maximumMs && (clock.elapsed() < minimumMs || starts() < enough)) {
            if (program.waitForFinished(100))
                break;
            const auto own = kalxtest::OwnProcesses();
            for (const auto& p : own)
                if (p.name == "NotaviKALX" && p.state != 'Z')
                    pid = p.pid;
            // Only the program's own children: the script's forks carry its
            // command line until they run theirs.
            int alive = 0;
            for (const auto& p : own)
                if (pid && p.parent == pid && p.state != 'Z' && p.commandLine.find(start) != std::string::npos)
                    ++alive;
            seen.mostAtOnce = std::max(seen.mostAtOnce, alive);
            std::map<pid_t, qint64> zombies;
            for (const auto& p : own)
                if (pid && p.parent == pid && p.state == 'Z') {
                    zombies[p.pid] = zombieSince.count(p.pid) ? zombieSince[p.pid] : clock.elapsed();
                    const long age = long(clock.elapsed() - zombies[p.pid]);
                    if (age > seen.oldestZombieMs) {
                        seen.oldestZombieMs = age;
                        seen.oldestZombie = p.commandLine.empty() ? p.name : p.commandLine;
                    }
                }
            zombieSince = zombies;
        }
        seen.starts = starts();
        EXPECT_NE(pid, 0) << "the program was not seen running";
        if (pid)
            kill(pid, SIGTERM);
        seen.ended = program.waitForFinished(60000);
        if (!seen.ended) {
            program.kill();
            program.waitForFinished(5000);
        }
        // Whatever the program left is this test's now (it adopts orphans).
        QElapsedTimer settling;
        settling.start();
        do
            seen.leftAfterEnd = int(kalxtest::OwnProcessesWith(start).size());
        while (seen.leftAfterEnd > 0 && settling.elapsed() < 3000 && usleep(100000) == 0);
        for (const auto& p : kalxtest::OwnProcessesWith(start))
            kill(p.pid, SIGKILL);
        std::printf("server starts %zu, at most %d at once, oldest zombie %ld ms, left after the end %d\n",
                    seen.starts, seen.mostAtOnce, seen.oldestZombieMs, seen.leftAfterEnd);
        const std::string out = program.readAll().toStdString();
        seen.trace = out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        return seen;
    }

    QString xvfbRun;
    kalxtest::AdoptOrphans adopt;
    CSettingsSandbox settings;
};

// A start command that never answers: the engine's start gives up on it after
// its time, the window's restart stops it before it starts the next.
TEST_F(ServerOwner, AHungStartIsStoppedBeforeTheNextAndNoneOutlivesTheProgram)
{
    const sObserved seen = Run("while :; do sleep 1; done", 45000, 120000, 2);
    EXPECT_EQ(seen.mostAtOnce, 1) << seen.trace;
    EXPECT_GE(seen.starts, 2u) << "the window's restart did not come\n" << seen.trace;
    EXPECT_TRUE(seen.ended) << seen.trace;
    EXPECT_EQ(seen.leftAfterEnd, 0) << seen.trace;
}

// A start command that fails at once: every failed start is reaped at once.
TEST_F(ServerOwner, AFailedStartIsReapedAtOnce)
{
    const sObserved seen = Run("exit 1", 45000, 120000, 3);
    EXPECT_LE(seen.mostAtOnce, 1) << seen.trace;
    // The engine's start tries twice; then the window's restarts.
    EXPECT_GE(seen.starts, 3u) << "the window's restart did not come\n" << seen.trace;
    EXPECT_LE(seen.oldestZombieMs, 1000) << seen.oldestZombie << "\n" << seen.trace;
    EXPECT_TRUE(seen.ended) << seen.trace;
    EXPECT_EQ(seen.leftAfterEnd, 0) << seen.trace;
}

}  // namespace
