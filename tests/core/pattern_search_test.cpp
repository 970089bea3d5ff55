/*
 * Checks ScanPattern, a search for a four-byte pattern in a byte image, against a table of fixed
 * cases, two plainly written searches and images that end one byte short of a match. ForEachTarget
 * repeats a test body under each instruction set that ScanInstructionSets lists, switching with
 * UseScanInstructionSet. That choice is state outside ScanPattern's arguments, so it has to be
 * given back before other tests run. The randomised tests use fixed seeds, so a failing round can
 * be repeated.
 */
#include "pattern_search.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <functional>
#include <random>

#include <iostream>
#include <span>
#include <vector>

namespace kolvane {
namespace {

// Each pattern must fit: offset + 4 may not exceed size, as the copy is unchecked. The 0xEE
// background occurs in none of the patterns planted through this helper, so a match can only come
// from a planted copy.
std::vector<std::uint8_t> ImageWith(std::size_t size,
                                    std::initializer_list<std::pair<std::size_t, Pattern>> at)
{
    std::vector<std::uint8_t> image(size, 0xEE);
    for (const auto &[offset, pattern] : at)
        std::copy(pattern.begin(), pattern.end(), image.begin() + static_cast<long>(offset));
    return image;
}

constexpr Pattern kPattern{0x01, 0x02, 0x03, 0x04};

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores; an empty `expected` means no match.
struct ScanCase
{
    const char *name;
    std::vector<std::uint8_t> image;
    std::int32_t start;
    Pattern pattern;
    std::optional<std::int32_t> expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in place of a dump of the
// row's bytes.
void PrintTo(const ScanCase &c, std::ostream *os)
{
    *os << c.name;
}

// Only the table below runs through this fixture, as suite "Table/Scan"; the plain TEST(Scan, ...)
// cases form a separate suite named "Scan".
class Scan : public ::testing::TestWithParam<ScanCase>
{};

TEST_P(Scan, FindsTheLowestMatchWhollyInsideTheImage)
{
    const ScanCase &c = GetParam();
    EXPECT_EQ(ScanPattern(c.image, c.start, c.pattern), c.expected);
}

// A match may begin no later than size - 4. With five zero bytes and a zero pattern, starts 0 and
// 1 match where they stand, but start 2 would need bytes 2 to 5 and finds nothing. The start is
// inclusive: 5 finds the copy at 5, while 6 goes on to 300.
INSTANTIATE_TEST_SUITE_P(
    Table, Scan,
    ::testing::Values(
        ScanCase{"atZero", ImageWith(1000, {{0, kPattern}}), 0, kPattern, 0},
        ScanCase{"at159", ImageWith(1000, {{159, kPattern}}), 0, kPattern, 159},
        ScanCase{"at165", ImageWith(1000, {{165, kPattern}}), 0, kPattern, 165},
        ScanCase{"fromFiveFindsFive", ImageWith(1000, {{5, kPattern}, {300, kPattern}}), 5,
                 kPattern, 5},
        ScanCase{"fromSixSkipsToThreeHundred", ImageWith(1000, {{5, kPattern}, {300, kPattern}}), 6,
                 kPattern, 300},
        ScanCase{"overlapFirst", std::vector<std::uint8_t>(5, 0), 0, Pattern{}, 0},
        ScanCase{"overlapSecond", std::vector<std::uint8_t>(5, 0), 1, Pattern{}, 1},
        ScanCase{"overlapNone", std::vector<std::uint8_t>(5, 0), 2, Pattern{}, std::nullopt},
        ScanCase{"partialAtEnd", {0xEE, 0x01, 0x02, 0x03}, 0, Pattern{1, 2, 3, 0}, std::nullopt},
        ScanCase{"exactlyAtEnd", {0xEE, 0x01, 0x02, 0x03, 0x04}, 0, kPattern, 1},
        ScanCase{"noBytes", {}, 0, Pattern{}, std::nullopt},
        ScanCase{"threeBytes", {0, 0, 0}, 0, Pattern{}, std::nullopt},
        ScanCase{"startNMinus4", std::vector<std::uint8_t>(10, 0), 6, Pattern{}, 6},
        ScanCase{"startNMinus3", std::vector<std::uint8_t>(10, 0), 7, Pattern{}, std::nullopt},
        ScanCase{"startFarBeyond", std::vector<std::uint8_t>(10, 0), 1'000'000, Pattern{},
                 std::nullopt},
        ScanCase{"firstByteAbove3F", ImageWith(400, {{200, Pattern{0x80, 0xFF, 0x00, 0x3F}}}), 0,
                 Pattern{0x80, 0xFF, 0x00, 0x3F}, 200},
        ScanCase{"firstByteOnlyIsNoMatch", ImageWith(50, {{10, Pattern{1, 2, 3, 9}}}), 0, kPattern,
                 std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

std::optional<std::int32_t> PlainScan(std::span<const std::uint8_t> image, std::int32_t start,
                                      const Pattern &pattern)
{
    // The position is 64-bit so that p + 4 cannot overflow for a start near the 32-bit limit. An
    // image under four bytes, or a start beyond size - 4, never enters the loop.
    for (std::int64_t p = start; p + 4 <= static_cast<std::int64_t>(image.size()); ++p) {
        if (std::equal(pattern.begin(), pattern.end(), image.begin() + p))
            return static_cast<std::int32_t>(p);
    }
    return std::nullopt;
}

// Runs `body` once with each instruction set the scan is built for and this processor has, the
// portable one among them, and then gives the choice back to the processor.
void ForEachTarget(const std::function<void(const std::string &)> &body)
{
    for (const std::string_view name : ScanInstructionSets()) {
        ASSERT_TRUE(UseScanInstructionSet(name)) << name;
        body(std::string(name));
    }
    // Without this, later tests would stay on the last set of the list.
    UseScanInstructionSet({});
}

TEST(Scan, EveryInstructionSetIsBuiltAndThePortableOneIsLast)
{
    const std::vector<std::string_view> names = ScanInstructionSets();
    ASSERT_FALSE(names.empty());
    for (const auto &name : names)
        std::cout << "scan built for " << name << "\n";
#if HWY_ARCH_X86
    EXPECT_EQ(names.back(), "portable");
#endif
    EXPECT_FALSE(UseScanInstructionSet("no such set"));
    EXPECT_TRUE(UseScanInstructionSet({}));
}

#if HWY_ARCH_X86
// The scan reads the processor's features itself; Highway's own reading of them must agree on
// each set the scan is built for, or a set would run where its instructions do not.
TEST(Scan, ChoosesTheInstructionSetsHighwayFindsOnThisProcessor)
{
    // A bit mask of targets. The vectors are compared in order, so a processor with SSE4 but no
    // AVX2 must give exactly SSE4, then portable.
    const std::int64_t supported = hwy::SupportedTargets();
    std::vector<std::string_view> expected;
    if (supported & HWY_AVX2)
        expected.push_back("AVX2");
    if (supported & HWY_SSE4)
        expected.push_back("SSE4");
    expected.push_back("portable");
    EXPECT_EQ(ScanInstructionSets(), expected);
}
#endif

// Against the plain loop, with every instruction set: random, all-equal and padded images, and
// matches planted at every alignment, at the start and as the last four bytes.
TEST(Scan, EveryInstructionSetAgreesWithThePlainLoop)
{
    ForEachTarget([](const std::string &target) {
        // Seeded inside the body, so each instruction set meets the same images and patterns.
        std::mt19937 random(20261222);
        for (int round = 0; round < 400; ++round) {
            // Rounds 0 to 299 use their own number as the size, which covers every short length
            // including those under four bytes.
            const std::size_t size = round < 300 ? static_cast<std::size_t>(round) : 5000;
            std::vector<std::uint8_t> image(size);
            const int kind = round % 4;
            for (auto &b : image) {
                switch (kind) {
                case 0:
                    b = static_cast<std::uint8_t>(random());
                    break; // noise
                case 1:
                    b = 0x00;
                    break; // all equal
                case 2:
                    b = static_cast<std::uint8_t>(random() % 3);
                    break; // 00 01 02
                default:
                    b = random() % 2 ? 0xFF : 0x00;
                    break; // padding
                }
            }
            // Outside the noise rounds the pattern holds only 0x00 and 0xFF, so zero and padded
            // images give many partial and overlapping matches.
            Pattern pattern{};
            for (auto &b : pattern)
                b = kind == 0 ? static_cast<std::uint8_t>(random())
                              : static_cast<std::uint8_t>(random() % 3 == 0 ? 0xFF : 0x00);
            // The size check also keeps size - 3 above zero, since all three array entries are
            // evaluated whichever is picked. Round 12 gives 12 % 9 / 3 = 1, so the pattern lands
            // at 8, the last four bytes of 12.
            if (size >= 4 && round % 3 == 0) {
                const std::size_t at = std::array<std::size_t, 3>{
                    0, size - 4, random() % (size - 3)}[static_cast<std::size_t>(round % 9 / 3)];
                std::copy(pattern.begin(), pattern.end(), image.begin() + static_cast<long>(at));
            }
            for (const std::int32_t start :
                 {0, 1, static_cast<std::int32_t>(size / 2), static_cast<std::int32_t>(size) - 4}) {
                // Sizes under four make size - 4 negative, which is not a start to test.
                if (start < 0)
                    continue;
                ASSERT_EQ(ScanPattern(image, start, pattern), PlainScan(image, start, pattern))
                    << target << ", round " << round << ", start " << start;
            }
        }
        // One match, planted at each alignment in a run of near misses.
        for (std::size_t at = 0; at + 4 <= 600; ++at) {
            std::vector<std::uint8_t> image(600, 0x0F);
            const Pattern pattern{0x0F, 0x0F, 0x0F, 0x30};
            // The only 0x30 in the image, so the match at `at` is the only one, though every
            // earlier position agrees in its first three bytes.
            image[at + 3] = 0x30;
            ASSERT_EQ(ScanPattern(image, 0, pattern), static_cast<std::int32_t>(at)) << target;
        }
    });
}

TEST(Scan, AgreesWithAPlainSearchOnNoisyImages)
{
    std::uint32_t seed = 12345;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> image(static_cast<std::size_t>(round * 7 % 300));
        for (auto &b : image) {
            seed = seed * 1664525u + 1013904223u;
            // Bits 24 and 25 are taken because the low bits of such a recurrence repeat quickly.
            // Only values 0 to 3 result, which makes partial matches common.
            b = static_cast<std::uint8_t>((seed >> 24) & 3);
        }
        const Pattern pattern{1, 2, 1, static_cast<std::uint8_t>(round & 3)};
        // The start can lie past the end: round 43 has a one-byte image and start 10, and both
        // searches must find nothing.
        const auto start = static_cast<std::int32_t>(round % 11);
        std::optional<std::int32_t> plain;
        for (std::int64_t p = start; p + 4 <= static_cast<std::int64_t>(image.size()); ++p) {
            const auto i = static_cast<std::size_t>(p);
            if (image[i] == pattern[0] && image[i + 1] == pattern[1] && image[i + 2] == pattern[2]
                && image[i + 3] == pattern[3]) {
                plain = static_cast<std::int32_t>(p);
                break;
            }
        }
        EXPECT_EQ(ScanPattern(image, start, pattern), plain) << "round " << round;
    }
}

// The image is a view into a larger buffer whose next byte would complete the pattern: a scan
// that reads even one byte past the image's end finds a match here, in any build.
TEST(Scan, NeverReadsPastTheImagesLastByte)
{
    ForEachTarget([](const std::string &target) {
        for (std::size_t size = 3; size < 300; ++size) {
            std::vector<std::uint8_t> buffer(size + 1, 0xEE);
            // At size 3 the buffer is exactly the pattern and the image its first three bytes.
            std::copy(kPattern.begin(), kPattern.end(), buffer.end() - 4);
            const std::span<const std::uint8_t> image(buffer.data(), size);
            EXPECT_EQ(ScanPattern(image, 0, kPattern), std::nullopt) << target << ", size " << size;
            // Shows that the pattern is whole in the buffer, so the miss above comes from the
            // view's length alone.
            EXPECT_EQ(ScanPattern(buffer, 0, kPattern), static_cast<std::int32_t>(size - 3));
        }
    });
}

} // namespace
} // namespace kolvane
