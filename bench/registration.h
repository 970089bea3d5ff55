#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace kolvane::bench {

enum class Timing {
    Real,   // the wall-clock time of each iteration
    Manual, // the time the run sets itself
};

// Many short repetitions: their median shrugs off a busy stretch better than a few long.
template<typename Function>
void Register(const std::string &name, Function function, Timing timing = Timing::Real)
{
    auto *run = benchmark::RegisterBenchmark(name.c_str(), function)
                    ->Repetitions(25)
                    ->MinTime(0.1)
                    ->ReportAggregatesOnly(true)
                    ->Unit(benchmark::kMicrosecond);
    if (timing == Timing::Manual)
        run->UseManualTime();
    else
        run->UseRealTime();
}

} // namespace kolvane::bench
