// The main of every test program. After the last test every thread that the
// tests or the code under test started must have ended, and every child
// process been reaped, as the programs end theirs; the leak check at exit
// then meets no thread but the main one (see VTXThreadsEnd.h): stopping
// threads that run or are ending has crashed its tracer.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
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

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (!Report("Threads still running", Veltrix::EndSharedThreads(kThreadEndMs)))
        result = 1;
    if (Veltrix::OwnThreadsCounted() && !Report("Child processes not reaped", ChildProcesses()))
        result = 1;
    return result;
}
