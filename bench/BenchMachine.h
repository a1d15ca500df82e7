#pragma once
// The machine a benchmark ran on, reported with its figures: the core count and the load
// average of the last minute when the run ended.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

inline double load_average()
{
    double one = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1) one = 0;
        std::fclose(f);
    }
    return one;
}

inline void report_machine(benchmark::State& state)
{
    state.counters["cores"] = std::thread::hardware_concurrency();
    state.counters["load_1min"] = load_average();
}
