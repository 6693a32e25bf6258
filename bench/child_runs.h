// Child processes of the benchmarks: a program started with its arguments and some environment
// variables set, and what it took (processor and wall time, largest resident size).
#pragma once

#include "bench_clock.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace bench
{

// What a child process took: processor and wall seconds, and its largest resident size (MB).
struct Child_run {
    double processor = 0, wall = 0, peak_MB = 0;
};

// Runs the program with the arguments and the environment's variables set as given (NAME=value),
// its output to /dev/null unless kept, or to the file named by output (its errors then to
// /dev/null), its input read from the file named when one is; throws when it fails.
inline Child_run run_child(const std::vector<std::string>& arguments, const std::vector<std::string>& settings = {},
                           bool keep_output = false, const std::string& input = "", const std::string& output = "")
{
    std::vector<std::string> env = settings;
    for (char** e = environ; *e; ++e) {
        const std::string variable(*e);
        bool overridden = false;
        for (const std::string& s : settings)
            overridden |= variable.rfind(s.substr(0, s.find('=') + 1), 0) == 0;
        if (!overridden)
            env.push_back(variable);
    }
    std::vector<char*> envp, argv;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = arguments;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!keep_output) {
        if (output.empty())
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (!input.empty())
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    const double wall = wall_seconds();
    pid_t pid;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + arguments[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : arguments)
            line += " " + a;
        const std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                    : "exit status " + std::to_string(WEXITSTATUS(status));
        throw std::runtime_error("failed (" + how + "):" + line);
    }
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), wall_seconds() - wall, usage.ru_maxrss / 1024.0};
}

} // namespace bench
