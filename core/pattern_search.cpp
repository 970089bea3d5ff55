// The four-byte scan, compared a whole vector of candidates at a time: four loads shifted by one
// byte each, compared with the four pattern bytes, the four masks ANDed into one. Its cost does
// not depend on how often the pattern's bytes occur. Highway builds it for each instruction set
// and picks the best one the processor has when it first runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pattern_search.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>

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
// this plain loop, which the compiler vectorises for whatever the baseline instruction set is.
// A candidate matches where all four XORs are zero, so a block holds a match exactly when the
// least of their ORs is zero; only that block is then walked byte by byte.
std::int64_t ScanRange(const std::uint8_t *data, std::int64_t first, std::int64_t last,
                       std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4)
{
    constexpr std::int64_t block = 256;
    std::int64_t p = first;
    // The block's candidates p .. p + block - 1 are all at or before the last.
    for (; p + block - 1 <= last; p += block) {
        const std::uint8_t *at = data + p;
        std::uint8_t least = 0xFF;
        for (std::int64_t i = 0; i < block; ++i) {
            const auto differs = static_cast<std::uint8_t>((at[i] ^ b1) | (at[i + 1] ^ b2)
                                                           | (at[i + 2] ^ b3) | (at[i + 3] ^ b4));
            least = std::min(least, differs);
        }
        if (least == 0)
            break;
    }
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

// Highway's dispatch table needs the name outside the unnamed namespace.
std::int64_t ScanRangeFor(const std::uint8_t *data, std::int64_t first, std::int64_t last,
                          std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4)
{
    return ScanRange(data, first, last, b1, b2, b3, b4);
}

} // namespace kolvane::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kolvane {

HWY_EXPORT(ScanRangeFor);

std::optional<std::int32_t> ScanPattern(std::span<const std::uint8_t> image, std::int32_t start,
                                        const Pattern &pattern)
{
    const auto size = static_cast<std::int64_t>(image.size());
    if (start < 0 || size < 4 || start > size - 4)
        return std::nullopt;
    const std::int64_t found = HWY_DYNAMIC_DISPATCH(ScanRangeFor)(
        image.data(), start, size - 4, pattern[0], pattern[1], pattern[2], pattern[3]);
    if (found < 0)
        return std::nullopt;
    return static_cast<std::int32_t>(found);
}

} // namespace kolvane
#endif
