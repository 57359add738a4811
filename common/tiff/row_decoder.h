#pragma once

#include "common/tiff/tiff_file.h"

#include <memory>

namespace hx::tiff {

/// The columns from `first` up to, but not including, `end`.
struct ColumnRange {
    std::uint32_t first = 0;
    std::uint32_t end = UINT32_MAX;
};

/// Gives the rows of the selected frame or thumbnail, whether it is stored in strips or in tiles.
/// Samples come as the file packs them, but in the machine's byte order, and JPEG's YCbCr as RGB,
/// also where a subsampled JPEG stream stands under Photometric RGB.
class RowDecoder {
public:
    /// The selection must not change while the decoder is in use.
    explicit RowDecoder(TiffReader& file);

    const DirectoryInfo& Directory() const { return directory_; }

    /// The size of one row of one plane.
    std::size_t RowBytes() const { return rowBytes_; }

    /// How many rows can only be decoded together. It is 1 where any row can be had alone.
    std::uint32_t BandRows() const { return raw_ && !tiled_ ? 1 : blockLength_; }

    /// Fills `rows` with whole bands from `firstRow` on; the last band ends with the image.
    /// Tiles that lie outside `columns` are left out, and their bytes stay as they were.
    void Read(std::uint16_t plane, std::uint32_t firstRow, MutableByteSpan rows,
              ColumnRange columns = {});

private:
    void ReadRawRows(std::uint16_t plane, std::uint32_t row, MutableByteSpan rows);
    void ReadTiles(std::uint16_t plane, std::uint32_t row, MutableByteSpan band,
                   ColumnRange columns);
    void ReadRaw(std::uint64_t offset, MutableByteSpan samples);
    void RequireStored(std::uint32_t strile, std::uint64_t decodedSize) const;
    void ReadStoredRun(std::uint32_t strile, std::uint32_t last);
    MutableByteSpan StoredBytes(std::uint32_t strile, std::uint32_t last);
    /// Strips up to `last` may be read from the file along with `strile`.
    void Decode(std::uint32_t strile, MutableByteSpan samples, std::uint32_t last = 0);
    /// Has libtiff decode the stored bytes of a strip or a tile.
    void DecodeStored(std::uint32_t strile, MutableByteSpan stream, MutableByteSpan samples);
    /// The tables that the JPEG strips or tiles of the directory share; none when they have none.
    ByteSpan JpegTables() const;

    TiffReader& file_;
    const DirectoryInfo directory_;
    const bool tiled_;
    /// Whether the file holds the rows as they are.
    const bool raw_;
    std::size_t rowBytes_ = 0;
    /// The rows of a strip or a tile.
    std::uint32_t blockLength_ = 0;
    /// The stored bytes of the striles from `first` on, which begin at `starts` in `stored_`; the
    /// last of `starts` is where the run ends.
    struct StoredRun {
        std::uint32_t first = 0;
        std::vector<std::size_t> starts;
    };

    std::unique_ptr<std::uint8_t[]> stored_;
    std::size_t storedSize_ = 0;
    StoredRun run_;
    Bytes tile_;
};

} // namespace hx::tiff
