#include "HxStreamLib/formats/fits/cfitsio/gzip_tile.h"
#include "HxStreamLib/formats/fits/cfitsio/hcompress_tile.h"
#include "HxStreamLib/formats/fits/cfitsio/line_list.h"
#include "HxStreamLib/formats/fits/cfitsio/rice_tile.h"
#include "HxStreamLib/formats/fits/cfitsio/table_header.h"
#include "HxStreamLib/formats/fits/fits_file.h"
#include "platform/base/numeric.h"
#include "platform/base/scope.h"
#include "platform/base/types.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

// The platform has defined LONGLONG already, with the same width.
#define LONGLONG_TYPE
#include <fitsio.h>

namespace hx::stream {
namespace {

constexpr std::size_t kCardLength = 80;

/// What CFITSIO calls a sample in memory, and an image of such samples.
struct TypeCodes {
    int transfer;
    int image;
};

/// In the order of DataType.
constexpr TypeCodes kTypeCodes[] = {
    {TBYTE, BYTE_IMG},     {TBYTE, BYTE_IMG},   {TSBYTE, SBYTE_IMG},
    {TUSHORT, USHORT_IMG}, {TSHORT, SHORT_IMG}, {TUINT, ULONG_IMG},
    {TINT, LONG_IMG},      {TFLOAT, FLOAT_IMG}, {TDOUBLE, DOUBLE_IMG},
};

const TypeCodes& CodesOf(DataType type)
{
    return kTypeCodes[static_cast<std::size_t>(type)];
}

LONGLONG CountOf(DataType type, ByteSpan samples)
{
    return samples.size() / VisitSampleType(type, [](auto sample) { return sizeof sample; });
}

void CheckStatus(int status)
{
    if (status <= 0)
        return;
    char reason[FLEN_STATUS];
    fits_get_errstatus(status, reason);
    fits_clear_errmsg();
    Throw(E_FAIL, fmt::format("FITS error {}: {}.", status, reason));
}

/// Calls a function of CFITSIO, all of which take their status last.
template <class Function, class... Arguments>
void Call(Function function, Arguments... arguments)
{
    int status = 0;
    function(arguments..., &status);
    CheckStatus(status);
}

/// Along one axis of a tiled image.
std::int64_t TilesAlong(const FITSfile& image, int axis)
{
    const std::int64_t tile = std::max<std::int64_t>(image.tilesize[axis], 1);
    return std::max<std::int64_t>((image.znaxis[axis] + tile - 1) / tile, 1);
}

/// The pixels of the tile at `index`, counted from 0 with the first axis fastest. Tiles at the far
/// edges are cut there.
std::int64_t TilePixels(const FITSfile& image, std::int64_t index)
{
    std::int64_t pixels = 1;
    for (int axis = 0; axis < image.zndim; ++axis) {
        const std::int64_t tile = std::max<std::int64_t>(image.tilesize[axis], 1);
        const std::int64_t start = index % TilesAlong(image, axis) * tile;
        pixels =
            CheckedProduct(pixels, std::clamp<std::int64_t>(image.znaxis[axis] - start, 0, tile));
        index /= TilesAlong(image, axis);
    }
    return pixels;
}

std::int64_t TileCount(const FITSfile& image)
{
    std::int64_t count = 1;
    for (int axis = 0; axis < image.zndim; ++axis)
        count = CheckedProduct(count, TilesAlong(image, axis));
    return count;
}

/// Where a tile's stored elements lie in the heap.
struct TileElements {
    LONGLONG offset = 0;
    LONGLONG count = 0;
};

/// Throws unless the tile of the row lies within the heap, where a column holds one.
TileElements TileElementsOf(fitsfile* file, int column, LONGLONG row)
{
    TileElements elements;
    if (column <= 0)
        return elements;
    Call(fits_read_descriptll, file, column, row, &elements.count, &elements.offset);
    int type = 0;
    LONGLONG repeat = 0;
    LONGLONG width = 0;
    Call(fits_get_coltypell, file, column, &type, &repeat, &width);
    const LONGLONG heap = file->Fptr->heapsize;
    const LONGLONG count = elements.count;
    const bool fits = count >= 0 && elements.offset >= 0 && width >= 1 && count <= heap / width &&
                      elements.offset <= heap - count * width;
    Require(fits, E_FAIL, fmt::format("Tile {} lies outside the heap of its table.", row));
    return elements;
}

/// Stands for the column of a tile's codes.
constexpr int kCodesColumn = 0;

/// The codes of a tile, read as CFITSIO reads them for its decoder.
template <class Code>
std::vector<Code> CodesOf(fitsfile* file, LONGLONG row, LONGLONG count, int column = kCodesColumn)
{
    constexpr int kType = sizeof(Code) == 1 ? TBYTE : TSHORT;
    std::vector<Code> codes(static_cast<std::size_t>(count));
    int anyNull = 0;
    Call(fits_read_col, file, kType, column == kCodesColumn ? file->Fptr->cn_compressed : column,
         row, LONGLONG{1}, count, nullptr, codes.data(), &anyNull);
    return codes;
}

/// The most bytes that a pixel of a tile takes once it is decoded.
constexpr std::int64_t kLargestPixelBytes = 8;

/// Refuses a tile of gzip codes that are cut short or would inflate to more than its pixels take.
void CheckInflatedSize(fitsfile* file, LONGLONG row, int column, std::int64_t pixels)
{
    const TileElements codes = TileElementsOf(file, column, row);
    if (codes.count == 0)
        return;
    const std::vector<std::uint8_t> tile = CodesOf<std::uint8_t>(file, row, codes.count, column);
    Require(
        InflatesWithin(tile, CheckedProduct<std::uint64_t>(pixels, kLargestPixelBytes)), E_FAIL,
        fmt::format("The codes of tile {} are cut short or inflate to more than it holds.", row));
}

/// Refuses an image of tiles that lie outside their table's heap, which CFITSIO would allocate
/// for before it reads them, and codes whose decoders CFITSIO would let read or write on past their
/// tile.
/// What the library read of the header comes from its public header.
void CheckTiles(fitsfile* file)
{
    const FITSfile& image = *file->Fptr;
    if (!image.compressimg)
        return;
    const RiceCoding coding{.blockSize = image.rice_blocksize, .pixelBytes = image.rice_bytepix};
    LONGLONG rows = 0;
    Call(fits_get_num_rowsll, file, &rows);
    for (LONGLONG row = 1; row <= std::min<LONGLONG>(rows, TileCount(image)); ++row) {
        const std::int64_t pixels = TilePixels(image, row - 1);
        // Pixels that are stored plainly are read into the tile as they are.
        Require(TileElementsOf(file, image.cn_uncompressed, row).count <= pixels, E_FAIL,
                fmt::format("Tile {} stores more pixels than it has.", row));
        if (image.cn_gzip_data > 0)
            CheckInflatedSize(file, row, image.cn_gzip_data, pixels);
        const TileElements codes = TileElementsOf(file, image.cn_compressed, row);
        // Without codes, the tile is stored another way.
        if (codes.count == 0)
            continue;
        if (image.compress_type == RICE_1) {
            const std::vector<std::uint8_t> tile = CodesOf<std::uint8_t>(file, row, codes.count);
            Require(RiceCodesFit(tile, pixels, coding), E_FAIL,
                    fmt::format("The codes of tile {} run on past it.", row));
        } else if (image.compress_type == PLIO_1) {
            Require(LineListFits(CodesOf<std::int16_t>(file, row, codes.count)), E_FAIL,
                    fmt::format("The line list of tile {} is longer than the tile.", row));
        } else if (image.compress_type == GZIP_1 || image.compress_type == GZIP_2) {
            CheckInflatedSize(file, row, image.cn_compressed, pixels);
        } else if (image.compress_type == HCOMPRESS_1) {
            const std::vector<std::uint8_t> tile = CodesOf<std::uint8_t>(file, row, codes.count);
            Require(
                HcompressHeaderFits(tile, pixels), E_FAIL,
                fmt::format("The header of tile {} claims more pixels than the tile has.", row));
        }
    }
}

class CfitsioFile final : public FitsFile {
public:
    CfitsioFile(const char* path, bool create) : path_(path), isNew_(create)
    {
        if (create)
            Call(fits_create_diskfile, &file_, path);
        else
            Call(fits_open_diskfile, &file_, path, READONLY);
    }

