#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "OwnProcesses.h"
#include "StderrCapture.h"
#include "TempDir.h"
#include "VTXProcessUtils.h"
#include "VTXThreadsEnd.h"

using namespace Veltrix;

namespace {

using Args = std::vector<std::string>;

bool Alive(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(f, stat))
        return false;
    const size_t close = stat.rfind(')');
    return close != std::string::npos && stat[close + 2] != 'Z';
}

int NiceOf(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(f, stat);
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 19; ++i)  // field 19 is the nice value
        rest >> field;
    return std::stoi(field);
}

using kalxtest::WaitUntil;

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(ProcessUtils, SplitCommandLine)
{
    const struct {
        std::string line;
        Args args;
    } cases[] = {
        {"taskkill /im jackd.exe /f /t", {"taskkill", "/im", "jackd.exe", "/f", "/t"}},
        {"  a\tb  ", {"a", "b"}},
        {"prog \"two words\" x", {"prog", "two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"say \"\"\"hi\"\"\"", {"say", "\"hi\""}},
        {"empty \"\" end", {"empty", "end"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(ProcessUtils, ExecuteProcessIsTrueOnFailure)
{
    const struct {
        std::string program;
        Args args;
        bool failed;
    } cases[] = {
        {"true", {}, false},
        {"false", {}, true},
        {"sh", {"-c", "exit 3"}, true},
        {"sh", {"-c", "kill -SEGV $$"}, true},
        {"no-such-program-kalx", {}, true},
        {"", {}, true},
        // Arguments arrive as they are: no shell splits or expands them.
        {"test", {"a b;$HOME", "=", "a b;$HOME"}, false},
        // Without a list the text is split as a command line.
        {"test \"a b\" = \"a b\"", {}, false},
        {"test a = b", {}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExecuteProcess(c.program, c.args), c.failed) << c.program;
}

TEST(ProcessUtils, DetachedProcessOutlivesItsStarterUnwatched)
{
    TempDir dir;
    const std::string out = dir.file("parent");
    StartDetachedProcess("sh", {"-c", "echo $PPID > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", out});
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(out); }));
    // Adopted by init (or a subreaper), not a child of ours.
    EXPECT_NE(std::stoi(ReadFile(out)), getpid());
}

TEST(ProcessUtils, FindsAndPrioritisesProcessesByExecutableName)
{
    TempDir dir;
    const std::string name = "kalxsl" + std::to_string(getpid());
    const std::string copy = dir.file(name);
    std::filesystem::copy_file("/bin/sleep", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);

    EXPECT_FALSE(IsProcessRunning(name));
    EXPECT_FALSE(SetProcessPriorityByName(name, kBelowNormalPriorityClass));
    EXPECT_FALSE(IsProcessRunning(""));

    CVTXChildProcess first, second;
    ASSERT_TRUE(first.Start(copy, {"30"}));
    ASSERT_TRUE(second.Start(copy, {"30"}));
    ASSERT_TRUE(WaitUntil([&] { return IsProcessRunning(name); }));
    EXPECT_TRUE(IsProcessRunning("KALXSL" + std::to_string(getpid())));  // case is ignored

    CVTXChildProcess& lower = first.Pid() < second.Pid() ? first : second;
    CVTXChildProcess& higher = first.Pid() < second.Pid() ? second : first;
    EXPECT_TRUE(SetProcessPriorityByName(name, kBelowNormalPriorityClass));
    EXPECT_EQ(NiceOf(lower.Pid()), 10);
    EXPECT_EQ(NiceOf(higher.Pid()), 0);

    first.Stop();
    second.Stop();
    EXPECT_FALSE(IsProcessRunning(name));
}

TEST(ProcessUtils, RunAndCaptureCollectsOutputWithinItsTime)
{
    std::string out;
    int code = 99;
    EXPECT_TRUE(RunAndCapture("sh", {"-c", "printf 'a\\r\\nb'; exit 3"}, 2000, out, &code));
    EXPECT_EQ(out, "a\r\nb");
    EXPECT_EQ(code, 3);

    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunAndCapture("sh", {"-c", "echo early; exec sleep 10"}, 200, out, &code));
    EXPECT_EQ(out, "early\n");
    EXPECT_EQ(code, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));

    EXPECT_FALSE(RunAndCapture("no-such-program-kalx", {}, 200, out, &code));
}

TEST(ProcessUtils, RunAndCaptureErrorsStopsTheWholeGroupOverItsTime)
{
    std::string errors;
    int code = 99;
    EXPECT_TRUE(RunAndCaptureErrors("sh", {"-c", "echo out; echo \"$KALX_PROBE\" >&2; exit 4"}, 2000, errors, &code,
                                    {"KALX_PROBE=given"}));
    EXPECT_EQ(errors, "given\n");
    EXPECT_EQ(code, 4);

    // A program that starts another and ignores the polite request.
    TempDir dir;
    const std::string pidFile = dir.file("child");
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunAndCaptureErrors(
        "sh", {"-c", "trap '' TERM; sleep 30 & echo $! > \"$0\"; echo started >&2; wait", pidFile}, 300, errors,
        &code));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_EQ(errors, "started\n");
    EXPECT_EQ(code, -1);
    const pid_t child = std::stoi(ReadFile(pidFile));
    EXPECT_TRUE(WaitUntil([&] { return !Alive(child); }));

    EXPECT_FALSE(RunAndCaptureErrors("no-such-program-kalx", {"x"}, 200, errors, &code));
}

