#pragma once

#include <cstdint>

namespace HXU {

/// The most planes that the host holds in one set.
inline constexpr std::int64_t kSetPlaneLimit = std::int64_t{1} << 24;
/// The most channels that the host holds in one set: the index of every channel is below it.
inline constexpr std::int64_t kSetChannelLimit = std::int64_t{1} << 16;

} // namespace HXU
