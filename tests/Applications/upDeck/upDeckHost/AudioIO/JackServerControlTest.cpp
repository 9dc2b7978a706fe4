#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "OwnProcesses.h"
#include "TempDir.h"
#include "AudioIO/VTXJackServerControl.h"
#include "VTXPlatformRegistry.h"

using namespace Veltrix;

namespace {

using Journal = std::vector<std::string>;

class JournalClock : public IVTXClock {
public:
    explicit JournalClock(std::shared_ptr<Journal> j) : m_journal(std::move(j)) {}
    void Sleep(int ms) override { m_journal->push_back("wait " + std::to_string(ms)); }

private:
    std::shared_ptr<Journal> m_journal;
};

class FakeLayer : public IVTXJackProcessLayer {
public:
    explicit FakeLayer(std::shared_ptr<Journal> j) : m_journal(std::move(j)) {}
    bool foreign = false;
    bool raiseFinds = true;
    std::deque<bool> checks;  // answers of ServerRunning; false when used up
    int aliveChecks = 0;      // the started process lives through this many checks
    int checksMade = 0;

    bool ForeignServerRunning() override
    {
        m_journal->push_back("foreign?");
        return foreign;
    }
    bool StartServer() override
    {
        m_journal->push_back("start");
        return true;
    }
    bool ServerRunning() override
    {
        m_journal->push_back("check");
        ++checksMade;
        if (checks.empty())
            return false;
        const bool up = checks.front();
        checks.pop_front();
        return up;
    }
    bool ServerProcessAlive() override { return checksMade < aliveChecks; }
    bool RaisePriority() override
    {
        m_journal->push_back("raise");
        return raiseFinds;
    }
    void StopServer() override { m_journal->push_back("stop"); }

private:
    std::shared_ptr<Journal> m_journal;
};

// n failed checks, each followed by its wait.
Journal Misses(int n)
{
    Journal j;
    for (int i = 0; i < n; ++i) {
        j.push_back("check");
        j.push_back("wait 200");
    }
    return j;
}

Journal Join(std::initializer_list<Journal> parts)
{
    Journal j;
    for (const Journal& p : parts)
        j.insert(j.end(), p.begin(), p.end());
    return j;
}

int TotalWait(const Journal& j)
{
    int total = 0;
    for (const std::string& e : j)
        if (e.rfind("wait ", 0) == 0)
            total += std::stoi(e.substr(5));
    return total;
}

std::deque<bool> UpAtCheck(int n)
{
    std::deque<bool> d(static_cast<size_t>(n - 1), false);
    d.push_back(true);
    return d;
}

TEST(JackServerControl, StartSequences)
{
    const Journal begin = {"stop", "foreign?", "wait 200", "start"};
    const Journal found = {"check", "wait 400", "raise", "wait 1900"};
    const Journal restart = {"stop", "wait 200", "start", "wait 100"};
    const struct {
        const char* what;
        std::deque<bool> checks;
        bool raiseFinds;
        bool result;
        Journal journal;
    } cases[] = {
        {"up at the first check", UpAtCheck(1), true, true, Join({begin, found})},
        {"up at the 15th check", UpAtCheck(15), true, true, Join({begin, Misses(14), found})},
        {"up at the 21st check", UpAtCheck(21), true, true, Join({begin, Misses(20), found})},
        {"second start, up at its 3rd check", UpAtCheck(24), true, true,
         Join({begin, Misses(21), restart, Misses(2), found})},
        {"never up", {}, true, false, Join({begin, Misses(21), restart, Misses(21)})},
        {"gone before the priority change", UpAtCheck(1), false, false, Join({begin, found})},
    };
    for (const auto& c : cases) {
        auto journal = std::make_shared<Journal>();
        auto layer = std::make_unique<FakeLayer>(journal);
        layer->checks = c.checks;
        layer->raiseFinds = c.raiseFinds;
        CVTXJackServerControl control(std::move(layer), std::make_shared<JournalClock>(journal));
        EXPECT_EQ(control.StartJackServer(), c.result) << c.what;
        EXPECT_EQ(*journal, c.journal) << c.what;
    }
}

// A server process that is alive but does not answer yet (several programs
// starting at once, a loaded machine) is waited for up to 20 s, not killed
// after 21 checks; giving up says why.
TEST(JackServerControl, AStartingServerIsWaitedForUpToTwentySeconds)
{
    const Journal begin = {"stop", "foreign?", "wait 200", "start"};
    const Journal found = {"check", "wait 400", "raise", "wait 1900"};
    const Journal restart = {"stop", "wait 200", "start", "wait 100"};
    const struct {
        const char* what;
        std::deque<bool> checks;
        int aliveChecks;
        bool result;
        Journal journal;
        std::string failure;
    } cases[] = {
        {"answers after 12 s", UpAtCheck(61), 1000, true, Join({begin, Misses(60), found}), ""},
        {"alive, never answers", {}, 1000, false, Join({begin, Misses(100)}), "The JACK server did not answer within 20 s."},
        {"ends after 6 s, the second start answers", UpAtCheck(33), 30, true,
         Join({begin, Misses(30), restart, Misses(2), found}), ""},
        {"ends twice", {}, 25, false, Join({begin, Misses(25), restart, Misses(21)}), "The JACK server did not start."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto journal = std::make_shared<Journal>();
        auto layer = std::make_unique<FakeLayer>(journal);
        layer->checks = c.checks;
        layer->aliveChecks = c.aliveChecks;
        CVTXJackServerControl control(std::move(layer), std::make_shared<JournalClock>(journal));
        EXPECT_EQ(control.StartJackServer(), c.result);
        EXPECT_EQ(*journal, c.journal);
        EXPECT_EQ(control.FailureText(), c.failure);
        EXPECT_LE(TotalWait(*journal), 20000 + 200 + 5000);
    }
}

TEST(JackServerControl, GivingUpTakesAboutNineSecondsOfWaits)
{
    auto journal = std::make_shared<Journal>();
    CVTXJackServerControl control(std::make_unique<FakeLayer>(journal), std::make_shared<JournalClock>(journal));
    EXPECT_FALSE(control.StartJackServer());
    EXPECT_EQ(TotalWait(*journal), 200 + 21 * 200 + 200 + 100 + 21 * 200);  // 8900 ms
}

TEST(JackServerControl, AServerSomeoneElseStartedIsUsedAndLeftAlone)
{
    auto journal = std::make_shared<Journal>();
    auto layer = std::make_unique<FakeLayer>(journal);
    layer->foreign = true;
    CVTXJackServerControl control(std::move(layer), std::make_shared<JournalClock>(journal));
    EXPECT_TRUE(control.StartJackServer());
    // Only the own server (none here) is ever stopped.
    EXPECT_EQ(*journal, (Journal{"stop", "foreign?"}));
}

TEST(JackServerControl, KillStopsTheOwnServerAndIsAlwaysTrue)
{
    auto journal = std::make_shared<Journal>();
    CVTXJackServerControl control(std::make_unique<FakeLayer>(journal), std::make_shared<JournalClock>(journal));
    EXPECT_TRUE(control.KillJackServer());
    EXPECT_EQ(*journal, (Journal{"stop"}));
}

TEST(JackServerControl, DefaultCommandIsJackdWithABackendForThisMachine)
{
    const std::vector<std::string> plain = DefaultJackStartCommand();
    ASSERT_GE(plain.size(), 3u);
    EXPECT_EQ(plain[0], "jackd");
    EXPECT_EQ(plain[1], "-d");
    EXPECT_EQ(plain[2], MachineHasSoundCard() ? "alsa" : "dummy");

    const std::vector<std::string> named = DefaultJackStartCommand("court 1");
    ASSERT_GE(named.size(), 5u);
    EXPECT_EQ(named[1], "-n");
    EXPECT_EQ(named[2], "court 1");  // one argument, no shell in between
    EXPECT_EQ(named[3], "-d");
}

// The server comes from the machine-wide settings, whatever the environment says.
TEST(JackServerControl, SettingsFromTheMachineStore)
{
    struct Case {
        const char* what;
        std::string values;
        std::string serverName;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        {"nothing set", "", "default", DefaultJackStartCommand("default")},
        {"empty values", "JackServerName=\nJackStartCommand=\n", "default", DefaultJackStartCommand("default")},
        {"a name only", "JackServerName=court\n", "court", DefaultJackStartCommand("court")},
        {"name and command", "JackServerName=court\nJackStartCommand=/usr/bin/jackd -n court -d alsa -d hw:1\n",
         "court", {"/usr/bin/jackd", "-n", "court", "-d", "alsa", "-d", "hw:1"}},
        {"a quoted program path", "JackStartCommand=\"\\\"/opt/jack 2/jackd\\\" -d dummy\"\n", "default",
         {"/opt/jack 2/jackd", "-d", "dummy"}},
    };
    TempDir dir;
    const std::string path = dir.file("machine.ini");
    setenv("JACK_DEFAULT_SERVER", "from-the-environment", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path) << "[Software\\Veltrona\\Notavi KALX]\n" << c.values;
        Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, path);
        const SVTXJackSettings settings = ReadJackSettings();
        EXPECT_EQ(settings.serverName, c.serverName);
        EXPECT_EQ(settings.startCommand, c.command);
    }
    unsetenv("JACK_DEFAULT_SERVER");
    Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, "");
}