TEST(ProcessUtils, UserPrincipalNameHasNoLineEndsAndComesQuickly)
{
    const auto begin = std::chrono::steady_clock::now();
    const std::string upn = GetUserPrincipalName();
    EXPECT_EQ(upn.find_first_of("\r\n"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1900));
}

TEST(ProcessUtils, UserPrincipalNameOnlyFromALookupThatSucceeds)
{
    struct Case {
        const char* what;
        const char* script;
        const char* name;
    };
    const Case cases[] = {
        {"a principal", "printf 'clerk@court.example\\r\\n'", "clerk@court.example"},
        // What a whoami without the switch does: a complaint and a failure.
        {"an unknown switch", "echo \"whoami: extra operand '$1'\" >&2; echo clerk; exit 1", ""},
    };
    TempDir bin;
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (bin.path() + ":" + saved).c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fake = bin.file("whoami");
        std::ofstream(fake) << "#!/bin/sh\n" << c.script << "\n";
        std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
        StderrCapture err;
        EXPECT_EQ(GetUserPrincipalName(), c.name);
        EXPECT_EQ(err.Take(), "");
    }
    setenv("PATH", saved.c_str(), 1);
}

TEST(ProcessUtils, ChildProcessIsStoppedWithItsGroup)
{
    TempDir dir;
    const std::string grandchild = dir.file("grandchild");
    CVTXChildProcess child;
    ASSERT_TRUE(child.Start("sh", {"-c", "sleep 30 & echo $! > \"$0\"; wait", grandchild}));
    EXPECT_FALSE(child.Start("true", {}));  // one child at a time
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(grandchild).empty(); }));
    const pid_t sleeper = std::stoi(ReadFile(grandchild));
    EXPECT_TRUE(child.IsRunning());
    EXPECT_TRUE(Alive(sleeper));

    const pid_t pid = child.Pid();
    child.Stop();
    EXPECT_EQ(child.Pid(), 0);
    EXPECT_FALSE(Alive(pid));
    EXPECT_TRUE(WaitUntil([&] { return !Alive(sleeper); }));
}

