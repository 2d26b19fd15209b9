// What the benchmarks share, and how every one ends: a line for bench/run's table, then the
// ratio as the last line.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvokin::bench {

// `ours` and `baseline` are measured figures with their unit ("1.93 ms"); `ratio` is ours over
// the baseline; `goal` is the largest ratio the path is meant to reach.
inline void report(const std::string &path, const std::string &ours, const std::string &baseline, double ratio,
                   double goal)
{
    std::printf("table\t%s\t%s\t%s\t%.3gx\tat most %.4gx\n", path.c_str(), ours.c_str(), baseline.c_str(), ratio,
                goal);
    std::printf("ratio %.3gx (goal: at most %.4gx)\n", ratio, goal);
    std::fflush(stdout);
}

inline std::string figure(double value, const char *unit)
{
    char text[64];
    const char *format = value >= 100 ? "%.0f %s" : value >= 10 ? "%.1f %s" : value >= 1 ? "%.2f %s" : "%.3f %s";
    std::snprintf(text, sizeof text, format, value, unit);
    return text;
}

// Seconds that `work` takes.
template <class Work>
double timed(Work work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A variable of the local PostgreSQL's environment (scripts/pg-local start, then source its env).
inline std::string pgEnv(const char *name)
{
    const char *v = std::getenv(name);
    if (!v || !*v)
        throw std::runtime_error(std::string(name) + " is not set: start scripts/pg-local and source its env");
    return v;
}

} // namespace tarvokin::bench
