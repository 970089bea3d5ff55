// The four-byte scan, compared a whole vector of candidates at a time: four loads shifted by one
// byte each, compared with the four pattern bytes, the four masks ANDed into one. Its cost does
// not depend on how often the pattern's bytes occur. Highway builds it for AVX2, SSE4 and the
// build's baseline (NEON on 64-bit ARM; elsewhere a portable loop), and the first scan picks the
// best of them that the processor has.
//
// The choice is made here rather than by Highway's own dispatch, which lives in its shared
// library: loading that library costs every start of the program several milliseconds of timer
// calibration, for a scan the user may never run.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pattern_search.cpp"
// Only the sets whose support is checked below; expanded where Highway uses it.
#define HWY_DISABLED_TARGETS (~(HWY_AVX2 | HWY_SSE4 | HWY_BASELINE_TARGETS))
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <cstring>

#include "pattern_search.h"

HWY_BEFORE_NAMESPACE();
namespace kolvane::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// The byte-by-byte answer for [first, last]; also the tail the vector loops leave.
std::int64_t ScanBytes(const std::uint8_t *data, std::int64_t first, std::int64_t last,
                       std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4)
{
    for (std::int64_t p = first; p <= last; ++p) {
        if (data[p] == b1 && data[p + 1] == b2 && data[p + 2] == b3 && data[p + 3] == b4)
            return p;
    }
    return -1;
}

#if HWY_TARGET == HWY_EMU128 || HWY_TARGET == HWY_SCALAR

// Without a vector unit Highway knows, its lane-by-lane emulation runs ten times slower than
// this block loop in the compilers' generic vectors, which they lower to whatever the baseline
// instruction set has. A candidate matches where all four XORs are zero, so a block holds a
// match exactly when one of their ORs is zero; only that block is then walked byte by byte.
std::int64_t ScanRange(const std::uint8_t *data, std::int64_t first, std::int64_t last,
                       std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4)
{
    std::int64_t p = first;
    // A compiler without generic vectors leaves every candidate to the byte loop.
#if defined(__GNUC__) || defined(__clang__)
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    const auto load = [](const std::uint8_t *at) {
        Bytes bytes;
        std::memcpy(&bytes, at, sizeof bytes);
        return bytes;
    };
    const Bytes v1 = Bytes{} + b1;
    const Bytes v2 = Bytes{} + b2;
    const Bytes v3 = Bytes{} + b3;
    const Bytes v4 = Bytes{} + b4;
    constexpr std::int64_t block = 256;
    // The block's candidates p .. p + block - 1 are all at or before the last.
    for (; p + block - 1 <= last; p += block) {
        const std::uint8_t *at = data + p;
        Bytes found{};
        for (std::int64_t i = 0; i < block; i += static_cast<std::int64_t>(sizeof(Bytes))) {
            const Bytes differs = (load(at + i) ^ v1) | (load(at + i + 1) ^ v2)
                                  | (load(at + i + 2) ^ v3) | (load(at + i + 3) ^ v4);
            found |= reinterpret_cast<Bytes>(differs == 0);
        }
        std::uint64_t halves[2];
        std::memcpy(halves, &found, sizeof halves);
        if ((halves[0] | halves[1]) != 0)
            break;
    }
#endif
    return ScanBytes(data, p, last, b1, b2, b3, b4);
}

#else

// The lowest p in [first, last] with data[p..p+3] equal to the pattern, or -1. Reads nothing past
// data[last + 3].
std::int64_t ScanRange(const std::uint8_t *data, std::int64_t first, std::int64_t last,
                       std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4)
{
    const hn::ScalableTag<std::uint8_t> d;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(d));
    const auto v1 = hn::Set(d, b1);
    const auto v2 = hn::Set(d, b2);
    const auto v3 = hn::Set(d, b3);
    const auto v4 = hn::Set(d, b4);
    const auto matches = [&](const std::uint8_t *at) {
        return hn::And(hn::And(hn::Eq(hn::LoadU(d, at), v1), hn::Eq(hn::LoadU(d, at + 1), v2)),
                       hn::And(hn::Eq(hn::LoadU(d, at + 2), v3), hn::Eq(hn::LoadU(d, at + 3), v4)));
    };
    std::int64_t p = first;
    // A vector of candidates p .. p + lanes - 1, all at or before the last, reads up to
    // data[p + lanes + 2], which is at most data[last + 3]. Two vectors a turn with one test
    // of both keep the loads flowing.
    for (; p + 2 * lanes - 1 <= last; p += 2 * lanes) {
        const auto low = matches(data + p);
        const auto high = matches(data + p + lanes);
        if (hn::AllFalse(d, hn::Or(low, high)))
            continue;
        const intptr_t lane = hn::FindFirstTrue(d, low);
        return lane >= 0 ? p + lane : p + lanes + hn::FindFirstTrue(d, high);
    }
    for (; p + lanes - 1 <= last; p += lanes) {
        const intptr_t lane = hn::FindFirstTrue(d, matches(data + p));
        if (lane >= 0)
            return p + lane;
    }
    return ScanBytes(data, p, last, b1, b2, b3, b4);
}

#endif

} // namespace

