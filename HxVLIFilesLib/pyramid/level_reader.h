#pragma once

#include "HxVLIFilesLib/pyramid/pyramid_file.h"
#include "HxVLIFilesLib/pyramid/sample_layout.h"
#include "common/tiff/decode_buffer.h"
#include "common/values/point_rect.h"
#include "platform/jpeg2000/decoder.h"

#include <functional>
#include <optional>

#include <memory>

namespace hx::vli {

/// Reads areas of the level that the file has selected, as packed rows of whole samples in the
/// machine's byte order: three samples of a pixel side by side, and packed fields widened to
/// 16-bit words. It holds one tile or one row, and only decodes what an area touches.
///
/// Failures throw the "reading failed" code.
class LevelReader {
public:
    LevelReader(PyramidFile& file, const SampleLayout& layout);
    ~LevelReader();

    /// Takes the selected directory. JPEG data is then delivered as RGB.
    void Prepare();

    /// `area` holds inclusive corners in pixels of the level; rows follow each other directly.
    void ReadArea(const HXU::tCHxRect<LONG>& area, std::uint8_t* target);

private:
    /// Throws for a tile or a row that the file cannot fill.
    void RequirePlausibleBlock() const;
    void ReadTiles(const HXU::tCHxRect<LONG>& area, std::uint8_t* target);
    void ReadStrips(const HXU::tCHxRect<LONG>& area, std::uint8_t* target);
    void ReadPlanesOfStrips(const HXU::tCHxRect<LONG>& area, std::uint8_t* target);

    /// Into `block_`, `tileWidth_` pixels to a row.
    void DecodeTile(std::uint32_t x, std::uint32_t y);
    /// Into `block_`, one row of the level.
    void DecodeRow(std::uint32_t y);
    /// Reads each plane of a tile or a row with `read`, and lays its samples out in `block_`.
    void DecodeBlock(std::size_t storedBytes, std::uint32_t width, std::uint32_t rows,
                     const std::function<void(std::uint16_t sample, std::uint8_t* into)>& read);

    void ReadScanline(std::uint32_t y, std::uint16_t sample, std::uint8_t* into);
    /// A code stream's decoder, and the file that a whole JP2 file is read from.
    struct CodeStream {
        std::optional<File> file;
        std::optional<jpeg2000::Decoder> decoder;
        /// A palette gives colours; a directory of one sample takes their grey.
        bool greyOfPalette = false;
        Bytes colours;

        /// One decoded row, in the samples of the directory.
        void ReadRow(std::int32_t row, MutableByteSpan line);
    };

    /// Into `block_`, as DecodeTile.
    void DecodeJpeg2000Tile(std::uint32_t x, std::uint32_t y);
    void ReadJpeg2000Strips(const HXU::tCHxRect<LONG>& area, std::uint8_t* target);
    /// Throws unless the code stream has the size of its directory and `samples` of its samples.
    void OpenCodeStream(ByteSpan stored, std::uint32_t width, std::uint32_t rows,
                        std::uint16_t samples, CodeStream& stream) const;
    static void ReadCodeStreamRows(CodeStream& stream,
                                   const std::function<MutableByteSpan(std::int32_t)>& rowAt);
    /// Spreads the decoded `stored_` of one sample, or of all, into the rows of `block_`.
    void Distribute(std::uint16_t sample, std::uint32_t width, std::uint32_t rows);
    /// Packed fields of the file into 16-bit words.
    void Unpack(MutableByteSpan words, ByteSpan fields, std::size_t count) const;

    PyramidFile& file_;
    const SampleLayout layout_;
    const std::size_t pixelBytes_;
    bool tiled_ = false;
    bool separatePlanes_ = false;
    bool jpeg2000_ = false;
    std::uint16_t compression_ = 1;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t tileWidth_ = 0;
    std::uint32_t tileHeight_ = 0;
    std::uint32_t rowsPerStrip_ = 0;
    /// A tile or a row as the area wants it.
    tiff::DecodeBuffer block_;
    /// As libtiff or the file gives it.
    Bytes stored_;
    /// A decoded row of one plane of a JPEG 2000 tile.
    Bytes planeLine_;
    /// Where libtiff's decoder stands after the last row it gave.
    std::uint16_t lastSample_ = UINT16_MAX;
    std::uint32_t nextRow_ = 0;
};

} // namespace hx::vli
