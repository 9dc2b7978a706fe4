#include "VTXThreadsEnd.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <QThreadPool>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define KALX_LEAK_CHECK 1
#endif
#if __has_feature(thread_sanitizer)
#define KALX_RUNTIME_THREADS 1
#endif
#else
#ifdef __SANITIZE_ADDRESS__
#define KALX_LEAK_CHECK 1
#endif
#ifdef __SANITIZE_THREAD__
#define KALX_RUNTIME_THREADS 1
#endif
#endif
#ifdef KALX_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace Veltrix {

namespace {

std::set<pid_t> ThreadIds()
{
    std::set<pid_t> ids;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return ids;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (id > 0 && end && *end == '\0')
            ids.insert(static_cast<pid_t>(id));
    }
    closedir(dir);
    return ids;
}

// Qt's D-Bus connection thread (started by the network bearer plug-ins and
// the desktop's services) lives in a global object of its library: it ends
// in that object's destructor at exit, and no call ends it before.
const std::set<std::string> kLibraryThreads = {"QDBusConnection"};

// A program's threads have been told to end when its window went: what does
// not end by then will not.
constexpr int kProgramThreadEndMs = 5000;

}  // namespace

std::vector<std::string> OtherThreads()
{
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    std::vector<std::string> others;
    for (pid_t id : ThreadIds()) {
        if (id == self)
            continue;
        std::string name;
        std::getline(std::ifstream("/proc/self/task/" + std::to_string(id) + "/comm"), name);
        // A thread that ended between the listing and the read has no name any more.
        if (!name.empty() && !kLibraryThreads.count(name))
            others.push_back(name + " (" + std::to_string(id) + ")");
    }
    return others;
}

bool OwnThreadsCounted()
{
#ifdef KALX_RUNTIME_THREADS
    return false;
#else
    return true;
#endif
}

std::vector<std::string> EndSharedThreads(int timeoutMs)
{
    // Null once the pool itself is gone at exit.
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->waitForDone();
    if (!OwnThreadsCounted())
        return {};
    // A joined thread has still to leave the kernel: Qt's are detached, and
    // wait() returns before they are gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> others = OtherThreads();
    while (!others.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        others = OtherThreads();
    }
    return others;
}

void CheckLeaksNow()
{
#ifdef KALX_LEAK_CHECK
    __lsan_do_leak_check();
#endif
}

int EndProgram(int code)
{
    const std::vector<std::string> left = EndSharedThreads(kProgramThreadEndMs);
    if (!left.empty()) {
        std::fputs("Threads still running at the end:", stderr);
        for (const std::string& name : left)
            std::fprintf(stderr, " %s", name.c_str());
        std::fputs("\n", stderr);
    }
    CheckLeaksNow();
    return code;
}

}  // namespace Veltrix
