// A contender's run under GNU time, which reports the peak: a process started from the
// benchmark directly would count the benchmark's own peak as its.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Stopwatch.h"
#include "testkit/ChildRun.h"

struct TimedOutcome {
    double seconds = -1;    // -1: the run failed
    double cpuSeconds = 0;  // user and system time, all threads
    double peakMiB = 0;
};

// Runs `command` (found on PATH, its standard output dropped) and waits for it.
inline TimedOutcome RunTimed(const std::vector<std::string>& command, const std::string& peakFile) {
    std::vector<std::string> timed{"/usr/bin/time", "-f", "%M %U %S", "-o", peakFile};
    timed.insert(timed.end(), command.begin(), command.end());
    ChildOptions options;
    options.outputFile = "/dev/null";
    options.searchPath = true;
    const Stopwatch stopwatch;
    TimedOutcome outcome;
    ChildRun run(timed, options);
    if (run.Wait(std::chrono::hours(1)) != 0) {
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
