#pragma once

#include <cstdint>
#include <vector>

namespace hx::tiff {

class ClientFile;

/// What a directory says about its pixels. The defaults are those of a missing tag.
struct DirectoryInfo {
    std::uint64_t offset = 0;
    std::uint32_t subfileType = 0;
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    std::uint32_t depth = 1;
    std::uint16_t bitsPerSample = 1;
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t photometric = 0;
    std::uint16_t sampleFormat = 1;
    std::uint16_t planarConfiguration = 1;
    std::uint16_t compression = 1;
    /// Both 0 in a file of strips.
    std::uint32_t tileWidth = 0;
    std::uint32_t tileLength = 0;

    bool IsTiled() const { return tileWidth != 0 && tileLength != 0; }
    /// Whether both could be frames of one image, however they are stored.
    bool HasPixelsLike(const DirectoryInfo& other) const;
    bool HasSeparatePlanes() const;
};

/// The directories of a file, told apart into frames and thumbnails.
struct DirectoryIndex {
    /// Both in file order.
    std::vector<DirectoryInfo> frames;
    std::vector<DirectoryInfo> thumbnails;
    /// Every directory of the chain, in file order, frames and thumbnails alike.
    std::vector<DirectoryInfo> directories;

    /// Whether every directory is a frame like the first.
    bool IsSequence() const;
};

/// Walks the chain of a file whose header libtiff has accepted. The chain ends at a link that
/// leads outside the file or back into the chain, and before a directory that describes no image,
/// so that the pages before a broken link are kept, whatever the link holds.
DirectoryIndex IndexDirectories(ClientFile& file);

} // namespace hx::tiff
