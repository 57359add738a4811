#pragma once

// PNG files through libpng. Rows are top-down with native samples of 8 or 16 bits. Every failure
// throws, with libpng's words as its detail.

#include "HxStreamLib/core/raster_file.h"

#include <string>

struct png_struct_def;
struct png_info_def;

namespace hx::stream {

struct PngHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channels = 0;
    std::int32_t bitDepth = 0;
};

struct PngText {
    std::string key;
    /// In UTF-8.
    std::string text;
};

/// What reading and writing share: the file, libpng's structures, and the way out of its errors.
class PngFile {
public:
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;

protected:
    PngFile(const std::filesystem::path& path, File::Mode mode);
    ~PngFile();

    /// Runs calls of libpng, which leaves them by longjmp: they must own nothing.
    template <class Calls>
    void Run(Calls calls);

    CHxRasterFile file_;
    png_struct_def* png_ = nullptr;
    png_info_def* info_ = nullptr;

private:
    static void OnError(png_struct_def* png, const char* message);
    static void Transfer(png_struct_def* png, std::uint8_t* bytes, std::size_t count);

    const bool reading_;
    std::string failure_;
};

/// Gives grey or RGB: a palette is expanded, fewer than 8 bits are scaled up, and alpha is dropped.
class PngDecoder : PngFile {
public:
    /// Reads the chunks before the pixels.
    explicit PngDecoder(const std::filesystem::path& path);

    /// Describes the rows as they are decoded.
    const PngHeader& Header() const { return header_; }
    std::vector<PngText> Texts() const;
    /// The most bytes of rows that a file of this length can give.
    std::int64_t MostDecodedBytes() const;

    const std::optional<FileStatus>& FileStatusWhenOpened() const
    {
        return file_.StatusWhenOpened();
    }

    /// An interlaced file can only be read whole.
    bool IsInterlaced() const { return passes_ > 1; }
    bool HasStarted() const { return nextRow_ > 0; }

    /// Skips the rows before this one. A row that has been passed cannot be had again.
    void ReadRow(std::int32_t row, MutableByteSpan line);
    void ReadImage(MutableByteSpan pixels);

private:
    void ReadNextRow(std::uint8_t* line);

    PngHeader header_;
    std::size_t rowBytes_ = 0;
    int storedPixelBits_ = 0;
    int passes_ = 1;
    std::int32_t nextRow_ = 0;
};

/// Writes the chunks IHDR, IDAT and IEND, without filters or interlacing.
class PngEncoder : PngFile {
public:
    /// Creates the file, or empties it.
    explicit PngEncoder(const std::filesystem::path& path);

    /// Takes grey, RGB or RGBA. Grey of 1, 2 or 4 bits comes as one byte a sample.
    void Begin(const PngHeader& header, int compressionLevel);
    void WriteRow(ByteSpan row);
    void Finish();

private:
    std::size_t rowBytes_ = 0;
};

} // namespace hx::stream
