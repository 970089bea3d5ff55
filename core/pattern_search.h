#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kolvane {

using Pattern = std::array<std::uint8_t, 4>;

// The lowest offset p >= start at which the four bytes of `pattern` lie wholly inside `image`.
// Matches may overlap; a start past the last place four bytes fit finds nothing.
[[nodiscard]] std::optional<std::int32_t> ScanPattern(std::span<const std::uint8_t> image,
                                                      std::int32_t start, const Pattern &pattern);

// The instruction sets the scan is built for that this processor runs, the best first and the
// portable one last. The scan uses the first unless told otherwise.
[[nodiscard]] std::vector<std::string_view> ScanInstructionSets();

// Makes the scan use the named one of those sets, or, given an empty name, the best again; an
// unknown name changes nothing and is false. For tests and benchmarks.
bool UseScanInstructionSet(std::string_view name);

} // namespace kolvane
