#pragma once

// The boundary to the module that decodes tiles and frame files in PNG. It is a module of its own
// because only those need libpng, which the plug-in would otherwise load for every file that the
// host's driver asks it about.

#include "HxStreamLib/formats/png/png_codec.h"

#include <memory>

namespace hx::tifset {

/// A PNG file whose chunks before the pixels are read, as stream::PngDecoder gives it.
class PngTile {
public:
    virtual ~PngTile() = default;

    virtual const stream::PngHeader& Header() const = 0;
    virtual bool IsInterlaced() const = 0;
    virtual void ReadRow(std::int32_t row, MutableByteSpan line) = 0;
    virtual void ReadImage(MutableByteSpan pixels) = 0;
};

} // namespace hx::tifset

/// Throws as stream::PngDecoder does.
extern "C" std::unique_ptr<hx::tifset::PngTile> HxOpenPngTile(const std::filesystem::path& path);
