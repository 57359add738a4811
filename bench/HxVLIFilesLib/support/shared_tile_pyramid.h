#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hx::bench {

/// JPEG 2000 tiles come under the two schemes of slide scanners, colour and YCbCr.
enum class TileCodec { None, Lzw, Jpeg, Jpeg2000Rgb, Jpeg2000YCbCr };

struct SharedTilePyramid {
    /// The side of each square level, the full resolution first.
    std::vector<std::uint32_t> sides;
    std::uint32_t tile = 256;
    TileCodec codec = TileCodec::Jpeg;
    bool bigTiff = true;
    std::string software;
    std::string description;
};

/// A pyramid of RGB tiles whose every tile is one stored tile of a textured picture, so that a
/// file of any size takes a few megabytes. The codecs are libtiff's, as a scanner's files have
/// them.
void WriteSharedTilePyramid(const std::filesystem::path& path, const SharedTilePyramid& spec);

} // namespace hx::bench
