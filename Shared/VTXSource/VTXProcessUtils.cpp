#include "VTXProcessUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace Veltrix {

namespace {

std::vector<std::string> ProgramAndArguments(const std::string& program, const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return SplitCommandLine(program);
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

std::vector<char*> CArgv(std::vector<std::string>& argv)
{
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (std::string& a : argv)
        out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// Children start with default signal handling and nothing blocked, whatever
// the caller's threads have set up.
class SpawnAttributes {
public:
    explicit SpawnAttributes(bool ownGroup)
    {
        posix_spawnattr_init(&m_attr);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGCHLD})
            sigaddset(&defaults, sig);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        posix_spawnattr_setsigmask(&m_attr, &none);
        posix_spawnattr_setsigdefault(&m_attr, &defaults);
        if (ownGroup) {
            flags |= POSIX_SPAWN_SETPGROUP;
            posix_spawnattr_setpgroup(&m_attr, 0);
        }
        posix_spawnattr_setflags(&m_attr, flags);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attr); }
    const posix_spawnattr_t* get() const { return &m_attr; }

private:
    posix_spawnattr_t m_attr;
};

// The caller's environment with `extra` ("NAME=value") replacing same-named entries.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& x) {
            return x.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

pid_t Spawn(std::vector<std::string> argv, bool ownGroup, const posix_spawn_file_actions_t* actions = nullptr,
            const std::vector<std::string>* extraEnvironment = nullptr)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> cargv = CArgv(argv);
    std::vector<std::string> env;
    std::vector<char*> cenv;
    if (extraEnvironment && !extraEnvironment->empty()) {
        env = EnvironmentWith(*extraEnvironment);
        cenv = CArgv(env);
    }
    SpawnAttributes attr(ownGroup);
    pid_t pid = -1;
    if (posix_spawnp(&pid, cargv[0], actions, attr.get(), cargv.data(), cenv.empty() ? environ : cenv.data()) != 0)
        return -1;
    return pid;
}

// The program's path as execvp would find it, looked up before forking.
std::string ResolveProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos)
            return std::string();
        rest = rest.substr(colon + 1);
    }
}

// Forks a child in a group of its own that gets SIGTERM when the calling
// thread ends, and runs `path` in it. posix_spawn cannot ask for the death
// signal; vfork, like posix_spawn, lends the child this process's memory until
// it runs the program, so the large parent is not copied. All signals are held
// meanwhile so that none of our handlers runs in the child on the borrowed memory.
pid_t ForkEndingWithThread(const std::string& path, std::vector<char*>& cargv)
{
    const pid_t parent = getpid();
    sigset_t all, held;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &held);
    const pid_t pid = vfork();
    if (pid == 0) {
        // Only system calls from here on: the memory is the parent's.
        setpgid(0, 0);
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        sigemptyset(&defaults.sa_mask);
        for (int sig = 1; sig < NSIG; ++sig) {
            struct sigaction current {};
            if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_DFL &&
                current.sa_handler != SIG_IGN)
                sigaction(sig, &defaults, nullptr);
        }
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGCHLD})
            sigaction(sig, &defaults, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(path.c_str(), cargv.data(), environ);
        _exit(127);
    }
    pthread_sigmask(SIG_SETMASK, &held, nullptr);
    if (pid < 0)
        return -1;
    setpgid(pid, pid);
    return pid;
}

// The kernel sends the death signal when the forking thread ends, not the
// process: a thread that lives until the program's end forks for every thread
// but the main one (a driver restart may come from a worker that ends soon).
class CLifelongForker {
public:
    CLifelongForker()
    {
        // Process signals go to the other threads.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        m_thread = std::thread([this] { Run(); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    ~CLifelongForker()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    CLifelongForker(const CLifelongForker&) = delete;
    CLifelongForker& operator=(const CLifelongForker&) = delete;

    pid_t Fork(const std::string& path, std::vector<char*>& cargv)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_path = &path;
        m_argv = &cargv;
        m_done = false;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_done; });
        return m_pid;
    }

