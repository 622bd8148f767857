// Wall time since construction or the last Restart, for the benchmarks' figures.
#pragma once

#include <chrono>

class Stopwatch {
public:
    void Restart() { m_start = std::chrono::steady_clock::now(); }
    double Microseconds() const {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};
