#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kolvane {

// Upper-case hexadecimal digits of v, no prefix, no leading zeros; zero gives "0".
[[nodiscard]] std::string Hex(std::uint64_t v);

// Left-pads text with '0' up to width characters; never shortens, never looks at the characters.
[[nodiscard]] std::string PadHex(std::string_view text, int width);

// Drops blanks (spaces and tabs) at both ends. Typed offsets and search bytes are trimmed by this
// one rule; blanks inside the text are kept and make it invalid.
[[nodiscard]] std::string_view TrimBlanks(std::string_view text);

// Reads text as an unsigned hexadecimal number: one or more ASCII hex digits in either case and
// nothing else, any number of leading zeros. Yields the value only when it is below limit; the
// reading stops as soon as the value reaches the limit, so no length of input can overflow it.
[[nodiscard]] std::optional<std::uint64_t> ParseHexBelow(std::string_view text,
                                                         std::uint64_t limit);

// A typed offset: blanks trimmed, then one prefix "0x" or "&H" (in exactly that case) dropped,
// then hex digits. Yields the offset only when it is below imageLength.
[[nodiscard]] std::optional<std::int32_t> ParseTypedOffset(std::string_view text,
                                                           std::int32_t imageLength);

// A search byte: blanks trimmed, then hex digits of value at most FF.
[[nodiscard]] std::optional<std::uint8_t> ParseSearchByte(std::string_view text);

} // namespace kolvane
