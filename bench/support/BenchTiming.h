#pragma once

// What the benchmarks time with: wall seconds since a point, the spread of a
// series of call times, and whether an outside reference program is there.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Timing {
    double mean, p50, p99, max;
};

// Of a series of call times (any unit): mean, median, 99th percentile, maximum.
inline Timing Summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, std::size_t(q * double(samples.size())))]; };
    double sum = 0;
    for (double s : samples)
        sum += s;
    return {sum / double(samples.size()), at(0.5), at(0.99), samples.back()};
}

inline bool Installed(const char* program)
{
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}
