#pragma once

// The processes a test started and whatever they started in turn, and nothing
// else on the machine. While a test adopts orphans, a program that ends hands
// what it left running to the test instead of to init, so it is still found
// among the test's own descendants.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "WaitUntil.h"

namespace kalxtest {

struct sOwnProcess {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';          // as in /proc/<pid>/stat: 'Z' for a zombie
    std::string name;          // the kernel's short name
    std::string commandLine;   // arguments joined by blanks
};

inline std::string ReadProcText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool ReadOwnProcess(pid_t pid, sOwnProcess& out)
{
    const std::string dir = "/proc/" + std::to_string(pid);
    const std::string stat = ReadProcText(dir + "/stat");
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
        return false;
    out.pid = pid;
    out.name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    int parent = 0;
    rest >> out.state >> parent;
    out.parent = parent;
    out.commandLine = ReadProcText(dir + "/cmdline");
    std::replace(out.commandLine.begin(), out.commandLine.end(), '\0', ' ');
    return true;
}

// The children of `pid`, from the kernel's list of each of its threads.
inline std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::istringstream list(ReadProcText(task.path().string() + "/children"));
        for (pid_t child; list >> child;)
            out.push_back(child);
    }
    return out;
}

// This process's descendants, all generations, zombies included.
inline std::vector<sOwnProcess> OwnProcesses()
{
    std::vector<sOwnProcess> out;
    std::vector<pid_t> pending = ChildrenOf(getpid());
    std::set<pid_t> seen;
    while (!pending.empty()) {
        const pid_t pid = pending.back();
        pending.pop_back();
        if (!seen.insert(pid).second)
            continue;
        sOwnProcess p;
        if (!ReadOwnProcess(pid, p))
            continue;
        out.push_back(p);
        for (pid_t child : ChildrenOf(pid))
            pending.push_back(child);
    }
    return out;
}

// Own descendants that run (not zombies) and whose command line holds `part`.
inline std::vector<sOwnProcess> OwnProcessesWith(const std::string& part)
{
    std::vector<sOwnProcess> out;
    for (const sOwnProcess& p : OwnProcesses())
        if (p.state != 'Z' && p.commandLine.find(part) != std::string::npos)
            out.push_back(p);
    return out;
}

// While it lives, orphans of this process's descendants become its children.
// When it goes, the children that came since (the orphans, and whatever the
// test left) are asked to end, killed after 5 s, and reaped: no test leaves
// a process behind (Xvfb still ending after xvfb-run, a program's JACK server).
// It adopts until the sweep is over: what an ending child leaves (the shell
// of a killed X server) comes to it while it sweeps, and is reaped too.
class AdoptOrphans {
public:
    AdoptOrphans()
    {
        const std::vector<pid_t> children = ChildrenOf(getpid());
        m_before.insert(children.begin(), children.end());
        prctl(PR_GET_CHILD_SUBREAPER, &m_was);
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    ~AdoptOrphans()
    {
        const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::set<pid_t> asked;
        for (;;) {
            // A child is a zombie once it has handed its own children over,
            // so an empty list after the reaping means none is on its way.
            std::vector<pid_t> left;
            for (pid_t pid : ChildrenOf(getpid()))
                if (!m_before.count(pid) && waitpid(pid, nullptr, WNOHANG | __WALL) == 0)
                    left.push_back(pid);
            if (left.empty())
                break;
            const bool late = std::chrono::steady_clock::now() >= grace;
            for (pid_t pid : left)
                if (late || asked.insert(pid).second)
                    kill(pid, late ? SIGKILL : SIGTERM);
            if (late) {
                for (pid_t pid : left)
                    waitpid(pid, nullptr, __WALL);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        prctl(PR_SET_CHILD_SUBREAPER, m_was);
    }
    AdoptOrphans(const AdoptOrphans&) = delete;
    AdoptOrphans& operator=(const AdoptOrphans&) = delete;

private:
    std::set<pid_t> m_before;
    int m_was = 0;
};


}  // namespace kalxtest
