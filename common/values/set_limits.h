#pragma once

#include <cstdint>

namespace HXU {

/// The most planes that the host holds in one set.
inline constexpr std::int64_t kSetPlaneLimit = std::int64_t{1} << 24;
/// The most channels that the host holds in one set: the index of every channel is below it.
inline constexpr std::int64_t kSetChannelLimit = std::int64_t{1} << 16;
/// The most channels that the sets of one file hold together. Each is an image of the host's, which
/// costs some thousand times what a plane does, so that a small file of many sets of many channels
/// could otherwise claim gigabytes.
inline constexpr std::int64_t kFileChannelLimit = std::int64_t{1} << 17;

} // namespace HXU