TEST(ProcessUtils, ChildProcessThatIgnoresTermIsKilled)
{
    CVTXChildProcess child;
    ASSERT_TRUE(child.Start("sh", {"-c", "trap '' TERM; while :; do sleep 1; done"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the trap be set
    const pid_t pid = child.Pid();
    const auto begin = std::chrono::steady_clock::now();
    child.Stop(300);
    EXPECT_FALSE(Alive(pid));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
}

TEST(ProcessUtils, ChildProcessThatEndedIsNotRunningAndStillReaped)
{
    CVTXChildProcess child;
    EXPECT_FALSE(child.IsRunning());
    ASSERT_TRUE(child.Start("true", {}));
    const pid_t pid = child.Pid();
    ASSERT_TRUE(WaitUntil([&] { return !child.IsRunning(); }));
    EXPECT_EQ(child.Pid(), pid);  // kept until stopped, so the id cannot be reused meanwhile
    child.Stop();
    EXPECT_EQ(child.Pid(), 0);
    EXPECT_FALSE(child.Start("no-such-program-kalx", {}));
}

// Whether a process runs, from a process list as the kernel lays it out: a
// list that cannot be read, or an entry that cannot be read for another
// reason than the process having gone, is no answer.
TEST(ProcessUtils, LookUpProcessTellsCouldNotLookFromNotRunning)
{
    namespace fs = std::filesystem;
    using L = EVTXProcessLook;
    struct Case {
        const char* what;
        std::function<void(const std::string& root)> make;  // lays out the list in `root`
        L expected;
    } const cases[] = {
        {"no list", [](const std::string& root) { fs::remove(root); }, L::CouldNotLook},
        {"a file for the list", [](const std::string& root) { fs::remove(root); std::ofstream(root) << "x"; },
         L::CouldNotLook},
        {"an empty list", [](const std::string&) {}, L::CouldNotLook},
        {"an entry that is a file", [](const std::string& root) { std::ofstream(root + "/42") << "x"; },
         L::CouldNotLook},
        {"an entry gone meanwhile", [](const std::string& root) { fs::create_directory(root + "/42"); },
         L::NotRunning},
        {"another program",
         [](const std::string& root) {
             fs::create_directory(root + "/42");
             std::ofstream(root + "/42/stat") << "42 (sleep) S 1 42 42";
             std::ofstream(root + "/42/cmdline") << std::string("/bin/sleep\0" "30\0", 14);
         },
         L::NotRunning},
        {"the program",
         [](const std::string& root) {
             fs::create_directory(root + "/42");
             std::ofstream(root + "/42/stat") << "42 (jackd) S 1 42 42";
             std::ofstream(root + "/42/cmdline") << std::string("/usr/bin/jackd\0-d\0dummy\0", 24);
         },
         L::Running},
        {"the program ended, not reaped",
         [](const std::string& root) {
             fs::create_directory(root + "/42");
             std::ofstream(root + "/42/stat") << "42 (jackd) Z 1 42 42";
         },
         L::NotRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.file("proc");
        fs::create_directory(root);
        c.make(root);
        EXPECT_EQ(LookUpProcess("jackd", root), c.expected);
    }
    EXPECT_EQ(LookUpProcess("kalx-nothing-" + std::to_string(getpid())), L::NotRunning);
}

// A child reaped as soon as it ends leaves no zombie, and what it left in its
// group goes with it; one that runs is stopped as any other.
TEST(ProcessUtils, ChildReapedByAWatcherThreadAtItsEndLeavesNoZombie)
{
    TempDir dir;
    const std::string grandchild = dir.file("grandchild");
    CVTXChildProcess child;
    ASSERT_TRUE(child.Start("sh", {"-c", "sleep 30 & echo $! > \"$0\"; exit 1", grandchild}, false, true));
    const pid_t pid = child.Pid();
    ASSERT_TRUE(WaitUntil([&] { return !child.IsRunning(); }, 2000));
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }, 1000))
        << "the ended child is still a zombie";
    ASSERT_FALSE(ReadFile(grandchild).empty());
    const pid_t sleeper = std::stoi(ReadFile(grandchild));
    EXPECT_TRUE(WaitUntil([&] { return !Alive(sleeper); }, 1000));
    EXPECT_EQ(child.Pid(), pid);
    child.Stop();
    EXPECT_EQ(child.Pid(), 0);

    ASSERT_TRUE(child.Start("sleep", {"30"}, true, true));
    const pid_t running = child.Pid();
    EXPECT_TRUE(child.IsRunning());
    const auto begin = std::chrono::steady_clock::now();
    child.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(running)));
}

