#include "VTXThreadsEnd.h"

#include "VTXProcessUtils.h"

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

// The libraries' threads are told to end by their global objects' destructors
// at exit; they leave within milliseconds.
constexpr int kExitThreadEndMs = 2000;

std::vector<std::string> ThreadsBut(const std::set<std::string>& allowed)
{
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    std::vector<std::string> others;
    for (pid_t id : ThreadIds()) {
        if (id == self)
            continue;
        std::string name;
        std::getline(std::ifstream("/proc/self/task/" + std::to_string(id) + "/comm"), name);
        // A thread that ended between the listing and the read has no name any more.
        if (!name.empty() && !allowed.count(name))
            others.push_back(name + " (" + std::to_string(id) + ")");
    }
    return others;
}

void PrintThreads(const char* what, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    std::fprintf(stderr, "%s:", what);
    for (const std::string& name : names)
        std::fprintf(stderr, " %s", name.c_str());
    std::fputs("\n", stderr);
}

std::vector<std::string> AwaitThreads(const std::set<std::string>& allowed, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> others = ThreadsBut(allowed);
    while (!others.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        others = ThreadsBut(allowed);
    }
    return others;
}

#ifdef KALX_LEAK_CHECK
// The sanitizer's leak check runs at exit after every other exit handler (it
// was registered before main). Registered before main too, this one runs
// after the destructors of the libraries' global objects, which tell their
// threads to end but do not wait for them to leave: the check stops every
// thread it finds, and one stopped half-way out has crashed it.
void AwaitThreadsAtExit()
{
    if (OwnThreadsCounted())
        PrintThreads("Threads still running at exit", AwaitThreads({}, kExitThreadEndMs));
}

[[maybe_unused]] const int kAtExitRegistered = std::atexit(AwaitThreadsAtExit);
#endif

}  // namespace

#ifdef KALX_LEAK_CHECK
// The sanitizer runtime of this toolchain takes a dynamic TLS block (a
// plug-in's thread_local data) that happens to start 16 bytes into a page for
// an old C library's, reads a bogus range from the heap's chunk header before
// it, and the leak check's tracer crashes scanning it. Not following
// __tls_get_addr loses nothing: the blocks are heap chunks the check reaches
// from the thread's own TLS anyway.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

std::vector<std::string> OtherThreads() { return ThreadsBut(kLibraryThreads); }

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
    EndForkerThread();
    if (!OwnThreadsCounted())
        return {};
    // A joined thread has still to leave the kernel: Qt's are detached, and
    // wait() returns before they are gone.
    return AwaitThreads(kLibraryThreads, timeoutMs);
}

int EndProgram(int code)
{
    PrintThreads("Threads still running at the end", EndSharedThreads(kProgramThreadEndMs));
    return code;
}

}  // namespace Veltrix
