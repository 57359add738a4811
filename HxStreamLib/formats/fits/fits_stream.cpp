/*
 * Reads and writes FITS images behind the stream interface. Opening a file for reading leaves it
 * at one image HDU, parses that HDU's cards, chooses a sample type able to hold the scaled values
 * and hands the layout to DescribeFile. Frames are read afterwards from the same open file in runs
 * of rows, so the HDU chosen at opening has to stay current. Opening for writing only creates a
 * FitsWriter; WriteFrameData then uses it up in a single call. Reading works with file_ and
 * keywords_, writing with writer_.
 */
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/core/raster_codec.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/formats/fits/fits_cards.h"
#include "HxStreamLib/formats/fits/fits_keyword_writer.h"
#include "HxStreamLib/formats/fits/fits_writer.h"
#include "common/host_access/object_properties.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/fits.h"
#include "platform/base/numeric.h"
#include "platform/base/scope.h"
#include "platform/text/encoding.h"

#include <fmt/format.h>

#include <limits>

namespace hx::stream {
namespace {

constexpr FormatTraits kTraits{
    .capabilities = hxsHasBasicProperties | hxsHasExtendedProperties | hxsPixelDataCanBeRead |
                    hxsCanGenerateThumbnails,
};

constexpr std::int64_t kLargestTileExpansion = 10000;
/// Few enough calls to cost nothing, and runs that are still in the cache when they are converted.
constexpr std::int64_t kRunBytes = 1 << 19;

/// Leaves the file at the first image with data, or else at its last image.
FitsImage FindImage(FitsFile& file)
{
    // Stays 0 if no HDU is an image, and the result is then an empty FitsImage unless HDU 0 has
    // one to give.
    int found = 0;
    for (int hdu = 0; file.MoveTo(hdu); ++hdu) {
        const std::optional<FitsImage> image = file.Image();
        // Returning here keeps the file at this HDU, which the later reading of cards and samples
        // relies on.
        if (image && image->HasData())
            return *image;
        // An image without data is only remembered. With an empty image in HDU 0, a table in 1 and
        // an empty image in 2, found ends as 2.
        found = image ? hdu : found;
    }
    // The loop has ended on a MoveTo that failed, so the file has to be taken back to the HDU that
    // was remembered.
    file.MoveTo(found);
    return file.Image().value_or(FitsImage());
}

struct ValueBounds {
    double lowest = 0;
    double highest = 0;
};

/// Those of the values that the stored integers stand for once BZERO and BSCALE are applied.
ValueBounds PhysicalBounds(const FitsImage& image, const FitsKeywords& keywords)
{
    // Stored bytes are unsigned, the wider integers signed. BITPIX 16 with a zero of 32768 and a
    // scale of 1 runs from -32768 + 32768 = 0 to 32767 + 32768 = 65535.
    const bool isByte = image.bitpix == 8;
    const double half = std::ldexp(1, image.bitpix - 1);
    const double first = keywords.zero + keywords.scale * (isByte ? 0 : -half);
    const double last = keywords.zero + keywords.scale * (isByte ? 255 : half - 1);
    // A negative scale turns the ends round, so they are put in order here.
    return {std::min(first, last), std::max(first, last)};
}

/// A type, with the lowest and the highest value of the integers that it holds.
template <class Integer>
constexpr std::tuple<DataType, double, double> Holding(DataType type)
{
    // A double holds the bounds of all integers of up to 32 bits exactly, so the comparisons in
    // IntegerTypeOf lose nothing.
    return {type, double(std::numeric_limits<Integer>::lowest()),
            double(std::numeric_limits<Integer>::max())};
}

/// CFITSIO gives the values only in a type that holds them all, and refuses any other. So the
/// standard's signed bytes and unsigned longs are read wider, and a type too narrow for any
/// integer is read as reals.
DataType IntegerTypeOf(const FitsImage& image, const FitsKeywords& keywords)
{
    constexpr std::tuple<DataType, double, double> kNarrowestFirst[] = {
        Holding<std::uint8_t>(DataType::UnsignedChar),
        Holding<std::uint16_t>(DataType::UnsignedShort),
        Holding<std::int16_t>(DataType::SignedShort),
        Holding<std::uint32_t>(DataType::UnsignedLong),
        Holding<std::int32_t>(DataType::SignedLong),
    };
    // BITPIX 8 with a zero of -128 gives -128 to 127: both unsigned types fail on the lower end,
    // and SignedShort is the first to fit. BITPIX 32 with a scale of 2 starts at -4294967296, fits
    // none and becomes Double.
    const auto [lowest, highest] = PhysicalBounds(image, keywords);
    for (const auto& [type, smallest, largest] : kNarrowestFirst) {
        if (lowest >= smallest && highest <= largest)
            return type;
    }
    return DataType::Double;
}

/// Integers that stand for values with fractions are read as reals, which alone can hold those.
DataType DataTypeOf(const FitsImage& image, const FitsKeywords& keywords)
{
    const bool hasFractions =
        keywords.scale != std::trunc(keywords.scale) || keywords.zero != std::trunc(keywords.zero);
    // A Float has 24 significant bits, enough for each stored integer of 8 or 16 bits but not for
    // those of 32, which therefore go to Double. BITPIX 64 has no case and ends in the exception.
    switch (image.bitpix) {
    case 8:
    case 16:
        return hasFractions ? DataType::Float : IntegerTypeOf(image, keywords);
    case 32:
        return hasFractions ? DataType::Double : IntegerTypeOf(image, keywords);
    case -32:
        return DataType::Float;
    case -64:
        return DataType::Double;
    }
    Throw(kNotSupported, fmt::format("FITS images of BITPIX {} cannot be read.", image.bitpix));
}

// Multiplies all axes after the second, so axes of 512, 512, 3 and 4 give 12 frames, and two axes
// give 1. The image needs at least two axes.
std::int32_t FrameCountOf(const FitsImage& image)
{
    std::int32_t count = 1;
    for (const std::int64_t length : std::span(image.axes).subspan(2))
        count = CheckedProduct<std::int32_t>(count, length);
    return count;
}

std::int64_t AvailableBytes(const FitsImage& image, DataType type, std::int64_t fileSize)
{
    // The length of compressed data does not tell the number of samples, so only a plausible limit
    // can be given.
    if (image.isCompressed)
        return PlausibleBytes(fileSize, kLargestTileExpansion);
    // Counts the stored samples up to the end of the file, HDUs after the image included, and
    // converts them to the size of the type they are read in: 2000 bytes of BITPIX 16 read as
    // Float are 1000 samples, or 4000 bytes. BITPIX is negative for reals, hence the absolute
    // value.
    const std::int64_t samples = (fileSize - image.dataOffset) / (std::abs(image.bitpix) / 8);
    return image.HasData() ? samples * GetDataTypeSize(type) : 0;
}

/// FITS files. Of several images the first is read, with its rows in the order of the file.
class CHxStreamFITS final : public CHxStreamCommon<IHxStreamFITS> {
public:
    CHxStreamFITS() : CHxStreamCommon(kTraits) {}

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override;
    void ReadFrame(const FrameTransfer& frame) override;
    void ReadFrameData(FrameTarget& target) override;
    void ReadImageProperties(const api::Image& image) override;
    void WriteFrameData(WriteSource& source) override;
    bool IsImageTypeSupported(hxPixelTypeCode type) const override;