// A stopped child (a hung server) is let go on to take its TERM, with or
// without a watcher; Kill ends one at once from another thread and never
// signals an id that was reaped.
TEST(ProcessUtils, AStoppedChildTakesItsTermAndKillEndsOneAtOnce)
{
    for (const bool reapAtEnd : {false, true}) {
        SCOPED_TRACE(reapAtEnd ? "reaped at its end" : "reaped by Stop");
        TempDir dir;
        const std::string termed = dir.file("termed");
        CVTXChildProcess child;
        ASSERT_TRUE(child.Start("sh", {"-c", "trap 'echo term > \"$0\"; exit 0' TERM; while :; do sleep 0.05; done",
                                       termed},
                                false, reapAtEnd));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the trap be set
        ASSERT_EQ(kill(child.Pid(), SIGSTOP), 0);
        // Far longer than a stopped child would ever take without being let go on.
        child.Stop(60000);
        EXPECT_EQ(ReadFile(termed), "term\n");
    }

    CVTXChildProcess child;
    EXPECT_FALSE(child.Kill());  // none held
    ASSERT_TRUE(child.Start("sleep", {"30"}, false, true));
    const pid_t pid = child.Pid();
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    bool killed = false;
    std::thread([&] { killed = child.Kill(); }).join();
    EXPECT_TRUE(killed);
    EXPECT_TRUE(WaitUntil([&] { return !child.IsRunning(); }));
    EXPECT_FALSE(child.Kill()) << "an id already reaped may be another process's";
    child.Stop();
    EXPECT_EQ(child.Pid(), 0);
    EXPECT_FALSE(child.Kill());
}

