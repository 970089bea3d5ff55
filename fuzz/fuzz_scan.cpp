// The four-byte scan against a plain search of every candidate, with each instruction set the
// scan is built for: on the fuzzer's bytes as they come, on images of one byte repeated, and on
// images of two bytes (as padding is), with the pattern planted where the input says.
#include "fuzz_input.h"
#include "pattern_search.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kolvane::fuzzing::Input input(data, size);
    const kolvane::Pattern pattern = input.Take<kolvane::Pattern>();
    const auto start = static_cast<std::int32_t>(input.Take<std::uint16_t>()) - 8;
    const std::uint8_t shape = input.Take<std::uint8_t>();
    const std::uint16_t plantAt = input.Take<std::uint16_t>();
    // An image of exactly the remaining bytes, copied so that reading past it is caught.
    const auto rest = input.Rest();
    std::vector<std::uint8_t> image(rest.begin(), rest.end());
    switch (shape % 4) {
    case 1: // one byte repeated, the pattern's first
        std::fill(image.begin(), image.end(), pattern[0]);
        break;
    case 2: // two bytes, as 00 and FF padding
        for (auto &b : image)
            b = (b & 1) ? pattern[0] : pattern[3];
        break;
    default:
        break;
    }
    if ((shape & 4) && image.size() >= 4) {
        const std::size_t at = plantAt % (image.size() - 3);
        std::copy(pattern.begin(), pattern.end(), image.begin() + static_cast<long>(at));
    }

    std::optional<std::int32_t> expected;
    for (std::int64_t p = start < 0 ? 0 : start; p + 4 <= static_cast<std::int64_t>(image.size());
         ++p) {
        if (std::equal(pattern.begin(), pattern.end(), image.begin() + p)) {
            expected = static_cast<std::int32_t>(p);
            break;
        }
    }
    if (start < 0)
        expected = std::nullopt; // callers never pass a negative start; it finds nothing
    for (const std::string_view set : kolvane::ScanInstructionSets()) {
        kolvane::UseScanInstructionSet(set);
        if (kolvane::ScanPattern(image, start, pattern) != expected)
            std::abort();
    }
    kolvane::UseScanInstructionSet({});
    return 0;
}
