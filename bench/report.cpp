/*
 * Turns measured results into a Markdown table on standard output and a single verdict. Report
 * takes the budgets in order and has TimeRow or MemoryRow look up the figure and its baseline by
 * name, work out the ratio and judge it. A row that cannot be made counts as missed, so a
 * measurement that failed does not pass unnoticed.
 */
#include "budgets.h"

#include <cstdio>
#include <optional>

namespace kolvane::bench {

namespace {

std::string Fixed(double value, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

std::string Millis(double ns)
{
    return Fixed(ns / 1e6, 4) + " ms";
}

std::string MiB(long kib)
{
    return Fixed(static_cast<double>(kib) / 1024.0, 1) + " MiB";
}

// One table line, already formatted. Report reads the budget text "none" as no limit set and
// prints a dash for held.
struct Row
{
    std::string median;
    std::string base;
    std::string ratio;
    std::string budget = "none";
    bool held = true;
};

std::optional<Row> TimeRow(const Budget &b, const Results &results)
{
    const auto value = results.nanoseconds.find(b.name);
    const auto base = results.nanoseconds.find(b.baseline);
    if (value == results.nanoseconds.end() || base == results.nanoseconds.end())
        return std::nullopt;
    const auto paired = results.pairedRatios.find(b.name);
    // A paired ratio, where there is one, replaces the quotient of the two medians, so the printed
    // ratio need not equal the printed medians divided.
    const double ratio
        = paired != results.pairedRatios.end() ? paired->second : value->second / base->second;
    Row row{Millis(value->second), Millis(base->second), Fixed(ratio, 3)};
    std::string budget;
    // A limit of zero or less is not applied. Where both are set, both must hold, and the text
    // reads like "ratio <= 1.10, <= 50.00 ms".
    if (b.ratio > 0) {
        budget += "ratio <= " + Fixed(b.ratio, 2);
        row.held = row.held && ratio <= b.ratio;
    }
    if (b.millis > 0) {
        budget += (budget.empty() ? "" : ", ") + std::string("<= ") + Fixed(b.millis, 2) + " ms";
        row.held = row.held && value->second <= b.millis * 1e6;
    }
    if (!budget.empty())
        row.budget = budget;
    return row;
}

std::optional<Row> MemoryRow(const Budget &b, const Results &results)
{
    const auto value = results.peakKiB.find(b.name);
    const auto base = results.peakKiB.find(b.baseline);
    if (value == results.peakKiB.end() || base == results.peakKiB.end())
        return std::nullopt;
    // The growth over the baseline in bytes, as a multiple of the image size; here the budget's
    // ratio limits that multiple, not peak over baseline. Growth of 2048 KiB is 2097152 bytes
    // before the division.
    const double images = static_cast<double>(value->second - base->second) * 1024.0
                          / static_cast<double>(IMAGE_SIZE);
    // Judged on the unrounded multiple, so 1.004 misses a limit of 1.0 though it prints as 1.00.
    return Row{MiB(value->second), MiB(base->second),
               "+" + MiB(value->second - base->second) + " (" + Fixed(images, 2) + " x image)",
               "difference <= " + Fixed(b.ratio, 1) + " x image", images <= b.ratio};
}

} // namespace

bool Report(const std::vector<Budget> &budgets, const Results &results)
{
    bool allHeld = true;
    std::printf(
        "\n| figure | runs | median | baseline | baseline median | ratio | budget | held |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const Budget &b : budgets) {
        const std::optional<Row> row
            = b.kind == Budget::Kind::Time ? TimeRow(b, results) : MemoryRow(b, results);
        if (!row) {
            std::printf("| %s | %s | missing | %s | | | | NO |\n", b.name.c_str(), b.where.c_str(),
                        b.baseline.c_str());
            // The remaining rows are still printed after a miss; the verdict just cannot become
            // true again.
            allHeld = false;
            continue;
        }
        const bool budgeted = row->budget != "none";
        allHeld = allHeld && row->held;
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", b.name.c_str(), b.where.c_str(),
                    row->median.c_str(), b.baseline.c_str(), row->base.c_str(), row->ratio.c_str(),
                    row->budget.c_str(),
                    !budgeted   ? "-"
                    : row->held ? "yes"
                                : "NO");
    }
    std::printf("\n%s\n", allHeld ? "Every budget held." : "A budget was missed.");
    return allHeld;
}

} // namespace kolvane::bench