// The engine's start and the window's restart hold one layer: a start stops
// the server process the other left before it starts its own, whether that
// one hung or ended.
// The program's end: a stopped clock gives up before it starts anything, and a
// layer that refuses starts starts no process whoever asks; a held server is
// still ended by the silent-server kill without waiting.
TEST(JackServerControl, NothingStartsOnceTheEndHasBegun)
{
    auto journal = std::make_shared<Journal>();
    auto layer = std::make_shared<FakeLayer>(journal);
    auto clock = std::make_shared<CVTXStoppableClock>();
    clock->Stop();
    CVTXJackServerControl control(layer, clock);
    EXPECT_FALSE(control.StartJackServer());
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "start"), 0) << ::testing::PrintToString(*journal);

    CVTXJackProcessLayer process({"sleep", "30"}, "kalx-refused");
    ASSERT_TRUE(process.StartServer());
    const pid_t held = process.ServerPid();
    ASSERT_EQ(kill(held, SIGSTOP), 0);
    process.RefuseStarts();
    EXPECT_TRUE(process.EndSilentServer());
    for (int i = 0; i < 200 && process.ServerProcessAlive(); ++i)
        usleep(10000);
    EXPECT_FALSE(process.ServerProcessAlive());
    process.StopServer();
    EXPECT_FALSE(process.StartServer());
    EXPECT_EQ(process.ServerPid(), 0);
    EXPECT_FALSE(process.EndSilentServer());
}

