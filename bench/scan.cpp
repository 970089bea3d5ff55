// Scan: the shapes of data users search, each with a pattern that never occurs in it, against
// memchr looking for a byte that never occurs, over the same data (fixed seeds).
#include "bench.h"
#include "registration.h"

#include "pattern_search.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace kolvane::bench {

namespace {

struct ScanCase
{
    const char *name;
    std::function<std::vector<std::uint8_t>()> make;
    Pattern pattern;
    std::uint8_t absent;
};

std::vector<std::uint8_t> Filled(std::uint8_t value)
{
    return std::vector<std::uint8_t>(IMAGE_SIZE, value);
}

// A 16-byte header, then 4 KiB blocks: 70% random colours 00-3F, 15% all 00, 15% all FF.
std::vector<std::uint8_t> RomLike()
{
    std::vector<std::uint8_t> bytes(IMAGE_SIZE, 0);
    std::mt19937 random(1986);
    const std::uint8_t header[] = {'N', 'E', 'S', 0x1A, 2, 1, 0x01, 0};
    std::copy(std::begin(header), std::end(header), bytes.begin());
    for (std::size_t block = 16; block < bytes.size(); block += 4096) {
        const auto end = std::min(bytes.size(), block + 4096);
        const unsigned kind = random() % 100;
        for (std::size_t i = block; i < end; ++i)
            bytes[i] = kind < 70 ? static_cast<std::uint8_t>(random() % 0x40)
                                 : (kind < 85 ? 0x00 : 0xFF);
    }
    return bytes;
}

const std::vector<ScanCase> &ScanCases()
{
    static const std::vector<ScanCase> cases{
        {"RandomNoMatch", [] { return NoisyImage(0xFF); }, {0xFF, 0x01, 0x02, 0x03}, 0xFF},
        {"AllZero", [] { return Filled(0x00); }, {0x00, 0x00, 0x00, 0x01}, 0x01},
        {"AllFF", [] { return Filled(0xFF); }, {0xFF, 0xFF, 0xFF, 0x00}, 0x00},
        {"RomLike0F", RomLike, {0x0F, 0x0F, 0x0F, 0x80}, 0x80},
        {"RomLike00", RomLike, {0x00, 0x00, 0x00, 0x80}, 0x80},
        {"RomLikeFF", RomLike, {0xFF, 0xFF, 0xFF, 0x80}, 0x80},
        {"AllZeroFirstAndLastFrequent",
         [] { return Filled(0x00); },
         {0x00, 0x0F, 0x0F, 0x00},
         0x0F},
    };
    return cases;
}

const std::vector<std::uint8_t> &ImageOf(const ScanCase &c)
{
    static std::map<std::string, std::vector<std::uint8_t>> images;
    auto it = images.find(c.name);
    if (it == images.end())
        it = images.emplace(c.name, c.make()).first;
    return it->second;
}

// One case's three figures, pass by pass in turn over the same image: memchr, the best
// instruction set and the portable path (as on a processor with none of the instruction sets
// the scan is built for). Taken together, a busy moment of the machine (another program's work
// on the same core slows a compute-bound scan more than memory-bound memchr) falls on all three
// alike. The run's time is the best path's; the other two are counters.
void ScanInTurn(benchmark::State &state, const ScanCase *c)
{
    const auto &image = ImageOf(*c);
    const std::string portable = PortableScan();
    double memchrNs = 0;
    double portableNs = 0;
    const auto timed = [](const auto &pass) {
        const auto began = Clock::now();
        pass();
        return std::chrono::duration<double, std::nano>(Clock::now() - began).count();
    };
    const auto scan = [&] {
        if (ScanPattern(image, 0, c->pattern))
            state.SkipWithError("the pattern occurs");
    };
    for (auto _ : state) {
        const auto memchrPass = [&] {
            benchmark::DoNotOptimize(std::memchr(image.data(), c->absent, image.size()));
        };
        memchrPass(); // timed as fast as it goes, as after a pass of its own
        memchrNs += timed(memchrPass);
        const double best = timed(scan);
        UseScanInstructionSet(portable);
        portableNs += timed(scan);
        UseScanInstructionSet({});
        state.SetIterationTime(best / 1e9);
    }
    state.counters["memchr"] = benchmark::Counter(memchrNs, benchmark::Counter::kAvgIterations);
    state.counters[portable] = benchmark::Counter(portableNs, benchmark::Counter::kAvgIterations);
}

// memchr alone, pass after pass: what taking it in turn with the scans costs it, for scale.
void MemchrAlone(benchmark::State &state, const ScanCase *c)
{
    const auto &image = ImageOf(*c);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(image.data(), c->absent, image.size()));
}

} // namespace

std::vector<std::string> ScanShapes()
{
    std::vector<std::string> names;
    for (const ScanCase &c : ScanCases())
        names.emplace_back(c.name);
    return names;
}

std::string PortableScan()
{
    return std::string(ScanInstructionSets().back());
}

void RegisterScan()
{
    for (const ScanCase &c : ScanCases()) {
        Register(
            "Scan/" + std::string(c.name), [&c](benchmark::State &state) { ScanInTurn(state, &c); },
            Timing::Manual);
    }
    const ScanCase &first = ScanCases().front();
    Register("MemchrAlone/" + std::string(first.name),
             [&first](benchmark::State &state) { MemchrAlone(state, &first); });
}

} // namespace kolvane::bench