    ~CfitsioFile() override
    {
        int status = 0;
        if (file_)
            fits_close_file(file_, &status);
    }

    bool MoveTo(int hdu) override
    {
        tilesChecked_ = false;
        if (int currentFromOne = 0; hdu == fits_get_hdu_num(file_, &currentFromOne)) {
            LONGLONG nextHeader = 0;
            Call(fits_get_hduaddrll, file_, nullptr, nullptr, &nextHeader);
            CheckTableHeader(File(path_), nextHeader);
        }
        int status = 0;
        fits_movabs_hdu(file_, hdu + 1, nullptr, &status);
        // Whatever follows the last HDU is the writer's own business.
        if (status == END_OF_FILE || status == UNKNOWN_REC)
            return false;
        CheckStatus(status);
        return true;
    }

    std::optional<FitsImage> Image() override
    {
        int type = 0;
        Call(fits_get_hdu_type, file_, &type);
        if (type != IMAGE_HDU)
            return std::nullopt;

        FitsImage image;
        int axisCount = 0;
        Call(fits_get_img_dim, file_, &axisCount);
        std::vector<LONGLONG> axes(std::max<std::size_t>(axisCount, image.axes.size()), 1);
        Call(fits_get_img_paramll, file_, static_cast<int>(axes.size()), &image.bitpix,
             &image.axisCount, axes.data());
        // Axes beyond those that the image keeps lengthen its last one, so that their frames count.
        const auto kept = std::span(axes).first(image.axes.size());
        std::ranges::copy(kept, image.axes.begin());
        for (const LONGLONG length : std::span(axes).subspan(kept.size()))
            image.axes.back() = CheckedProduct(image.axes.back(), std::int64_t{length});
        Call(fits_get_hduaddrll, file_, nullptr, &image.dataOffset, nullptr);
        int status = 0;
        image.isCompressed = fits_is_compressed_image(file_, &status) != 0;
        return image;
    }

