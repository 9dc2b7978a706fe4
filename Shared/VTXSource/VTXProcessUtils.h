#pragma once

// Starting programs and looking at processes. No shell is ever involved: a
// program gets its arguments as a list.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Veltrix {

// Priority classes as callers name them; mapped to nice values.
enum : unsigned long {
    kIdlePriorityClass = 0x40,
    kBelowNormalPriorityClass = 0x4000,
    kNormalPriorityClass = 0x20,
    kAboveNormalPriorityClass = 0x8000,
    kHighPriorityClass = 0x80,
    kRealtimePriorityClass = 0x100
};

// Splits a command line: blanks separate, double quotes group, three double
// quotes in a row stand for one literal double quote.
std::vector<std::string> SplitCommandLine(const std::string& command);

// Runs the program and waits for it without a time limit. With an empty list
// the program text is split as a command line. True when the program did not
// end normally with exit code 0 (not started, crashed, or a non-zero code).
bool ExecuteProcess(const std::string& program, const std::vector<std::string>& arguments);

// Starts the program so that it outlives the caller and is not watched.
void StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments);

// What a look for a process found. A process list that cannot be read is no
// evidence either way.
enum class EVTXProcessLook { Running, NotRunning, CouldNotLook };

// Whether a running process has that executable file name (case ignored).
// `processList` is the kernel's process folder; tests point it elsewhere.
EVTXProcessLook LookUpProcess(const std::string& executableName, const std::string& processList = "/proc");

// True only when such a process was seen running.
bool IsProcessRunning(const std::string& executableName);

// Gives the first process with that executable file name (lowest process id,
// case ignored) the priority class; true when such a process was found.
bool SetProcessPriorityByName(const std::string& executableName, unsigned long priorityClass);

// The standard output of "whoami /upn" without line ends; waits at most 1000 ms.
std::string GetUserPrincipalName();

// Runs the program and collects its standard output for at most timeoutMs;
// a program still running then, or when `stop` becomes true, is killed. True
// when it ended by itself in time; exitCode is its exit code, or -1 when it
// did not end normally.
bool RunAndCapture(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs,
                   std::string& output, int* exitCode = nullptr, const std::atomic<bool>* stop = nullptr);

// Runs the program in a process group of its own and collects its standard
// error for at most timeoutMs; `environment` entries ("NAME=value") are added
// to the caller's environment. A program still running then is asked to end
// and, 2 s later, killed with everything it started. Results as RunAndCapture.
// A set `stop` ends the program the same way before its time.
bool RunAndCaptureErrors(const std::string& program, const std::vector<std::string>& arguments, int timeoutMs,
                         std::string& errors, int* exitCode = nullptr,
                         const std::vector<std::string>& environment = {},
                         const std::atomic<bool>* stop = nullptr);

// The nice value that stands for a priority class; 0 for an unknown class.
int NiceValueOfPriorityClass(unsigned long priorityClass);

// Ends the thread that starts, for threads other than the main one, the
// children that end with this process; those still running get their signal
// then. For the program's end: a later such start makes a new thread.
void EndForkerThread();

// How long Stop gives a child to take its TERM unless told otherwise.
constexpr int kChildStopMs = 3000;

// A child process in a process group of its own, tracked by its id. It is
// stopped by that id only, and only while it has not been reaped, so the id
// cannot have been reused by another process.
class CVTXChildProcess {
public:
    CVTXChildProcess() = default;
    ~CVTXChildProcess();  // stops the child
    CVTXChildProcess(const CVTXChildProcess&) = delete;
    CVTXChildProcess& operator=(const CVTXChildProcess&) = delete;

    // False when a child is still held or the program cannot be started.
    // With `endWithParent` the child gets SIGTERM when this process ends, even
    // by SIGKILL, from whichever thread it was started. With `reapAtEnd` a
    // thread waits for the child and reaps it as soon as it ends, so a child
    // that ends by itself never lingers as a zombie; what it left in its
    // group is killed then.
    bool Start(const std::string& program, const std::vector<std::string>& arguments, bool endWithParent = false,
               bool reapAtEnd = false);
    // 0 when no child is held. A reaped child stays held until Stop.
    pid_t Pid() const { return m_pid; }
    bool IsRunning() const;
    // SIGTERM to the child's group (a stopped child is let go on to take
    // it), SIGKILL after timeoutMs, then reaps it. For a child that ends with
    // this process that SIGKILL comes even if this process dies meanwhile.
    void Stop(int timeoutMs = kChildStopMs);
    // SIGKILL to the group of a child reaped at its end, at once and without
    // waiting: safe from any thread while another starts or stops it. True
    // when a living child was signalled.
    bool Kill() const;

private:
    struct Watch {
        explicit Watch(pid_t child) : pid(child) {}
        const pid_t pid;
        std::mutex mutex;
        std::condition_variable ended;
        bool reaped = false;
    };
    pid_t m_pid = 0;
    bool m_endsWithParent = false;
    // Read by Kill on any thread: loaded and stored atomically.
    std::shared_ptr<Watch> m_watch;
    std::thread m_watcher;
};

}  // namespace Veltrix