    void ReadImageHeader();

    // Stays at the HDU that FindImage chose for as long as the stream is open for reading.
    std::unique_ptr<FitsFile> file_;
    FitsKeywords keywords_;
    // Filled from opening for writing until the first WriteFrameData or the closing of the file.
    std::optional<FitsWriter> writer_;
};

void CHxStreamFITS::OpenFile(hxfmFileMode mode)
{
    Require(mode != hxSTREAM_READ_WRITE, kInvalidSource, "A FITS file cannot be changed in place.");
    if (mode == hxSTREAM_WRITE)
        writer_.emplace(Path());
    else
        ReadImageHeader();
}

void CHxStreamFITS::CloseFile() noexcept
{
    file_.reset();
    writer_.reset();
}

void CHxStreamFITS::ReadFrame(const FrameTransfer& frame)
{
    StreamFormat::ReadFrame(frame);
    if (!frame.isFirst)
        return;
    // FitsWriter::OpenOrigin looks for this path when the image is saved, to find the HDUs that
    // surrounded it.
    HXU::SetObjectProperty(frame.image.Raw(), kSourcePathKey, State().fullPathName);
}

void CHxStreamFITS::ReadFrameData(FrameTarget& target)
{
    const FileLayout& layout = Layout();
    // A preview goes row by row, so that each unwanted row can be skipped without being read.
    // Otherwise rows of 4096 bytes come 128 at a time, and a row longer than kRunBytes still gives
    // a run of 1.
    const auto longestRun = static_cast<LONG>(
        target.Output().IsPreview() ? 1
                                    : std::max<std::int64_t>(kRunBytes / layout.LineBytes(), 1));
    // Samples are numbered through all frames. With a width of 100 and a height of 50, row 10 of
    // frame 2 starts at sample (100 + 10) * 100 = 11000. The product is formed in 64 bits because
    // a large stack exceeds 32.
    const std::int64_t firstRow = std::int64_t{CurrentFrame()} * layout.height;
    for (LONG top = 0, rows = 0; top < layout.height; top += rows) {
        // Set before the test below, since the loop advances by rows even when a run is skipped.
        rows = std::min(longestRun, layout.height - top);
        if (!target.Wants(top, rows))
            continue;
        const MutableByteSpan samples = target.Buffer(top, rows);
        file_->ReadSamples(layout.dataType, (firstRow + top) * layout.width, samples);
        target.Commit();
    }
}

void CHxStreamFITS::ReadImageProperties(const api::Image& image)
{
    for (const auto& [key, value] : keywords_.attributes) {
        HXU::SetObjectProperty(image.Raw(), FromWindows1252(key), FromWindows1252(value),
                               kFitsGroup);
    }
}

void CHxStreamFITS::WriteFrameData(WriteSource& source)
{
    Require(writer_, kInvalidDestination, "A FITS file is written once.");
    // Drops the writer even if Write throws, so a second call meets the Require above instead of
    // going on with a file that is half written.
    const ScopeExit close([&] { writer_.reset(); });
    writer_->Write(source);
}

bool CHxStreamFITS::IsImageTypeSupported(hxPixelTypeCode type) const
{
    return type == hxptGray8 || type == hxptGrayFloat || type == hxptGray16;
}

void CHxStreamFITS::ReadImageHeader()
{
    // The order matters: Cards and the later ReadSamples name no HDU, so FindImage has to select
    // it before they are called.
    file_ = FitsFile::Open(Path());
    const FitsImage image = FindImage(*file_);
    keywords_ = ParseFitsCards(file_->Cards());
    const DataType type = DataTypeOf(image, keywords_);
    const auto fileSize = static_cast<std::int64_t>(File(Path()).Size());
    DescribeFile({
        .width = Narrow<std::int32_t>(image.axes[0]),
        .height = Narrow<std::int32_t>(image.axes[1]),
        .frames = FrameCountOf(image),
        .dataType = type,
        .colorModel = hxcmMinIsBlack,
        .availableBytes = AvailableBytes(image, type, fileSize),
        .storedPlain = !image.isCompressed,
    });

    Metadata().comments = FromWindows1252(keywords_.comments);
    Metadata().artist = FromWindows1252(keywords_.origin);
    const ValueRange range{keywords_.dataMinimum, keywords_.dataMaximum};
    // The range declared in the header is taken over only for samples read as reals; integer types
    // keep what DescribeFile has set up.
    if (IsFloatingPoint(type) && range.IsProper())
        Metadata().valueRange = range;
}

std::string RegistryScript()
{
    return FormatScript({
        .name = "FITS",
        .aliases = {"FIT", "FTS"},
        .description = "FITS",
        .extensions = "*.fits;*.fit;*.fts",
        .entries = {{.key = "FITS", .writable = true}, {.key = "FIT"}, {.key = "FTS"}},
        .supports = {"ColorSpace Mono", "DataTypes 8Bit Unsigned", "DataTypes 8Bit Signed",
                     "DataTypes 16Bit Unsigned", "DataTypes 16Bit Signed",
                     "DataTypes 32Bit Unsigned", "DataTypes 32Bit Signed", "DataTypes 32Bit Float",
                     "DataTypes 64Bit Float", "PixelTypes 8Bit", "PixelTypes 16Bit",
                     "PixelTypes 32Bit", "PixelTypes 64Bit", "Compression None", "Date/Time",
                     "Artist"},
        .denies = {"Compression Other"},
    });
}

} // namespace

HXU::ClassEntry FitsClass()
{
    return {CLSID_HxStreamFITS, u"HxStreamLib.HxStreamFITS", Allocate<CHxStreamFITS>,
            RegistryScript};
}

} // namespace hx::stream
