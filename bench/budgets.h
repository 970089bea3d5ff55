#pragma once

#include "bench.h"

#include <string>
#include <vector>

namespace kolvane::bench {

// One row of the report: a figure set against a baseline of the same run.
struct Budget
{
    enum class Kind {
        Time,       // medians; the ratio is figure / baseline
        PeakMemory, // peaks; the limit is on their difference, in images
    };
    std::string name;
    std::string baseline;
    std::string where; // where the row runs, as the report says it
    double ratio = 0;  // at most this; 0: none
    double millis = 0; // the figure at most this; 0: none
    Kind kind = Kind::Time;
};

// Every budget of the benchmarks, in the order the report shows them.
[[nodiscard]] std::vector<Budget> Budgets();

// Prints the table of the rows `wanted` picks and gives whether every budget among them held.
bool Report(const std::vector<Budget> &budgets, const Results &results);

} // namespace kolvane::bench
