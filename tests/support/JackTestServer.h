#pragma once

// A JACK server with the dummy backend, started by a test under a name of its
// own and stopped by its process id.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

inline std::string UniqueJackServerName(const char* tag)
{
    static std::atomic<int> counter{0};
    return std::string("kalx-") + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// True when a jackd program is on the search path.
inline bool JackdInstalled()
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        if (!dir.empty() && access((dir + "/jackd").c_str(), X_OK) == 0)
            return true;
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
    return false;
}

// True when a process with that id exists and is not a zombie.
inline bool ProcessAlive(pid_t pid)
{
    if (pid <= 0 || kill(pid, 0) != 0)
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f)
        return false;
    char buf[512] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const std::string stat(buf, n);
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Runs jack_lsp for a server and returns what it prints.
inline std::string JackPortList(const std::string& serverName, bool connections = false)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args = {"jack_lsp", "-s", serverName};
    if (connections)
        args.push_back("-c");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "jack_lsp", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[1024];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    return out;
}

class JackTestServer {
public:
    // `realtime`: the server schedules its cycles as the program's own start
    // command has it (real-time priority), so that busy processes cannot starve them.
    explicit JackTestServer(std::string name, bool realtime = false) : m_name(std::move(name)), m_realtime(realtime) {}
    ~JackTestServer() { Stop(); }

    // Starts the server and waits until jack_lsp sees it; false when it does not come up.
    bool Start()
    {
        // A long client time-out: a loaded test machine must not make clients fail to open.
        std::vector<std::string> args = {"jackd", "--no-realtime", "-t", "5000", "-n", m_name, "-d", "dummy", "-r", "48000", "-p", "512"};
        if (m_realtime)
            args.erase(args.begin() + 1);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&m_pid, "jackd", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            m_pid = 0;
            return false;
        }
        // A machine kept busy (the record-press loop) may take many seconds to bring it up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (JackPortList(m_name).find("system:") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 300; ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

    pid_t Pid() const { return m_pid; }
    const std::string& Name() const { return m_name; }

    // Whether any thread of the server runs under a real-time policy (the
    // machine may refuse it: the server then goes on without).
    bool SchedulesRealtime() const
    {
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/task", ec)) {
            std::ifstream stat(task.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const std::size_t name = line.rfind(')');
            if (name == std::string::npos)
                continue;
            // Fields from the state on (the third); the policy is the 41st.
            std::istringstream fields(line.substr(name + 2));
            std::string field;
            for (int i = 3; i <= 41 && fields >> field; ++i)
                if (i == 41 && field != "0")
                    return true;
        }
        return false;
    }

private:
    std::string m_name;
    bool m_realtime = false;
    pid_t m_pid = 0;
};
