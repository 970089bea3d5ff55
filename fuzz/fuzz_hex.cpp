// Typed offsets and search bytes against a reference reading of the same rules.
#include "fuzz_input.h"
#include "hex.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Digits only, leading zeros dropped, compared by length before value: no arithmetic to overflow.
std::optional<unsigned long long> ReferenceBelow(std::string text, unsigned long long limit)
{
    if (text.empty())
        return std::nullopt;
    for (char c : text) {
        if (!IsHexDigit(c))
            return std::nullopt;
    }
    const auto first = text.find_first_not_of('0');
    // The text was all zeros, as "000", and stands for 0. A limit of 0, as an empty image gives,
    // still refuses it.
    if (first == std::string::npos)
        return limit > 0 ? std::optional<unsigned long long>(0) : std::nullopt;
    text = text.substr(first);
    // Fifteen hex digits fill 60 bits, so strtoull cannot overflow. A longer number is far above
    // both limits used below.
    if (text.size() > 15)
        return std::nullopt;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 16);
    return value < limit ? std::optional<unsigned long long>(value) : std::nullopt;
}

std::string Trim(std::string text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // Both ends are kept, hence the + 1: " 1F " has first 1 and last 2, which gives two
    // characters.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kolvane::fuzzing::Input input(data, size);
    // The remainder runs from 0 to 5242720, so an image of length 0, where no offset is valid, is
    // tried too.
    const auto length = static_cast<std::int32_t>(input.Take<std::uint32_t>() % 5'242'721u);
    const auto rest = input.Rest();
    const std::string text(reinterpret_cast<const char *>(rest.data()), rest.size());

    std::string typed = Trim(text);
    // One prefix goes, after the trim and with its case as written. "0x0x1" leaves "0x1", which is
    // refused for its x.
    if (typed.starts_with("0x") || typed.starts_with("&H"))
        typed = typed.substr(2);
    const auto expectedOffset = ReferenceBelow(typed, static_cast<unsigned long long>(length));
    const auto offset = kolvane::ParseTypedOffset(text, length);
    if (offset.has_value() != expectedOffset.has_value())
        std::abort();
    if (offset
        && (static_cast<unsigned long long>(*offset) != *expectedOffset || *offset < 0
            || *offset >= length))
        std::abort();

    // No prefix is dropped for a search byte: "0x1F" is refused here though it can be an offset,
    // while "001F" passes as 0x1F.
    const auto expectedByte = ReferenceBelow(Trim(text), 0x100);
    const auto byte = kolvane::ParseSearchByte(text);
    if (byte.has_value() != expectedByte.has_value() || (byte && *byte != *expectedByte))
        std::abort();
    return 0;
}
