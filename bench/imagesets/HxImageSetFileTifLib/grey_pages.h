#pragma once

// Multi-page files of 16-bit grey, and libtiff reading their pages as fast as it can, for the
// benchmarks of the TIFF image-set plug-in.

#include "bench/support/fresh_memory.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace hx::bench {

using TiffHandle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

/// Square pages of 16-bit grey. Sample i of strip s of page p is 7 i + 13 s + p, so that no two
/// pages are alike.
struct GreyPages {
    int pages = 1;
    std::uint32_t side = 0;
    std::uint32_t rowsPerStrip = 0;
    int compression = COMPRESSION_NONE;
    /// The description of the first page.
    std::string description;
    /// Sets further tags of each page.
    std::function<void(TIFF*)> tags;
};

inline void WriteGreyPages(const std::filesystem::path& path, const GreyPages& file)
{
    const TiffHandle out(TIFFOpen(path.c_str(), file.pages > 1 ? "w8" : "w"), TIFFClose);
    std::vector<std::uint16_t> rows(std::size_t{file.side} * file.rowsPerStrip);
    for (int page = 0; page < file.pages; ++page) {
        TIFFSetField(out.get(), TIFFTAG_IMAGEWIDTH, file.side);
        TIFFSetField(out.get(), TIFFTAG_IMAGELENGTH, file.side);
        TIFFSetField(out.get(), TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(out.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(out.get(), TIFFTAG_ROWSPERSTRIP, file.rowsPerStrip);
        TIFFSetField(out.get(), TIFFTAG_COMPRESSION, file.compression);
        if (page == 0)
            TIFFSetField(out.get(), TIFFTAG_IMAGEDESCRIPTION, file.description.c_str());
        if (file.tags)
            file.tags(out.get());
        for (std::uint32_t strip = 0; strip * file.rowsPerStrip < file.side; ++strip) {
            for (std::size_t i = 0; i < rows.size(); ++i)
                rows[i] = std::uint16_t(i * 7 + strip * 13 + page);
            TIFFWriteEncodedStrip(out.get(), strip, rows.data(), tmsize_t(rows.size() * 2));
        }
        TIFFWriteDirectory(out.get());
    }
}

/// The numbers below `count` in an order that the seed fixes.
inline std::vector<int> ShuffledFrames(int count, unsigned seed)
{
    std::vector<int> frames(count);
    std::iota(frames.begin(), frames.end(), 0);
    std::shuffle(frames.begin(), frames.end(), std::mt19937(seed));
    return frames;
}

/// What libtiff itself does best: it walks the chain once, then seeks each page by offset and
/// decodes its first strip of `stripBytes`.
inline void ReadPagesWithLibtiff(const std::filesystem::path& path, const std::vector<int>& order,
                                 std::size_t stripBytes)
{
    const TiffHandle in(TIFFOpen(path.c_str(), "r"), TIFFClose);
    std::vector<std::uint64_t> offsets;
    do
        offsets.push_back(TIFFCurrentDirOffset(in.get()));
    while (TIFFReadDirectory(in.get()));
    const Memory frame = FreshMemory(stripBytes);
    for (const int each : order) {
        TIFFSetSubDirectory(in.get(), offsets[each]);
        TIFFReadEncodedStrip(in.get(), 0, frame.get(), tmsize_t(stripBytes));
    }
}

} // namespace hx::bench
