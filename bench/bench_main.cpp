// The speed of the hot paths, each against a baseline measured in the same run. Prints a table of
// medians and ratios and exits non-zero when a budget is missed. The subjects live in files of
// their own; this runs them and hands the figures to the report.
#include "bench.h"
#include "budgets.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <regex>

namespace {

using namespace kolvane::bench;

// Keeps the median of each run, and of each counter of a run as "run/counter", in nanoseconds.
class MedianCollector : public benchmark::ConsoleReporter
{
public:
    explicit MedianCollector(Results &results)
        : results_(results)
    {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.aggregate_name != "median")
                continue;
            const std::string &name = run.run_name.function_name;
            results_.nanoseconds[name]
                = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto &[counter, value] : run.counters)
                results_.nanoseconds[name + "/" + counter] = value.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    Results &results_;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // --benchmark_filter chooses among the figures measured out of process too.
    std::regex chosen(".*");
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!arg.starts_with("--benchmark_filter="))
            continue;
        try {
            chosen = std::regex(arg.substr(std::strlen("--benchmark_filter=")));
        } catch (const std::regex_error &error) {
            std::fprintf(stderr, "kolvane_bench: %s is not a regular expression: %s\n",
                         arg.c_str(), error.what());
            return 2;
        }
    }
    const Wanted wanted = [&chosen](const std::string &name) {
        return std::regex_search(name + "/", chosen); // as Google Benchmark names a run
    };

    RegisterPageRedraw();
    RegisterScan();
    RegisterFileIo();

    // Each figure's repetitions are run in a random order among all the others', so that a
    // stretch of a busy machine falls on figures and their baselines alike.
    std::vector<char *> benchmarkArgs(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    benchmarkArgs.insert(benchmarkArgs.begin() + 1, interleave.data());
    int benchmarkArgc = static_cast<int>(benchmarkArgs.size());
    benchmark::Initialize(&benchmarkArgc, benchmarkArgs.data());
    Results results;
    MedianCollector collector(results);
    benchmark::RunSpecifiedBenchmarks(&collector);

    MeasureX11Redraw(results, wanted);
    MeasureStartUp(results, wanted);
    MeasureMemory(results, wanted);

    std::vector<Budget> budgets = Budgets();
    std::erase_if(budgets, [&](const Budget &b) { return !wanted(b.name); });
    return Report(budgets, results) ? 0 : 1;
}
