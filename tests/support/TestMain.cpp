// The main of every test program. After the last test every thread that the
// tests or the code under test started must have ended, and every child
// process been reaped, as the programs end theirs; the leak check at exit
// then meets no thread but the main one (see VTXThreadsEnd.h): stopping
// threads that run or are ending has crashed its tracer.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "VTXThreadsEnd.h"

namespace {

// Threads get this long to end once their owners have let them go; one still
// there then was never told to.
constexpr int kThreadEndMs = 20000;

// The main thread's children, running or not reaped, as "name (id)".
std::vector<std::string> ChildProcesses()
{
    std::vector<std::string> children;
    std::ifstream list("/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/children");
    for (long pid = 0; list >> pid;) {
        std::string name;
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
        children.push_back(name + " (" + std::to_string(pid) + ")");
    }
    return children;
}

bool Report(const char* what, const std::vector<std::string>& names)
{
    if (names.empty())
        return true;
    std::fprintf(stderr, "%s after the last test:", what);
    for (const std::string& name : names)
        std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return false;
}

// JACK's metadata database, which every JACK process of the user opens: one
// killed inside a database call (a test's SIGKILL) leaves it locked, and every
// later server and client waits in its open for ever. In a /dev/shm of the
// program's own (tools/own-shm.sh) each test starts with none; processes of
// an earlier test still ending keep the files they have open.
class CFreshJackDatabase : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        std::error_code ignored;
        std::filesystem::remove_all("/dev/shm/jack_db-" + std::to_string(getuid()), ignored);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The programs draw without OpenGL. Left to itself Qt's X platform loads
    // the machine's GL driver into every program a test starts under X, and
    // some drivers leak and are unloaded before the leak check at exit, which
    // then fails the program for the driver's leak.
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    if (const char* own = std::getenv("KALX_OWN_SHM"); own && std::string(own) == "1")
        testing::UnitTest::GetInstance()->listeners().Append(new CFreshJackDatabase);
    int result = RUN_ALL_TESTS();
    if (!Report("Threads still running", Veltrix::EndSharedThreads(kThreadEndMs)))
        result = 1;
    if (Veltrix::OwnThreadsCounted() && !Report("Child processes not reaped", ChildProcesses()))
        result = 1;
    return result;
}
