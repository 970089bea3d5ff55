// The four-byte scan against a plain search of every candidate.
#include "fuzz_input.h"
#include "pattern_search.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kolvane::fuzzing::Input input(data, size);
    const kolvane::Pattern pattern = input.Take<kolvane::Pattern>();
    const auto start = static_cast<std::int32_t>(input.Take<std::uint16_t>()) - 8;
    // An image of exactly the remaining bytes, copied so that reading past it is caught.
    const auto rest = input.Rest();
    const std::vector<std::uint8_t> image(rest.begin(), rest.end());

    std::optional<std::int32_t> expected;
    for (std::int64_t p = start < 0 ? 0 : start; p + 4 <= static_cast<std::int64_t>(image.size());
         ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (image[i] == pattern[0] && image[i + 1] == pattern[1] && image[i + 2] == pattern[2]
            && image[i + 3] == pattern[3]) {
            expected = static_cast<std::int32_t>(p);
            break;
        }
    }
    if (start < 0)
        expected = std::nullopt; // callers never pass a negative start; it finds nothing
    if (kolvane::ScanPattern(image, start, pattern) != expected)
        std::abort();
    return 0;
}
