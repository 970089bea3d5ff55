#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace kolvane::fuzzing {

// Takes fixed-size values off the front of a fuzzer's input, zero when it runs out.
class Input
{
public:
    Input(const std::uint8_t *data, std::size_t size)
        : rest_(data, size)
    {}

    template<typename T>
    T Take()
    {
        T value{};
        const std::size_t n = rest_.size() < sizeof(T) ? rest_.size() : sizeof(T);
        if (n > 0)
            std::memcpy(&value, rest_.data(), n);
        rest_ = rest_.subspan(n);
        return value;
    }
    [[nodiscard]] std::span<const std::uint8_t> Rest() const { return rest_; }

private:
    std::span<const std::uint8_t> rest_;
};

} // namespace kolvane::fuzzing
