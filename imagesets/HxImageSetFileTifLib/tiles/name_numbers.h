#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace hx::tifset {

/// The runs of decimal digits in a file name, left to right, at most four; -1 where there are
/// fewer. A run beyond 2^31 - 1 stands for that largest value.
struct NameNumbers {
    std::array<std::int32_t, 4> values{-1, -1, -1, -1};
    /// How many runs were found: the name's class, 0 to 4.
    int count = 0;
};

NameNumbers ParseNameNumbers(std::u16string_view name);

} // namespace hx::tifset