private:
    void Run()
    {
        pthread_setname_np(pthread_self(), "kalx-forker");
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return m_path != nullptr || m_ending; });
            if (m_ending)
                return;
            m_pid = ForkEndingWithThread(*m_path, *m_argv);
            m_path = nullptr;
            m_argv = nullptr;
            m_done = true;
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    const std::string* m_path = nullptr;
    std::vector<char*>* m_argv = nullptr;
    bool m_done = false;
    bool m_ending = false;
    pid_t m_pid = -1;
    std::thread m_thread;  // last: started once the rest is built
};

// One fork at a time, and none while the forker ends.
std::mutex g_forkerMutex;
CLifelongForker* g_forker = nullptr;
pid_t g_forkerOwner = 0;

pid_t ForkOnLifelongThread(const std::string& path, std::vector<char*>& cargv)
{
    std::lock_guard<std::mutex> lock(g_forkerMutex);
    // A forked copy of this process has the object but not its thread: a new one.
    if (!g_forker || g_forkerOwner != getpid()) {
        g_forker = new CLifelongForker;
        g_forkerOwner = getpid();
    }
    return g_forker->Fork(path, cargv);
}

// A child in a group of its own that gets SIGTERM when this process ends, by
// any means.
pid_t SpawnEndingWithParent(std::vector<std::string> argv)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    const std::string path = ResolveProgram(argv[0]);
    if (path.empty())
        return -1;
    std::vector<char*> cargv = CArgv(argv);
    // The main thread lives as long as the process.
    if (syscall(SYS_gettid) == getpid())
        return ForkEndingWithThread(path, cargv);
    return ForkOnLifelongThread(path, cargv);
}

}  // namespace

void EndForkerThread()
{
    std::lock_guard<std::mutex> lock(g_forkerMutex);
    if (g_forker && g_forkerOwner == getpid())
        delete g_forker;
    g_forker = nullptr;
}

namespace {

int WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

bool Before(const timespec& deadline)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec < deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec < deadline.tv_nsec);
}

// The finisher's side, in a copy of this process whose other threads may have
// held locks: system calls only, with all signals held. Its one file is the
// stop's pipe, whose end tells it that this process is gone.
[[noreturn]] void FinishStopAfterParent(int pipeEnd, pid_t group, const timespec& deadline)
{
    prctl(PR_SET_NAME, "kalx-stopper");
    if (pipeEnd != 0)
        dup2(pipeEnd, 0);
    if (close_range(1, ~0u, 0) != 0) {
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        for (rlim_t fd = 1; fd < files.rlim_cur && fd < 65536; ++fd)
            close(static_cast<int>(fd));
    }
    char go = 0;
    ssize_t n;
    while ((n = read(0, &go, 1)) < 0 && errno == EINTR) {
    }
    // It signals nothing unless this process has put it in the child's group.
    if (n != 1 || getpgid(0) != group)
        syscall(SYS_exit_group, 0);
    while ((n = read(0, &go, 1)) != 0 && (n > 0 || errno == EINTR)) {
    }
    // A child stopped again meanwhile still takes its TERM first.
    kill(0, SIGCONT);
    // Until the stop's time, or the child's end: what it left goes then too.
    const timespec pause{0, 10 * 1000 * 1000};
    while (kill(group, 0) == 0 && Before(deadline))
        nanosleep(&pause, nullptr);
    // The group and this process with it.
    kill(0, SIGKILL);
    syscall(SYS_exit_group, 0);
    __builtin_unreachable();
}

// While a child that ends with this process is being stopped, a process in
// the child's group finishes the stop should this one die meanwhile (SIGKILL,
// a crash). The child has had its SIGTERM: its death signal is only that once
// more (a JACK server that is ending holds its signals, a stopped one acts on
// none), and the SIGKILL at the stop's time would never come. The finisher
// sends it to the group then, as Stop would have. Made while the child is
// unreaped, so the group is the child's; it holds the group's id from then on.
class CStopFinisher {
public:
    CStopFinisher(pid_t group, int timeoutMs)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        // A fork, not vfork: it must run on after the call returns. It lives
        // for one stop, so little of this process gets copied meanwhile.
        sigset_t all, held;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &held);
        const pid_t pid = fork();
        if (pid == 0)
            FinishStopAfterParent(fds[0], group, deadline);
        pthread_sigmask(SIG_SETMASK, &held, nullptr);
        close(fds[0]);
        if (pid < 0) {
            close(fds[1]);
            return;
        }
        m_pid = pid;
        m_parentAlive = fds[1];
        const char go = 1;
        if (setpgid(pid, group) != 0 || write(m_parentAlive, &go, 1) != 1)
            End();
    }
    ~CStopFinisher() { End(); }
    CStopFinisher(const CStopFinisher&) = delete;
    CStopFinisher& operator=(const CStopFinisher&) = delete;

