/*
 * Reads the headers of single-image files and decodes their pixels into a frame in the caller's
 * buffer. DecodeTileFile picks a decoder by kind; each one opens its file, lets RowPlacer check
 * the shape against the frame, then fills the rows. Decoder errors pass through Decoding and
 * become 52003, while RowPlacer runs outside it so that its 52009 reaches the caller unchanged.
 * ReadTileHeader instead turns failures other than a lack of memory into an empty result.
 */
#include "imagesets/HxImageSetFileTifLib/tiles/tile_decoding.h"

#include "HxStreamLib/formats/bmp/bmp_codec.h"
#include "HxStreamLib/formats/jpeg/jpeg_codec.h"
#include "imagesets/HxImageSetFileTifLib/tiff/plane_reader.h"
#include "imagesets/HxImageSetFileTifLib/tiles/png_tile.h"
#include "imagesets/common/messages.h"
#include "platform/base/error.h"
#include "platform/base/library_folder.h"
#include "platform/com/shared_library.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace hx::tifset {
namespace {

using imagesets::kCorruptSetData;
using imagesets::kSetReadFailed;

/// What a decoder gives: the rows of a frame whose shape may differ from the set's.
using DecodedRows = TileFrame;

/// Runs the calls of a decoder: what they throw, but for a lack of memory, becomes 52003.
template <class Calls>
decltype(auto) Decoding(const std::filesystem::path& path, Calls calls)
{
    try {
        return calls();
    } catch (const Error& error) {
        // A lack of memory says nothing about the file, so it keeps its own code.
        if (error.Code() == E_OUTOFMEMORY)
            throw;
        Throw(kSetReadFailed,
              fmt::format("{} cannot be decoded: {}", path.string(), error.Detail()));
    }
}

std::unique_ptr<PngTile> OpenPngTile(const std::filesystem::path& path)
{
    // Both statics are set up on the first PNG file and kept, because the function and the objects
    // it returns run code inside the module. If loading throws, the next call tries again.
    static const SharedLibrary module(LibraryFolder() / "libhx_png_tiles.so");
    static const auto open = module.Function<decltype(HxOpenPngTile)>("HxOpenPngTile");
    return open(path);
}

std::string_view NumberText(bool floatingPoint)
{
    return floatingPoint ? " of floating point" : "";
}

/// Where the rows of a file go in its frame: straight in when they are alike, else through one
/// scratch row that is reduced to the largest of red, green and blue.
class RowPlacer {
public:
    // Checks everything before the first write to the destination, so a refused file leaves the
    // buffer untouched.
    RowPlacer(const DecodedRows& rows, const TileFrame& frame, MutableByteSpan destination,
              const std::filesystem::path& path)
        : rows_(rows), frame_(frame), destination_(destination)
    {
        // Floating-point colour is not reduced, so it needs a three-channel frame.
        const bool reduced = rows.channels == 3 && frame.channels == 1 && !rows.floatingPoint;
        Require(destination.size() >= frame.Bytes(), E_INVALIDARG, "The frame does not fit.");
        // Reduction stops at two bytes per sample because Place handles only 8-bit and 16-bit
        // samples.
        Require(rows.width <= frame.width && rows.height <= frame.height &&
                    rows.bytesPerSample == frame.bytesPerSample &&
                    rows.floatingPoint == frame.floatingPoint &&
                    (rows.channels == frame.channels || (reduced && rows.bytesPerSample <= 2)),
                kCorruptSetData,
                fmt::format("{} holds {} x {} pixels of {} channels of {} bytes{}, which a frame "
                            "of {} x {} pixels of {} channels of {} bytes{} cannot hold.",
                            path.string(), rows.width, rows.height, rows.channels,
                            rows.bytesPerSample, NumberText(rows.floatingPoint), frame.width,
                            frame.height, frame.channels, frame.bytesPerSample,
                            NumberText(frame.floatingPoint)));
        // A filled scratch row is also the mark by which Row and Place know that they must reduce.
        if (reduced)
            scratch_.resize(rows.RowBytes());
        // What a smaller file leaves of the frame is black.
        if (rows.width < frame.width || rows.height < frame.height)
            std::fill_n(destination.begin(), frame.Bytes(), std::uint8_t{0});
    }

    /// Where the decoder puts row `row`, counted from the top.
    MutableByteSpan Row(std::int32_t row)
    {
        if (!scratch_.empty())
            return scratch_;
        // Rows start at the frame's stride but have the file's length: with one byte per pixel,
        // row 2 of a file 100 wide in a frame 120 wide starts at byte 240 and spans 100.
        return destination_.subspan(row * frame_.RowBytes(), rows_.RowBytes());
    }

