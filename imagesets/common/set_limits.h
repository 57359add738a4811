#pragma once

#include <cstdint>

namespace hx::imagesets {

/// The most planes that the host holds in one set; a file that claims more is refused before
/// anything is made for it.
inline constexpr std::int64_t kSetPlaneLimit = std::int64_t{1} << 24;

} // namespace hx::imagesets
