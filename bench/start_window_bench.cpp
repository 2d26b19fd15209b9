// Program start to the first window on the screen (offscreen platform): the program's start
// against a bare Qt window with a caption (start_bare_window.cpp), each a fresh process,
// interleaved start by start; an empty bare window runs in the same rounds for comparison. The
// time runs from spawning the process to its word that the window is exposed. Needs no
// database: nothing is touched before the first login. Prints the median of each, the ratio last.
//
//   build/bench/bench_start_window [starts]
#include "bench_report.h"
#include "tests/support/temporary_folder.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

using namespace tarvokin;

namespace {

// Seconds from spawning `program` to the line it prints once its window is shown.
double startToWindow(const std::string &program, const char *argument = nullptr)
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>(argument), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + program);
    }
    char word[16] = {};
    const ssize_t got = read(out[0], word, sizeof word - 1);
    const auto shown = std::chrono::steady_clock::now();
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got <= 0 || std::string(word).rfind("shown", 0) != 0)
        throw std::runtime_error(program + " ended without showing its window");
    return std::chrono::duration<double>(shown - start).count();
}

} // namespace

int main(int argc, char **argv)
try {
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const std::filesystem::path here = std::filesystem::canonical("/proc/self/exe").parent_path();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path folder = tarvokin::testsupport::makeTemporaryFolder("tarvokin-bench-start");
    // The program reads its configuration at start; nothing in it is reached before a login.
    std::ofstream(folder / "tarvokin.ini") << "[database]\npassword = bench\n[folders]\nroaming = " << folder.string()
                                           << "\n";
    setenv("TARVOKIN_CONFIG", (folder / "tarvokin.ini").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 0);

    const std::string bare = (here / "bench_start_bare").string(), ours = (here / "bench_start_program").string();
    // One start of each first, so that both find their libraries in the page cache.
    startToWindow(bare);
    startToWindow(ours);
    std::vector<double> baseline, empty, ourTimes;
    for (int i = 0; i < starts; ++i) {
        baseline.push_back(startToWindow(bare));
        ourTimes.push_back(startToWindow(ours));
        empty.push_back(startToWindow(bare, "--empty"));
    }
    std::filesystem::remove_all(folder);
    const double b = bench::median(baseline), o = bench::median(ourTimes);
    std::printf("%d starts each, interleaved, median from spawn to the first window shown\n", starts);
    std::printf("bare Qt window, empty %8.1f ms\n", bench::median(empty) * 1e3);
    std::printf("bare Qt window, text  %8.1f ms\n", b * 1e3);
    std::printf("Tarvokin's main form  %8.1f ms\n", o * 1e3);
    bench::report("start to the first window vs a bare Qt window with a caption (" + std::to_string(starts) + " starts)",
                  bench::figure(o * 1e3, "ms"), bench::figure(b * 1e3, "ms"), o / b, 1.5);
    return 0;
} catch (const std::exception &failure) {
    std::fprintf(stderr, "bench_start_window: %s\n", failure.what());
    return 1;
}
