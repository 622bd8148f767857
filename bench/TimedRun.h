// A contender's run under GNU time, which reports the peak: a process started from the
// benchmark directly would count the benchmark's own peak as its.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Stopwatch.h"
#include "testkit/ArgumentVector.h"

extern char** environ;

struct TimedOutcome {
    double seconds = -1;    // -1: the run failed
    double cpuSeconds = 0;  // user and system time, all threads
    double peakMiB = 0;
};

// Runs `command` (found on PATH, its standard output dropped) and waits for it.
inline TimedOutcome RunTimed(const std::vector<std::string>& command, const std::string& peakFile) {
    std::vector<std::string> timed{"/usr/bin/time", "-f", "%M %U %S", "-o", peakFile};
    timed.insert(timed.end(), command.begin(), command.end());
    const std::vector<char*> argv = ArgumentVector(timed);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const Stopwatch stopwatch;
    pid_t pid = 0;
    TimedOutcome outcome;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (!started || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return outcome;
    }
    outcome.seconds = stopwatch.Microseconds() / 1e6;
    if (std::FILE* peak = std::fopen(peakFile.c_str(), "re")) {
        double kib = 0;
        double user = 0;
        double system = 0;
        if (std::fscanf(peak, "%lf %lf %lf", &kib, &user, &system) == 3) {
            outcome.peakMiB = kib / 1024.0;
            outcome.cpuSeconds = user + system;
        }
        std::fclose(peak);
    }
    return outcome;
}