private:
    // Killed before its pipe closes, which would tell it this process is gone.
    void End()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            WaitFor(m_pid);
            m_pid = 0;
        }
        if (m_parentAlive >= 0) {
            close(m_parentAlive);
            m_parentAlive = -1;
        }
    }

    pid_t m_pid = 0;
    int m_parentAlive = -1;
};

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x < 0x80)
            x = static_cast<unsigned char>(std::tolower(x));
        if (y < 0x80)
            y = static_cast<unsigned char>(std::tolower(y));
        if (x != y)
            return false;
    }
    return true;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A small file of the process folder read whole; the errno of the failure, or 0.
int ReadProcFile(const std::string& path, std::string& text)
{
    text.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    char buf[4096];
    int error = 0;
    while (true) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        break;
    }
    close(fd);
    return error;
}

// A process that ended or went meanwhile is simply not there; anything else
// means the list was not read.
bool GoneMeanwhile(int error) { return error == ENOENT || error == ESRCH; }

// The executable file name of a process; empty for zombies and vanished ones.
// `unreadable` is set when the process's entry could not be read for another reason.
std::string ExecutableNameOf(const std::string& dir, bool& unreadable)
{
    std::string stat;
    if (const int error = ReadProcFile(dir + "/stat", stat)) {
        unreadable = unreadable || !GoneMeanwhile(error);
        return std::string();
    }
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z')
        return std::string();

    char link[4096];
    const ssize_t n = readlink((dir + "/exe").c_str(), link, sizeof link - 1);
    if (n > 0) {
        std::string path(link, static_cast<std::size_t>(n));
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        return BaseName(path);
    }
    // Other users' processes: the first argument, else the kernel's short name.
    std::string cmd;
    if (ReadProcFile(dir + "/cmdline", cmd) == 0) {
        const std::string first = cmd.substr(0, cmd.find('\0'));
        if (!first.empty())
            return BaseName(first);
    }
    std::string name;
    ReadProcFile(dir + "/comm", name);
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// Process ids in ascending order; false when the list could not be read.
bool ProcessIds(const std::string& root, std::vector<pid_t>& pids)
{
    pids.clear();
    DIR* d = opendir(root.c_str());
    if (!d)
        return false;
    while (true) {
        errno = 0;
        dirent* e = readdir(d);
        if (!e) {
            const int error = errno;
            closedir(d);
            if (error != 0)
                return false;
            break;
        }
        char* end = nullptr;
        const long v = std::strtol(e->d_name, &end, 10);
        if (end && *end == '\0' && v > 0)
            pids.push_back(static_cast<pid_t>(v));
    }
    std::sort(pids.begin(), pids.end());
    // This process at least is always listed.
    return !pids.empty();
}

// The first process of that name; 0 when none was seen, and then `looked` is
// false when some of the list could not be read.
pid_t FirstProcessNamed(const std::string& executableName, const std::string& root, bool& looked)
{
    std::vector<pid_t> pids;
    looked = ProcessIds(root, pids);
    bool unreadable = false;
    for (pid_t pid : pids)
        if (EqualIgnoringCase(ExecutableNameOf(root + "/" + std::to_string(pid), unreadable), executableName))
            return pid;
    looked = looked && !unreadable;
    return 0;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& command)
{
    std::vector<std::string> args;
    std::string current;
    int quotes = 0;
    bool inQuote = false;
    for (char c : command) {
        if (c == '"') {
            if (++quotes == 3) {
                quotes = 0;
                current += '"';
            }
            continue;
        }
        if (quotes) {
            if (quotes == 1)
                inQuote = !inQuote;
            quotes = 0;
        }
        if (!inQuote && std::isspace(static_cast<unsigned char>(c))) {
            if (!current.empty()) {
                args.push_back(current);
                current.clear();
            }
        } else {
            current += c;
        }
    }
    if (!current.empty())
        args.push_back(current);
    return args;
}

bool ExecuteProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    const pid_t pid = Spawn(ProgramAndArguments(program, arguments), false);
    if (pid <= 0)
        return true;
    const int status = WaitFor(pid);
    return !(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = ProgramAndArguments(program, arguments);
    if (argv.empty() || argv[0].empty())
        return;
    std::vector<char*> cargv = CArgv(argv);
    // An intermediate child starts the program in a new session and ends at
    // once, so the program is adopted by init and never becomes our zombie.
    const pid_t middle = fork();
    if (middle < 0)
        return;
    if (middle == 0) {
        setsid();
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            execvp(cargv[0], cargv.data());
            _exit(127);
        }
        _exit(pid < 0 ? 1 : 0);
    }
    WaitFor(middle);
}