TEST(JackServerControl, TwoStartersShareOneServerProcess)
{
    TempDir dir;
    const std::string path = dir.file("machine.ini");
    std::ofstream(path) << "[Software\\Veltrona\\Notavi KALX]\nJackServerName=kalx-owner-" << getpid()
                        << "\nJackStartCommand=sleep 30\n";
    Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, path);
    auto journal = std::make_shared<Journal>();
    std::shared_ptr<IVTXJackProcessLayer> layer = ProgramJackServer();
    EXPECT_EQ(ProgramJackServer(), layer) << "one layer while it is held";
    auto* process = dynamic_cast<CVTXJackProcessLayer*>(layer.get());
    ASSERT_NE(process, nullptr);
    CVTXJackServerControl engine(layer, std::make_shared<JournalClock>(journal));
    CVTXJackServerControl window(ProgramJackServer(), std::make_shared<JournalClock>(journal));

    EXPECT_FALSE(engine.StartJackServer());  // never answers: given up on, still alive
    const pid_t first = process->ServerPid();
    ASSERT_GT(first, 0);
    EXPECT_EQ(kill(first, 0), 0);
    EXPECT_FALSE(window.StartJackServer());
    const pid_t second = process->ServerPid();
    EXPECT_NE(second, first);
    EXPECT_NE(kill(first, 0), 0) << "the first start's process is gone and reaped";

    engine.KillJackServer();
    EXPECT_EQ(process->ServerPid(), 0);
    EXPECT_NE(kill(second, 0), 0);
    Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, "");
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The state letter of /proc/<pid>/stat; 0 when the process is gone.
char StateOf(pid_t pid)
{
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

bool Alive(pid_t pid)
{
    const char state = StateOf(pid);
    return state != 0 && state != 'Z';
}

using kalxtest::WaitUntil;

// The program is killed (SIGKILL, a crash) while it replaces a stopped server
// of its own: the stop let the server go on to take its TERM, and it has been
// stopped again. Its death signal, one more TERM, waits for a continue that
// nothing sends; it is still let go on to take it, and goes with what it left
// in its group at the stop's time. Started from a thread that has ended since,
// as the window's restart starts it from its worker.
TEST(JackServerControl, AStoppedServerBeingReplacedWhenTheProgramIsKilledGoesAtTheStopsTime)
{
    kalxtest::AdoptOrphans adopt;
    TempDir dir;
    const std::string noted = dir.file("noted"), left = dir.file("left");
    // Leaves a process that ignores TERM in its group, then notes each TERM
    // and continue and goes on.
    const std::string script = "trap '' TERM; sleep 300 & trap 'echo term >> \"$0\"' TERM; "
                               "trap 'echo cont >> \"$0\"' CONT; echo $! > \"$1\"; while :; do sleep 0.05; done";
    const auto times = [&](const std::string& what) {
        const std::string text = ReadText(noted);
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t program = fork();
    if (program == 0) {
        close(fds[0]);
        CVTXJackProcessLayer layer({"sh", "-c", script, noted, left}, "kalx-replaced-" + std::to_string(getpid()));
        std::thread([&] { layer.StartServer(); }).join();
        const pid_t pid = layer.ServerPid();
        (void)!write(fds[1], &pid, sizeof pid);
        if (pid > 0 && WaitUntil([&] { return ReadText(left).find('\n') != std::string::npos; }, 10000))
            layer.StopServer();
        _exit(0);
    }
    ASSERT_GT(program, 0);
    close(fds[1]);
    pid_t server = 0;
    const bool told = read(fds[0], &server, sizeof server) == static_cast<ssize_t>(sizeof server) && server > 0;
    close(fds[0]);
    // Stopped once the stop's continue has come, or that would undo it.
    const bool stopTaken = told && WaitUntil([&] { return times("term") == 1 && times("cont") == 1; }, 10000);
    const bool stopped =
        stopTaken && kill(server, SIGSTOP) == 0 && WaitUntil([&] { return StateOf(server) == 'T'; }, 10000);
    kill(program, SIGKILL);
    int status = 0;
    waitpid(program, &status, 0);
    ASSERT_TRUE(stopTaken) << "the stop's TERM and continue never came: " << ReadText(noted);
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the stop was over before the program was killed";
    const pid_t sleeper = std::stoi(ReadText(left));
    EXPECT_TRUE(WaitUntil([&] { return !Alive(server) && !Alive(sleeper); }, kChildStopMs + 5000))
        << "server " << StateOf(server) << ", left in its group " << StateOf(sleeper);
    EXPECT_EQ(times("term"), 2) << "its death signal was never taken";
}

}  // namespace