// The dispatch below names each set's scan from outside the unnamed namespace.
std::int64_t ScanRangeFor(const std::uint8_t *data, std::int64_t first, std::int64_t last,
                          std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4)
{
    return ScanRange(data, first, last, b1, b2, b3, b4);
}

} // namespace kolvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#if HWY_ARCH_X86 && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define KOLVANE_CHECKS_X86 1
#endif

#include <atomic>

namespace kolvane {
namespace {

using ScanFunction = std::int64_t (*)(const std::uint8_t *, std::int64_t, std::int64_t,
                                      std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t);

struct InstructionSet
{
    std::string_view name;
    ScanFunction scan;
    bool (*runsHere)();
};

#if KOLVANE_CHECKS_X86
// What the processor reports, and whether the system saves the vector registers a set uses:
// each set needs every feature its code was compiled with.
struct X86Features
{
    bool sse4 = false; // SSSE3, SSE4.1, SSE4.2, CLMUL and AES, with SSE2 and SSE3
    bool avx2 = false; // SSE4's, AVX, AVX2, BMI, BMI2, FMA, F16C and LZCNT, with YMM state saved
};

X86Features ReadX86Features()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    X86Features features;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return features;
    const auto has = [](unsigned reg, int bit) {
        return ((reg >> bit) & 1u) != 0;
    };
    features.sse4 = has(d, 26) && has(c, 0) && has(c, 9) && has(c, 19) && has(c, 20) && has(c, 1)
                    && has(c, 25);
    const bool avx = has(c, 28) && has(c, 12) && has(c, 29);
    unsigned xcr0 = 0;
    if (has(c, 27)) { // the system enables XGETBV
        unsigned high = 0;
        __asm__("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
    }
    const bool ymmSaved = (xcr0 & 6u) == 6u;
    unsigned b7 = 0;
    if (__get_cpuid_count(7, 0, &a, &b7, &c, &d) == 0)
        b7 = 0;
    unsigned c81 = 0;
    if (__get_cpuid(0x80000001u, &a, &b, &c81, &d) == 0)
        c81 = 0;
    features.avx2
        = features.sse4 && avx && ymmSaved && has(b7, 5) && has(b7, 3) && has(b7, 8) && has(c81, 5);
    return features;
}

const X86Features &TheX86Features()
{
    static const X86Features features = ReadX86Features();
    return features;
}
#endif

constexpr std::string_view BaselineName()
{
    switch (HWY_STATIC_TARGET) {
    case HWY_AVX2:
        return "AVX2";
    case HWY_SSE4:
        return "SSE4";
    case HWY_NEON:
        return "NEON";
    case HWY_EMU128:
    case HWY_SCALAR:
        return "portable";
    default:
        return "baseline";
    }
}

// Best first; the baseline, which every processor the build runs on has, last.
constexpr InstructionSet INSTRUCTION_SETS[] = {
#if KOLVANE_CHECKS_X86 && (HWY_TARGETS & HWY_AVX2) && HWY_STATIC_TARGET != HWY_AVX2
    {"AVX2", &N_AVX2::ScanRangeFor,
     [] {
         return TheX86Features().avx2;
     }},
#endif
#if KOLVANE_CHECKS_X86 && (HWY_TARGETS & HWY_SSE4) && HWY_STATIC_TARGET != HWY_SSE4
    {"SSE4", &N_SSE4::ScanRangeFor,
     [] {
         return TheX86Features().sse4;
     }},
#endif
    {BaselineName(), &HWY_STATIC_DISPATCH(ScanRangeFor),
     [] {
         return true;
     }},
};

const InstructionSet &Best()
{
    for (const InstructionSet &set : INSTRUCTION_SETS) {
        if (set.runsHere())
            return set;
    }
    return std::end(INSTRUCTION_SETS)[-1];
}

std::atomic<const InstructionSet *> chosen{nullptr};

ScanFunction ChosenScan()
{
    const InstructionSet *set = chosen.load(std::memory_order_acquire);
    if (set == nullptr) {
        set = &Best();
        chosen.store(set, std::memory_order_release);
    }
    return set->scan;
}

} // namespace

std::vector<std::string_view> ScanInstructionSets()
{
    std::vector<std::string_view> names;
    for (const InstructionSet &set : INSTRUCTION_SETS) {
        if (set.runsHere())
            names.push_back(set.name);
    }
    return names;
}

bool UseScanInstructionSet(std::string_view name)
{
    if (name.empty()) {
        chosen.store(&Best(), std::memory_order_release);
        return true;
    }
    for (const InstructionSet &set : INSTRUCTION_SETS) {
        if (set.name == name && set.runsHere()) {
            chosen.store(&set, std::memory_order_release);
            return true;
        }
    }
    return false;
}

std::optional<std::int32_t> ScanPattern(std::span<const std::uint8_t> image, std::int32_t start,
                                        const Pattern &pattern)
{
    const auto size = static_cast<std::int64_t>(image.size());
    if (start < 0 || size < 4 || start > size - 4)
        return std::nullopt;
    const std::int64_t found = ChosenScan()(image.data(), start, size - 4, pattern[0], pattern[1],
                                            pattern[2], pattern[3]);
    if (found < 0)
        return std::nullopt;
    return static_cast<std::int32_t>(found);
}

} // namespace kolvane
#endif