EVTXProcessLook LookUpProcess(const std::string& executableName, const std::string& processList)
{
    if (executableName.empty())
        return EVTXProcessLook::NotRunning;
    bool looked = false;
    if (FirstProcessNamed(executableName, processList, looked) != 0)
        return EVTXProcessLook::Running;
    return looked ? EVTXProcessLook::NotRunning : EVTXProcessLook::CouldNotLook;
}

bool IsProcessRunning(const std::string& executableName)
{
    return LookUpProcess(executableName) == EVTXProcessLook::Running;
}

int NiceValueOfPriorityClass(unsigned long priorityClass)
{
    switch (priorityClass) {
    case kIdlePriorityClass: return 19;
    case kBelowNormalPriorityClass: return 10;
    case kNormalPriorityClass: return 0;
    case kAboveNormalPriorityClass: return -5;
    case kHighPriorityClass: return -10;
    case kRealtimePriorityClass: return -20;
    default: return 0;
    }
}

bool SetProcessPriorityByName(const std::string& executableName, unsigned long priorityClass)
{
    if (executableName.empty())
        return false;
    bool looked = false;
    const pid_t pid = FirstProcessNamed(executableName, "/proc", looked);
    if (pid == 0)
        return false;
    // Raising needs rights the program may lack; the process was found all the same.
    setpriority(PRIO_PROCESS, static_cast<id_t>(pid), NiceValueOfPriorityClass(priorityClass));
    return true;
}

namespace {

// Runs the program with one of its outputs (1 or 2) collected; the other goes
// to the caller's. With `ownGroup` the program gets a process group of its own,
// and a program over its time is asked to end before the group is killed.
bool RunCollecting(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs,
                   int collectedFd, bool ownGroup, const std::vector<std::string>& environment, std::string& output,
                   int* exitCode, const std::atomic<bool>* stop, bool dropErrors = false)
{
    output.clear();
    if (exitCode)
        *exitCode = -1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], collectedFd);
    if (dropErrors && collectedFd != 2)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn(ProgramAndArguments(program, arguments), ownGroup, &actions, &environment);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (pid <= 0) {
        close(fds[0]);
        return false;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool open = true, ended = false;
    int status = 0;
    char buf[4096];
    while (true) {
        if (!ended && waitpid(pid, &status, WNOHANG) == pid)
            ended = true;
        if (ended && !open)
            break;
        if (!ended && stop && stop->load())
            break;
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (!ended && left <= 0)
            break;
        if (!open) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 5)));
            continue;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int wait = ended ? 0 : static_cast<int>(std::min<long long>(left, 10));
        if (poll(&p, 1, wait) > 0) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n > 0)
                output.append(buf, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                open = false;
        } else if (ended) {
            break;  // whatever still holds the pipe is not the program
        }
    }
    close(fds[0]);
    if (!ended) {
        if (ownGroup) {
            // The unreaped leader keeps the group id ours while we signal it.
            kill(-pid, SIGTERM);
            const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < grace) {
                siginfo_t info{};
                if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Whatever the program started goes with it.
            kill(-pid, SIGKILL);
        } else {
            kill(pid, SIGKILL);
        }
        WaitFor(pid);
        return false;
    }
    if (exitCode && WIFEXITED(status))
        *exitCode = WEXITSTATUS(status);
    return true;
}

}  // namespace

bool RunAndCapture(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs,
                   std::string& output, int* exitCode, const std::atomic<bool>* stop)
{
    return RunCollecting(program, arguments, timeoutMs, 1, false, {}, output, exitCode, stop);
}