// Whatever the starting thread holds, handles or ignores, a child starts with
// default handling and nothing blocked, and the starter's own mask is kept.
TEST(ProcessUtils, ChildStartsWithDefaultSignalsWhateverTheStarterSetUp)
{
    auto maskOf = [](pid_t pid, const char* field) {
        std::istringstream lines(ReadFile("/proc/" + std::to_string(pid) + "/status"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(field, 0) == 0)
                return std::stoull(line.substr(line.find_first_not_of(" \t", std::string(field).size())), nullptr, 16);
        return ~0ull;
    };
    struct sigaction ignore {}, handle {}, oldPipe {}, oldUsr2 {};
    ignore.sa_handler = SIG_IGN;
    handle.sa_handler = [](int) {};
    sigaction(SIGPIPE, &ignore, &oldPipe);
    sigaction(SIGUSR2, &handle, &oldUsr2);
    sigset_t usr1, before, after;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &before);
    for (const bool endWithParent : {true, false}) {
        CVTXChildProcess child;
        ASSERT_TRUE(child.Start("sleep", {"30"}, endWithParent));
        ASSERT_TRUE(WaitUntil([&] { return ReadFile("/proc/" + std::to_string(child.Pid()) + "/comm") == "sleep\n"; }));
        // Signals 1 to 31; the C library's own above them it may leave ignored.
        const unsigned long long standard = 0x7fffffffull;
        EXPECT_EQ(maskOf(child.Pid(), "SigBlk:") & standard, 0u) << endWithParent;
        EXPECT_EQ(maskOf(child.Pid(), "SigIgn:") & standard, 0u) << endWithParent;
        EXPECT_EQ(maskOf(child.Pid(), "SigCgt:") & standard, 0u) << endWithParent;
        pthread_sigmask(SIG_BLOCK, nullptr, &after);
        EXPECT_TRUE(sigismember(&after, SIGUSR1)) << endWithParent;
        EXPECT_FALSE(sigismember(&after, SIGTERM)) << endWithParent;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    sigaction(SIGUSR2, &oldUsr2, nullptr);
}

// A child started to end with its parent goes when the parent is killed hard,
// also when a thread started it that has ended since (the kernel ties the
// signal to the forking thread); it stays while the parent lives. An ordinary
// child stays behind.
TEST(ProcessUtils, ChildEndsWithAParentKilledHard)
{
    struct sCase {
        bool endWithParent;
        bool fromEndedThread;
    };
    for (const sCase c : {sCase{true, false}, sCase{true, true}, sCase{false, false}}) {
        SCOPED_TRACE(::testing::Message() << "end with parent " << c.endWithParent << ", from an ended thread "
                                          << c.fromEndedThread);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t parent = fork();
        if (parent == 0) {
            close(fds[0]);
            CVTXChildProcess child;
            pid_t pid = 0;
            const auto start = [&] { pid = child.Start("sleep", {"30"}, c.endWithParent) ? child.Pid() : 0; };
            if (c.fromEndedThread)
                std::thread(start).join();
            else
                start();
            (void)!write(fds[1], &pid, sizeof pid);
            pause();
            _exit(0);
        }
        ASSERT_GT(parent, 0);
        close(fds[1]);
        pid_t sleeper = 0;
        ASSERT_EQ(read(fds[0], &sleeper, sizeof sleeper), static_cast<ssize_t>(sizeof sleeper));
        close(fds[0]);
        ASSERT_GT(sleeper, 0);
        EXPECT_FALSE(WaitUntil([&] { return !Alive(sleeper); }, 300));
        kill(parent, SIGKILL);
        waitpid(parent, nullptr, 0);
        EXPECT_EQ(WaitUntil([&] { return !Alive(sleeper); }, c.endWithParent ? 2000 : 300), c.endWithParent);
        kill(sleeper, SIGKILL);
    }
}

// A parent killed hard while it stops a child that ends with it: the child has
// had its TERM and goes on (a JACK server ending), so its death signal, one
// more TERM, ends nothing. It and what it left in its group still go at the
// stop's time, as the stop would have killed them, whoever reaps the child.
TEST(ProcessUtils, AChildBeingStoppedWhenItsParentIsKilledGoesAtTheStopsTime)
{
    constexpr int kStopMs = 1500;
    kalxtest::AdoptOrphans adopt;
    for (const bool reapAtEnd : {false, true}) {
        SCOPED_TRACE(reapAtEnd ? "reaped at its end" : "reaped by Stop");
        TempDir dir;
        const std::string termed = dir.file("termed"), left = dir.file("left");
        // Leaves a process that ignores TERM in its group, then notes each TERM and goes on.
        const std::string script =
            "trap '' TERM; sleep 300 & trap 'echo term >> \"$0\"' TERM; echo $! > \"$1\"; while :; do sleep 0.05; done";
        const auto ready = [&] { return ReadFile(left).find('\n') != std::string::npos; };
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t parent = fork();
        if (parent == 0) {
            close(fds[0]);
            CVTXChildProcess child;
            const pid_t pid = child.Start("sh", {"-c", script, termed, left}, true, reapAtEnd) ? child.Pid() : 0;
            (void)!write(fds[1], &pid, sizeof pid);
            if (pid > 0 && WaitUntil(ready, 10000))
                child.Stop(kStopMs);
            _exit(0);
        }
        ASSERT_GT(parent, 0);
        close(fds[1]);
        pid_t sh = 0;
        const bool told = read(fds[0], &sh, sizeof sh) == static_cast<ssize_t>(sizeof sh);
        close(fds[0]);
        const bool termTaken = told && sh > 0 && WaitUntil([&] { return ReadFile(termed) == "term\n"; }, 10000);
        kill(parent, SIGKILL);
        int status = 0;
        waitpid(parent, &status, 0);
        ASSERT_TRUE(termTaken) << "the stop's TERM never came";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the stop was over before the parent was killed";
        const pid_t sleeper = std::stoi(ReadFile(left));
        EXPECT_TRUE(WaitUntil([&] { return !Alive(sh) && !Alive(sleeper); }, kStopMs + 5000))
            << "still running: the child " << Alive(sh) << ", what it left " << Alive(sleeper);
    }
}

// Children that end with this process, started from other threads than the
// main one, come from a thread of their own; at the program's end it goes
// (nothing may run beside the leak check at exit) and its children with it. A
// later start makes a new one.
TEST(ProcessUtils, TheForkerThreadEndsAndItsChildrenWithIt)
{
    const auto forkerRuns = [] {
        for (const std::string& thread : OtherThreads())
            if (thread.rfind("kalx-forker ", 0) == 0)
                return true;
        return false;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CVTXChildProcess child;
        bool started = false;
        std::thread([&] { started = child.Start("sleep", {"30"}, true); }).join();
        ASSERT_TRUE(started);
        EXPECT_TRUE(forkerRuns());
        EndForkerThread();
        EXPECT_TRUE(WaitUntil([&] { return !forkerRuns(); }));
        EXPECT_TRUE(WaitUntil([&] { return !child.IsRunning(); }));
    }
}

}  // namespace
