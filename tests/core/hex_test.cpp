/*
 * Pins down the conversion between numbers and hexadecimal text in both directions. PadHex and Hex
 * are checked for exact output, while ParseTypedOffset and ParseSearchByte run over tables in
 * which an empty optional means the text is refused. The two tables differ on purpose: an offset
 * may carry one prefix and is bounded by the image length, whereas a search byte takes no prefix
 * and ends at FF.
 */
#include "hex.h"

#include <gtest/gtest.h>

#include <string>

namespace kolvane {
namespace {

TEST(PadHex, PadsOnTheLeftAndNeverShortens)
{
    EXPECT_EQ(PadHex("1A0", 8), "000001A0");
    EXPECT_EQ(PadHex("ABC", 2), "ABC");
    EXPECT_EQ(PadHex("", 8), "00000000");
    // A width of zero or below means no padding. A negative width converted to an unsigned count
    // would ask for an enormous string instead.
    EXPECT_EQ(PadHex("5", 0), "5");
    EXPECT_EQ(PadHex("5", -3), "5");
    EXPECT_EQ(PadHex("F", 2), "0F");
}

TEST(Hex, UpperCaseWithoutLeadingZeros)
{
    EXPECT_EQ(Hex(0), "0");
    EXPECT_EQ(Hex(416), "1A0");
    EXPECT_EQ(Hex(15), "F");
    // With all 32 bits set, the value would come out as -1 if it passed through a signed type.
    EXPECT_EQ(Hex(0xFFFFFFFFu), "FFFFFFFF");
}

struct OffsetCase
{
    // Becomes the last part of the generated test name, so it must be unique within its table and
    // hold only letters, digits and underscores.
    const char *name;
    std::string typed;
    // Exclusive upper bound: with 1000, the offsets 0 to 999 are accepted.
    std::int32_t imageLength;
    std::optional<std::int32_t> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of a raw
// dump of the struct.
void PrintTo(const OffsetCase &c, std::ostream *os)
{
    *os << c.name;
}

class TypedOffset : public ::testing::TestWithParam<OffsetCase>
{};

TEST_P(TypedOffset, ReadsOnlyHexBelowTheImageLength)
{
    const OffsetCase &c = GetParam();
    EXPECT_EQ(ParseTypedOffset(c.typed, c.imageLength), c.expected) << c.typed;
}

// 3E7 is 999, the last offset of a 1000-byte image, and 3E8 is 1000, already outside. Length of
// text is no reason to refuse: 200 zeros and a 1 still give 1. A 1 followed by 39 zeros would wrap
// to 0 in a 32-bit accumulator and look valid, so overflow has to be noticed while the digits are
// read.
INSTANTIATE_TEST_SUITE_P(
    Goto, TypedOffset,
    ::testing::Values(
        OffsetCase{"plain", "1A0", 1000, 416}, OffsetCase{"ampersandH", "&H1A0", 1000, 416},
        OffsetCase{"zeroX", "0x1A0", 1000, 416}, OffsetCase{"lowerCase", "1a0", 1000, 416},
        OffsetCase{"zero", "0", 1000, 0}, OffsetCase{"lastByte", "3E7", 1000, 999},
        OffsetCase{"imageLength", "3E8", 1000, std::nullopt},
        OffsetCase{"allOnes", "FFFFFFFF", 1000, std::nullopt},
        OffsetCase{"longZerosThenOne", std::string(200, '0') + "1", 1000, 1},
        OffsetCase{"fortyDigits", std::string(40, 'F'), 1000, std::nullopt},
        OffsetCase{"fortyDigitsJustOne", "1" + std::string(39, '0'), 1000, std::nullopt},
        OffsetCase{"lowerAmpersandH", "&h10", 1000, std::nullopt},
        OffsetCase{"upperZeroX", "0X10", 1000, std::nullopt},
        OffsetCase{"twoPrefixes", "0x0x10", 1000, std::nullopt},
        OffsetCase{"prefixOnly", "0x", 1000, std::nullopt},
        OffsetCase{"notHex", "G1", 1000, std::nullopt},
        OffsetCase{"negative", "-1", 1000, std::nullopt},
        OffsetCase{"fraction", "1.5", 1000, std::nullopt},
        OffsetCase{"blanksAround", "  1A0\t", 1000, 416},
        OffsetCase{"blanksAroundPrefixed", " 0x1A0 ", 1000, 416},
        OffsetCase{"blankInside", "1 A0", 1000, std::nullopt},
        OffsetCase{"blanksOnly", "   ", 1000, std::nullopt},
        OffsetCase{"fullWidthDigit", "\xEF\xBC\x91", 1000, std::nullopt},
        OffsetCase{"arabicIndicDigit", "\xD9\xA1", 1000, std::nullopt},
        OffsetCase{"controlCharacter", "1\x01", 1000, std::nullopt},
        OffsetCase{"emptyImage", "0", 0, std::nullopt},
        OffsetCase{"largestImageLastByte", "4FFF5F", 5'242'720, 5'242'719}),
    [](const auto &info) { return std::string(info.param.name); });

struct ByteCase
{
    const char *name;
    std::string typed;
    std::optional<std::uint8_t> expected;
};

void PrintTo(const ByteCase &c, std::ostream *os)
{
    *os << c.name;
}

class SearchByte : public ::testing::TestWithParam<ByteCase>
{};

TEST_P(SearchByte, ReadsHexUpToFF)
{
    const ByteCase &c = GetParam();
    EXPECT_EQ(ParseSearchByte(c.typed), c.expected) << c.typed;
}

// Blanks around the digits are dropped, but a blank between them or a prefix is refused. The bound
// is on the value and not on the digit count, so 0000FF passes while 100, which is 256, does not.
INSTANTIATE_TEST_SUITE_P(
    FindBoxes, SearchByte,
    ::testing::Values(
        ByteCase{"twoDigits", "0F", 0x0F}, ByteCase{"leadingZero", "00A", 0x0A},
        ByteCase{"oneDigit", "1", 0x01}, ByteCase{"lowerCase", "3f", 0x3F},
        ByteCase{"largest", "FF", 0xFF}, ByteCase{"manyZeros", "0000FF", 0xFF},
        ByteCase{"empty", "", std::nullopt}, ByteCase{"above", "100", std::nullopt},
        ByteCase{"wordSized", "FFFF", std::nullopt}, ByteCase{"notHex", "G1", std::nullopt},
        ByteCase{"negative", "-1", std::nullopt}, ByteCase{"prefixed", "&H1F", std::nullopt},
        ByteCase{"blankInside", "1 F", std::nullopt}, ByteCase{"blanksAround", " 1F ", 0x1F},
        ByteCase{"tenThousandDigits", std::string(10'000, '1'), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kolvane
