// The peak resident memory of work run in a child process of its own, so that what one measure
// leaves allocated never weighs on the next.
#pragma once

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvokin::bench {

// The child's peak resident memory in KiB. The child runs `work` and ends with status 0 when it
// returns (or with the status `work` gives _exit), 1 when it throws; any status but 0 throws here.
template <class Work>
long peakKiB(Work work)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot start a child process");
    if (child == 0) {
        try {
            work();
            _exit(0);
        } catch (const std::exception &failure) {
            std::fprintf(stderr, "measured child: %s\n", failure.what());
        } catch (...) {
        }
        _exit(1);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the child process measuring memory failed");
    return usage.ru_maxrss;
}

} // namespace tarvokin::bench
