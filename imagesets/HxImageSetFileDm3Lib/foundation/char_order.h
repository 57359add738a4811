#pragma once

// The collation of tag labels: each capital letter directly before its small form, both followed
// by their accented forms in the Mac Roman character set.

#include <cstdint>
#include <string_view>

namespace hx::dm {

/// The rank of a byte in the collation.
std::int32_t CharOrder(std::uint8_t byte);

/// The rank difference at the first byte where the two differ; -1 or 1 when one is a prefix of
/// the other, the shorter first; 0 when they are equal.
std::int32_t CompareCharOrder(std::string_view a, std::string_view b);

} // namespace hx::dm