bool RunAndCaptureErrors(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs,
                         std::string& errors, int* exitCode, const std::vector<std::string>& environment,
                         const std::atomic<bool>* stop)
{
    return RunCollecting(program, arguments, timeoutMs, 2, true, environment, errors, exitCode, stop);
}

std::string GetUserPrincipalName()
{
    // Only a lookup that succeeds names the principal; where "whoami" knows no
    // such switch it complains and the caller falls back to the login name.
    std::string out;
    int code = -1;
    if (!RunCollecting("whoami", {"/upn"}, 1000, 1, false, {}, out, &code, nullptr, true) || code != 0)
        return std::string();
    out.erase(std::remove_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }), out.end());
    return out;
}

// ---------------------------------------------------------------------------

CVTXChildProcess::~CVTXChildProcess() { Stop(); }

bool CVTXChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                             bool endWithParent, bool reapAtEnd)
{
    if (m_pid > 0)
        return false;
    std::vector<std::string> argv = arguments;
    argv.insert(argv.begin(), program);
    const pid_t pid = endWithParent ? SpawnEndingWithParent(argv) : Spawn(argv, true);
    if (pid <= 0)
        return false;
    m_pid = pid;
    m_endsWithParent = endWithParent;
    if (reapAtEnd) {
        auto watch = std::make_shared<Watch>(pid);
        std::atomic_store(&m_watch, watch);
        // Signals are for the program's own threads.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        m_watcher = std::thread([pid, watch] {
            siginfo_t info{};
            int waited;
            while ((waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT)) != 0 && errno == EINTR) {
            }
            {
                std::lock_guard<std::mutex> lock(watch->mutex);
                // The unreaped child still holds its group's id: what it left
                // in its group goes with it, then the id is given up. (Failed:
                // someone else reaped it, and the id may be another's now.)
                if (waited == 0) {
                    kill(-pid, SIGKILL);
                    WaitFor(pid);
                }
                watch->reaped = true;
            }
            watch->ended.notify_all();
        });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    return true;
}

bool CVTXChildProcess::IsRunning() const
{
    if (m_pid <= 0)
        return false;
    if (m_watch) {
        std::lock_guard<std::mutex> lock(m_watch->mutex);
        return !m_watch->reaped;
    }
    siginfo_t info{};
    // WNOWAIT leaves an ended child unreaped, so its id stays ours.
    if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
}

bool CVTXChildProcess::Kill() const
{
    const std::shared_ptr<Watch> watch = std::atomic_load(&m_watch);
    if (!watch)
        return false;
    // Under the lock the reaping takes: the id is still the child's.
    std::lock_guard<std::mutex> lock(watch->mutex);
    if (watch->reaped)
        return false;
    return kill(-watch->pid, SIGKILL) == 0;
}

void CVTXChildProcess::Stop(int timeoutMs)
{
    if (m_pid <= 0)
        return;
    if (m_watch) {
        {
            // Signalled only while unreaped, under the lock the reaping takes:
            // the id cannot have passed to another process.
            std::unique_lock<std::mutex> lock(m_watch->mutex);
            std::unique_ptr<CStopFinisher> finisher;
            if (!m_watch->reaped) {
                if (m_endsWithParent)
                    finisher = std::make_unique<CStopFinisher>(m_pid, timeoutMs);
                kill(-m_pid, SIGTERM);
                kill(-m_pid, SIGCONT);
            }
            if (!m_watch->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_watch->reaped; })) {
                kill(-m_pid, SIGKILL);
                m_watch->ended.wait(lock, [this] { return m_watch->reaped; });
            }
        }
        m_watcher.join();
        std::atomic_store(&m_watch, std::shared_ptr<Watch>());
        m_pid = 0;
        return;
    }
    std::unique_ptr<CStopFinisher> finisher;
    if (m_endsWithParent && IsRunning())
        finisher = std::make_unique<CStopFinisher>(m_pid, timeoutMs);
    // The unreaped leader keeps the group id reserved, so this reaches our group only.
    kill(-m_pid, SIGTERM);
    kill(-m_pid, SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (IsRunning())
        kill(-m_pid, SIGKILL);
    WaitFor(m_pid);
    finisher.reset();
    m_pid = 0;
}

}  // namespace Veltrix