    /// Call after each row has been decoded into Row(row).
    void Place(std::int32_t row)
    {
        if (scratch_.empty())
            return;
        std::uint8_t* target = destination_.data() + row * frame_.RowBytes();
        if (rows_.bytesPerSample == 1) {
            for (std::int32_t x = 0; x < rows_.width; ++x) {
                const std::uint8_t* pixel = &scratch_[3 * x];
                // A pixel of 10, 200, 30 becomes 200.
                target[x] = std::max({pixel[0], pixel[1], pixel[2]});
            }
            return;
        }
        for (std::int32_t x = 0; x < rows_.width; ++x) {
            std::uint16_t rgb[3];
            // Copied through memcpy because neither byte buffer promises the alignment of a 16-bit
            // number.
            std::memcpy(rgb, &scratch_[6 * x], sizeof rgb);
            const std::uint16_t largest = std::max({rgb[0], rgb[1], rgb[2]});
            std::memcpy(target + 2 * x, &largest, sizeof largest);
        }
    }

private:
    DecodedRows rows_;
    TileFrame frame_;
    MutableByteSpan destination_;
    Bytes scratch_;
};

DecodedRows RowsOf(const PlaneLayout& layout)
{
    return {std::int32_t(layout.width), std::int32_t(layout.height), layout.channels,
            std::int32_t(layout.BytesPerSample()), layout.numberKind == 2};
}

// Reads a whole plane at once, straight into the frame when width, height and channels agree, else
// into a buffer whose rows are then placed one by one.
void DecodeTiff(const std::filesystem::path& path, const TileFrame& frame,
                MutableByteSpan destination)
{
    CHxBigTiffReader reader;
    Decoding(path, [&] { reader.Open(path); });
    const PlaneLayout layout = reader.Layout();
    // Built even when the plane goes straight in, since its constructor makes the checks. That is
    // why the comparison below can leave out the sample size and number kind.
    RowPlacer placer(RowsOf(layout), frame, destination, path);
    const bool alike = layout.width == std::uint32_t(frame.width) &&
                       layout.height == std::uint32_t(frame.height) &&
                       layout.channels == frame.channels;
    if (alike) {
        Decoding(path, [&] { reader.ReadPlane(destination.first(frame.Bytes()), 0, layout); });
        return;
    }
    Bytes plane(layout.BytesPerPlane());
    Decoding(path, [&] { reader.ReadPlane(plane, 0, layout); });
    for (std::uint32_t row = 0; row < layout.height; ++row) {
        const MutableByteSpan target = placer.Row(std::int32_t(row));
        std::memcpy(target.data(), &plane[row * layout.BytesPerRow()], layout.BytesPerRow());
        placer.Place(std::int32_t(row));
    }
}

void DecodeBitmap(const std::filesystem::path& path, const TileFrame& frame,
                  MutableByteSpan destination)
{
    // Held in an optional so that opening runs inside Decoding while the decoder lives on for the
    // rows.
    std::optional<stream::BmpDecoder> decoder;
    const stream::FileLayout layout =
        Decoding(path, [&] { return decoder.emplace(path).Layout(); });
    RowPlacer placer({layout.width, layout.height, layout.channels, 1}, frame, destination, path);
    // Coded rows come cheapest in the order of the file.
    for (std::int32_t i = 0; i < layout.height; ++i) {
        // Rows count from the top: a bottom-up file of height 3 is read as rows 2, 1, 0.
        const std::int32_t row = layout.bottomUp ? layout.height - 1 - i : i;
        Decoding(path, [&] { decoder->ReadRow(row, placer.Row(row)); });
        placer.Place(row);
    }
}

void DecodeJpeg(const std::filesystem::path& path, const TileFrame& frame,
                MutableByteSpan destination)
{
    std::optional<stream::JpegDecoder> decoder;
    const stream::JpegHeader header =
        Decoding(path, [&] { return decoder.emplace(path).Header(); });
    RowPlacer placer({header.width, header.height, header.channels, 1}, frame, destination, path);
    for (std::int32_t row = 0; row < header.height; ++row) {
        Decoding(path, [&] { decoder->ReadRow(row, placer.Row(row)); });
        placer.Place(row);
    }
}

void DecodePng(const std::filesystem::path& path, const TileFrame& frame,
               MutableByteSpan destination)
{
    std::unique_ptr<PngTile> decoder;
    // The header is returned by value, so it is a copy of the one the decoder holds.
    const stream::PngHeader header = Decoding(path, [&] {
        decoder = OpenPngTile(path);
        return decoder->Header();
    });
    // A depth of 8 gives one byte per sample, 16 gives two.
    const DecodedRows rows{header.width, header.height, header.channels, header.bitDepth / 8};
    RowPlacer placer(rows, frame, destination, path);
    // Without interlacing, one row at a time is enough and no full image is held in memory.
    if (!decoder->IsInterlaced()) {
        for (std::int32_t row = 0; row < header.height; ++row) {
            Decoding(path, [&] { decoder->ReadRow(row, placer.Row(row)); });
            placer.Place(row);
        }
        return;
    }
    // The passes of an interlaced file each cover the whole image.
    Bytes image(rows.RowBytes() * std::size_t(rows.height));
    Decoding(path, [&] { decoder->ReadImage(image); });
    for (std::int32_t row = 0; row < header.height; ++row) {
        const MutableByteSpan target = placer.Row(row);
        std::memcpy(target.data(), &image[row * rows.RowBytes()], rows.RowBytes());
        placer.Place(row);
    }
}

// Four channels give 4 samples but 3 colour channels and pixel kind 4; fewer than three count as
// grey, with 1 for both.
TileHeader HeaderOf(std::int32_t width, std::int32_t height, std::int32_t channels,
                    std::int32_t bits)
{
    return {width, height, channels, channels < 3 ? 1 : 3, bits, channels < 3 ? 1 : 4};
}

// Lets errors through as they come, since ReadTileHeader, its caller, drops their text and code.
TileHeader ReadHeader(const std::filesystem::path& path, int kind)
{
    switch (kind) {
    case kTileTiff: {
        CHxBigTiffReader reader;
        reader.Open(path);
        const std::optional<TileHeader> header = TiffTileHeader(reader);
        Require(header, kCorruptSetData, "A tile has more than one page.");
        return *header;
    }
    case kTileBitmap: {
        const stream::FileLayout layout = stream::BmpDecoder(path).Layout();
        return HeaderOf(layout.width, layout.height, layout.channels, 8);
    }
    case kTileJpeg: {
        const stream::JpegHeader header = stream::JpegDecoder(path).Header();
        return HeaderOf(header.width, header.height, header.channels, 8);
    }
    case kTilePng: {
        // The header must be copied here, because the tile that owns it is gone at the end of this
        // statement.
        const stream::PngHeader header = OpenPngTile(path)->Header();
        return HeaderOf(header.width, header.height, header.channels, header.bitDepth);
    }
    default:
        Throw(E_INVALIDARG, "No such kind of frame file.");
    }
}

} // namespace