    std::vector<std::string> Cards() override
    {
        char* header = nullptr;
        int count = 0;
        int status = 0;
        // For a compressed image this gives the image's header, and not its table's.
        fits_convert_hdr2str(file_, false, nullptr, 0, &header, &count, &status);
        const ScopeExit release([&] { std::free(header); });

        std::vector<std::string> cards;
        const std::string_view text = header && status <= 0 ? header : "";
        for (std::size_t start = 0; start < text.size(); start += kCardLength)
            cards.emplace_back(TrimRight(text.substr(start, kCardLength), " "));
        return cards;
    }

    void ReadSamples(DataType type, std::int64_t first, MutableByteSpan samples) override
    {
        if (!tilesChecked_) {
            CheckTiles(file_);
            tilesChecked_ = true;
        }
        int anyNull = 0;
        Call(fits_read_img, file_, CodesOf(type).transfer, first + 1, CountOf(type, samples),
             nullptr, samples.data(), &anyNull);
    }

    void AppendCopy(FitsFile& source) override
    {
        constexpr int kSpareCards = 1;
        Call(fits_copy_hdu, static_cast<CfitsioFile&>(source).file_, file_, kSpareCards);
    }

    void AppendImage(DataType type, const std::array<std::int32_t, 3>& axes) override
    {
        long lengths[] = {axes[0], axes[1], axes[2]};
        Call(fits_create_img, file_, CodesOf(type).image, int{std::size(lengths)}, lengths);
    }

    void WriteSamples(DataType type, std::int64_t first, ByteSpan samples) override
    {
        // CFITSIO converts in a buffer of its own.
        Call(fits_write_img, file_, CodesOf(type).transfer, first + 1, CountOf(type, samples),
             const_cast<std::uint8_t*>(samples.data()));
    }

    void WriteDate() override { Call(fits_write_date, file_); }

    void WriteText(const char* keyword, const std::string& text, const char* comment) override
    {
        Call(fits_write_key_str, file_, keyword, text.c_str(), comment);
    }

    void WriteNumber(const char* keyword, double number, const char* comment) override
    {
        Call(fits_write_key, file_, TDOUBLE, keyword, &number, comment);
    }

    void WriteCard(const std::string& card) override
    {
        Call(fits_write_record, file_, card.c_str());
    }

    void Close() override
    {
        LONGLONG end = 0;
        if (isNew_) {
            Call(fits_flush_file, file_);
            Call(fits_get_hduaddrll, file_, nullptr, nullptr, &end);
        }
        Call(fits_close_file, std::exchange(file_, nullptr));
        // CFITSIO does not notice when the last of its buffers finds no room on the disk.
        Require(std::cmp_greater_equal(file_size(path_), end), STG_E_MEDIUMFULL,
                "The end of the file could not be written.");
    }

private:
    const std::filesystem::path path_;
    const bool isNew_;
    fitsfile* file_ = nullptr;
    /// Those of the HDU that it is at.
    bool tilesChecked_ = false;
};

} // namespace
} // namespace hx::stream

hx::stream::FitsFile* HxOpenFitsFile(const char* path, bool create)
{
    return new hx::stream::CfitsioFile(path, create);
}
