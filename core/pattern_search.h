#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kolvane {

using Pattern = std::array<std::uint8_t, 4>;

// The lowest offset p >= start at which the four bytes of `pattern` lie wholly inside `image`.
// Matches may overlap; a start past the last place four bytes fit finds nothing.
[[nodiscard]] std::optional<std::int32_t> ScanPattern(std::span<const std::uint8_t> image,
                                                      std::int32_t start, const Pattern &pattern);

} // namespace kolvane
