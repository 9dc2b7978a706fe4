#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

// Sets a file's access and modification times that many seconds into the past.
// True when that worked.
inline bool SetFileAge(const std::string& path, int seconds)
{
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}
