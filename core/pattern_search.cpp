#include "pattern_search.h"

#include <cstring>

namespace kolvane {

std::optional<std::int32_t> ScanPattern(std::span<const std::uint8_t> image, std::int32_t start,
                                        const Pattern &pattern)
{
    const auto size = static_cast<std::int64_t>(image.size());
    if (start < 0 || size < 4 || start > size - 4)
        return std::nullopt;

    const std::uint8_t *const data = image.data();
    const std::uint8_t *const last = data + (size - 4); // the last candidate
    const std::uint8_t *p = data + start;
    // memchr finds the candidates for the first byte at memory speed; only those are compared
    // further, and no comparison reaches past the image's last byte.
    while (p <= last) {
        const auto remaining = static_cast<std::size_t>(last - p) + 1;
        const void *hit = std::memchr(p, pattern[0], remaining);
        if (hit == nullptr)
            return std::nullopt;
        p = static_cast<const std::uint8_t *>(hit);
        if (p[1] == pattern[1] && p[2] == pattern[2] && p[3] == pattern[3])
            return static_cast<std::int32_t>(p - data);
        ++p;
    }
    return std::nullopt;
}

} // namespace kolvane
