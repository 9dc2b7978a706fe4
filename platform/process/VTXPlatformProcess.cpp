/*
 * Starts external programs with posix_spawnp, never through a shell, unless a replacement runner
 * is installed. RunProgram copies the runner under the lock and calls it outside the lock, so a
 * slow runner does not hold up SetProcessRunner. RequestPowerOff and OpenWithDesktop build fixed
 * argument lists on top of RunProgram.
 */
#include "VTXPlatformProcess.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <thread>

extern char** environ;

namespace Veltrix {
namespace Platform {

namespace {

std::mutex g_runnerMutex;
ProcessRunner g_runner;

int SpawnProgram(const std::vector<std::string>& argv, bool wait)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks up argv[0] in PATH and passes this process's environment unchanged.
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    if (!wait) {
        // Reap it in the background so no zombie is left behind.
        std::thread([pid] {
            int status = 0;
            // waitpid is retried when a signal interrupts it.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return 0;
    }
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A program ended by a signal gives -1, the same as a failed wait.
    if (r < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, bool wait)
{
    ProcessRunner runner;
    {
        std::lock_guard<std::mutex> lock(g_runnerMutex);
        runner = g_runner;
    }
    return runner ? runner(argv, wait) : SpawnProgram(argv, wait);
}

void SetProcessRunner(ProcessRunner runner)
{
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    g_runner = std::move(runner);
}

// Waits for the program, so only exit status 0 counts as accepted.
bool RequestPowerOff() { return RunProgram({"systemctl", "poweroff"}, true) == 0; }

bool OpenWithDesktop(const std::string& pathOrAddress)
{
    if (pathOrAddress.empty())
        return false;
    // A leading "-" would be taken for an option.
    const std::string arg = pathOrAddress[0] == '-' ? "./" + pathOrAddress : pathOrAddress;
    // Does not wait, so true means xdg-open started, not that the file or address was opened.
    return RunProgram({"xdg-open", arg}, false) == 0;
}

}  // namespace Platform
}  // namespace Veltrix
