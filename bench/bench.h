#pragma once
// What the benchmarks of every subject share: the data they run on, how they start programs and
// what they hand the report.

#include "constants.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kolvane::bench {

using Clock = std::chrono::steady_clock;

// The largest image the program opens; the data of every load, save and scan.
constexpr std::size_t IMAGE_SIZE = MAX_ROM_SIZE;

// IMAGE_SIZE bytes of fixed noise without `excluded`.
[[nodiscard]] std::vector<std::uint8_t> NoisyImage(std::uint8_t excluded);

[[nodiscard]] double Median(std::vector<double> values);

// Made once a run: a ROM image and a plain file of the same noise, and the default palette,
// in a folder of their own that goes with the run.
struct Files
{
    std::filesystem::path folder;
    std::filesystem::path rom;
    std::filesystem::path plain;
};
[[nodiscard]] const Files &TheFiles();

// The last `count` cores this process may run on, from the highest down, repeating the last
// where there are fewer.
[[nodiscard]] std::vector<int> LastCores(int count);

// Starts `program` with `arguments` and the given environment, its output to /dev/null (its
// error output to `stderrFd` where that is not negative), on `cores` where they are given; it
// is ended should this process end first. Gives the process id, or -1.
pid_t Spawn(const std::string &program, const std::vector<std::string> &arguments,
            const std::vector<std::string> &environment, const std::vector<int> &cores = {},
            int stderrFd = -1);

// This process's environment without the variables named.
[[nodiscard]] std::vector<std::string> EnvironmentWithout(const std::vector<std::string> &names);

// Runs a shell command and reads the numbers it prints on its standard output; empty unless it
// printed `count` of them and ended with status 0.
[[nodiscard]] std::vector<double> NumbersPrintedBy(const std::string &command, int count);

// The figures of a run, by name.
struct Results
{
    std::map<std::string, double> nanoseconds; // medians
    // Where a figure and its baseline were measured in pairs, the median of the pairs' ratios.
    std::map<std::string, double> pairedRatios;
    std::map<std::string, long> peakKiB;
};

// Whether --benchmark_filter chose a figure.
using Wanted = std::function<bool(const std::string &name)>;

// The subjects. Those measured in this process register their Google Benchmark runs; the others
// run programs of their own and add what they measured.
void RegisterPageRedraw();
void RegisterScan();
void RegisterFileIo();
void MeasureX11Redraw(Results &results, const Wanted &wanted);
void MeasureStartUp(Results &results, const Wanted &wanted);
void MeasureMemory(Results &results, const Wanted &wanted);

// The scan's shapes of data, and the name of its portable path.
[[nodiscard]] std::vector<std::string> ScanShapes();
[[nodiscard]] std::string PortableScan();

} // namespace kolvane::bench
