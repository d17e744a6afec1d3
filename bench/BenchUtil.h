/*
 * Timing helpers for the benchmarks: medianMs runs a callable a number of times and returns the
 * middle wall time, and figure prints one "name: value unit" result line.
 */
#pragma once
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Median wall time of `runs` calls, in milliseconds.
inline double medianMs(int runs, const std::function<void()> &f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(t.begin(), t.end());
    // For an even count this takes the upper of the two middle values (runs 4 gives index 2, the
    // third sorted time); runs must be at least 1 so that t is not empty.
    return t[t.size() / 2];
}

inline void figure(const char *name, double value, const char *unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
    // Flushing after each line lets whatever reads the output see every figure as soon as it is
    // printed.
    std::fflush(stdout);
}
