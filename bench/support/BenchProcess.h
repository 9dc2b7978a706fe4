#pragma once

// What the benchmarks that compare with outside programs share: running one
// with an argument list, its processor time, and the frame count of a sound file.
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace Veltrix {
namespace benchrig {

// Starts a program with its arguments (no shell), its output (standard
// output and errors) going to `output`; its process id, or 0.
inline pid_t SpawnProgram(std::vector<std::string> args, const std::string& output)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// Runs a program with its arguments (no shell) and waits for it; its exit
// code, or -1. Its output goes to `output`.
inline int RunProgram(std::vector<std::string> args, const std::string& output = "/dev/null")
{
    const pid_t pid = SpawnProgram(std::move(args), output);
    int status = 0;
    if (pid == 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// User and system time of this process (RUSAGE_SELF) or of its waited-for
// children (RUSAGE_CHILDREN), in seconds.
inline double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The frames of a sound file as libsndfile reads it; -1 when it does not open.
inline std::int64_t FramesIn(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return -1;
    sf_close(f);
    return info.frames;
}

}  // namespace benchrig
}  // namespace Veltrix