// The reader must already be open. Only this path sets floatingPoint and signedBits; the other
// kinds keep the defaults.
std::optional<TileHeader> TiffTileHeader(const CHxBigTiffReader& reader)
{
    if (reader.DirectoryCount() != 1)
        return std::nullopt;
    const PlaneLayout& layout = reader.Layout();
    TileHeader header = HeaderOf(std::int32_t(layout.width), std::int32_t(layout.height),
                                 layout.channels, layout.outputBitsPerSample);
    header.floatingPoint = layout.numberKind == 2;
    header.signedBits = layout.SignedBits();
    return header;
}

TileImageKind GetTileImageKind(std::u16string_view fileName)
{
    constexpr std::pair<std::u16string_view, TileImageKind> kExtensions[] = {
        {u".tif", kTileTiff}, {u".bmp", kTileBitmap}, {u".jpg", kTileJpeg}, {u".png", kTilePng}};
    // The whole ending is compared, dot included, so "a.TIF" is a TIFF file and "a.tiff" matches
    // nothing.
    for (const auto& [extension, kind] : kExtensions) {
        if (EndsWithNoCase(fileName, extension))
            return kind;
    }
    return kTileNone;
}

std::optional<TileHeader> ReadTileHeader(const std::filesystem::path& path, int kind)
{
    try {
        return ReadHeader(path, kind);
    } catch (const Error& error) {
        // Running out of memory must not pass for an unreadable file, which callers take as an
        // answer about the file.
        if (error.Code() == E_OUTOFMEMORY)
            throw;
        return std::nullopt;
    }
}

// The destination must hold at least frame.Bytes(), else E_INVALIDARG. Rows are written as they
// are decoded, so a failure midway leaves the frame partly filled.
void DecodeTileFile(const std::filesystem::path& path, int kind, const TileFrame& frame,
                    MutableByteSpan destination)
{
    switch (kind) {
    case kTileTiff:
        return DecodeTiff(path, frame, destination);
    case kTileBitmap:
        return DecodeBitmap(path, frame, destination);
    case kTileJpeg:
        return DecodeJpeg(path, frame, destination);
    case kTilePng:
        return DecodePng(path, frame, destination);
    default:
        // An unknown kind, kTileNone included, ends here as 52003, whereas ReadTileHeader gives
        // nothing for it.
        Throw(kSetReadFailed, "The set names no kind of frame file.");
    }
}

} // namespace hx::tifset
