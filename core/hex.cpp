/*
 * Turns numbers into upper-case hexadecimal text and reads typed hexadecimal back under a caller's
 * limit. ParseTypedOffset and ParseSearchByte clean the text first, then leave digits and range to
 * ParseHexBelow, whose limit makes their narrowing casts lossless. Refused input comes back as an
 * empty optional, never as a number.
 */
#include "hex.h"

namespace kolvane {

namespace {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::string Hex(std::uint64_t v)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    char buffer[16];
    int length = 0;
    // Digits come out lowest first, so they fill the buffer from its end: 0x1A3 puts 3, A and 1 at
    // indexes 15, 14 and 13. Testing after the body lets zero still produce one digit.
    do {
        buffer[15 - length++] = digits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    return std::string(buffer + 16 - length, buffer + 16);
}

std::string PadHex(std::string_view text, int width)
{
    std::string result;
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        result.assign(static_cast<std::size_t>(width) - text.size(), '0');
    result.append(text);
    return result;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint64_t> ParseHexBelow(std::string_view text, std::uint64_t limit)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        // With limit 0x100, "0FF" runs 0, 15, 255 and passes, while "1FF" runs 1, 31, 511 and is
        // refused at the last digit.
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // value < limit held before this digit, and limit fits 60 bits, so no step can overflow;
        // once the limit is reached more digits only make the value larger.
        if (value >= limit)
            return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> ParseTypedOffset(std::string_view text, std::int32_t imageLength)
{
    text = TrimBlanks(text);
    if (text.starts_with("0x") || text.starts_with("&H"))
        text.remove_prefix(2);
    // A negative length cast to unsigned would become a huge limit, so it must be refused before
    // the cast.
    if (imageLength <= 0)
        return std::nullopt;
    const auto value = ParseHexBelow(text, static_cast<std::uint64_t>(imageLength));
    if (!value)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::uint8_t> ParseSearchByte(std::string_view text)
{
    const auto value = ParseHexBelow(TrimBlanks(text), 0x100);
    if (!value)
        return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

} // namespace kolvane
