#pragma once

#include "HxStreamLib/core/file_layout.h"
#include "HxStreamLib/formats/pict/pict_raster.h"

namespace hx::stream {

/// Reads the first raster of a PICT picture, and the bands that continue it downwards.
class PictDecoder {
public:
    /// Reads up to the first row. A file that is no picture throws kInvalidSource, and a picture
    /// without a raster kNotSupported.
    explicit PictDecoder(const std::filesystem::path& path);

    /// Describes the rows as they are decoded.
    FileLayout Layout() const;
    bool IsRunLengthCoded() const { return first_.IsRunLengthCoded(); }

    /// Rows are best read from the top down.
    void ReadRow(std::int32_t row, MutableByteSpan line);

private:
    /// A raster, the rows of the image that it fills, and how far it has been read.
    struct Band {
        PictRaster raster;
        std::int32_t top = 0;
        std::int32_t height = 0;
        int rowsRead = 0;
        ByteSpan lastRow;
    };

    void ReadPictureHeader();
    Band MakeBand(PictRaster raster, std::int32_t top) const;
    Band NextBand(Band& band);
    void ReadStoredRows(Band& band, int count);
    void PlaceColumns(const Band& band, MutableByteSpan line) const;

    CHxRasterFile file_;
    PictVersion version_{};
    PictRect frame_;
    PictRaster first_;
    std::int64_t firstRowOffset_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;

    PictRowReader rows_;
    std::optional<Band> band_;
    std::int32_t lastRow_ = 0;
};

} // namespace hx::stream
