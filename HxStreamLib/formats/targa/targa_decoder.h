#pragma once

#include "HxStreamLib/core/file_layout.h"
#include "HxStreamLib/core/raster_file.h"

#include <array>

namespace hx::stream {

struct TargaHeader {
    enum class Kind { ColorMapped = 1, TrueColor = 2, Grey = 3 };

    Kind kind{};
    bool runLengthCoded = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    int pixelBits = 0;
    /// Of the descriptor: 8 with grey of 16 bits means a byte of grey and a byte of alpha.
    int alphaBits = 0;
    bool topDown = false;
    bool rightToLeft = false;
    /// Empty unless the pixels are indices.
    std::vector<COLORREF> colors;
    std::int64_t dataOffset = 0;

    std::size_t PixelBytes() const { return pixelBits / 8; }
    bool IsGreyWithAlpha() const { return kind == Kind::Grey && pixelBits == 16 && alphaBits == 8; }
    /// Of a decoded row: RGB, or one sample a pixel.
    std::size_t LineBytes() const;
};

/// Reads a Targa file as indices, as grey of 8 or 16 bits, or as grey or RGB without its alpha.
class TargaDecoder {
public:
    /// Reads the header. A file that is no image throws kInvalidSource, and pixels of a kind that
    /// is not decoded kNotSupported.
    explicit TargaDecoder(const std::filesystem::path& path);

    /// Describes the rows as they are decoded.
    FileLayout Layout() const;
    bool IsRunLengthCoded() const { return header_.runLengthCoded; }

    /// `row` counts from the top. Coded rows are best read in the order of the file.
    void ReadRow(std::int32_t row, MutableByteSpan line);

private:
    /// What is left of a packet, which may run on into the next row.
    struct Packet {
        std::size_t pixels = 0;
        bool isRun = false;
        std::array<std::uint8_t, 4> value{};
    };

    void ReadCodedRow(std::int32_t storedRow);
    void DecodePackets();
    void ReadPacketHeader();
    void ConvertRow(MutableByteSpan line) const;

    CHxRasterFile file_;
    const TargaHeader header_;
    Bytes stored_;
    Packet packet_;
    std::int32_t nextCodedRow_ = header_.height;
};

} // namespace hx::stream
