/*
 * Turns the dimension and channel lists of an element into a flat LifSetLayout, and from that
 * finds and reads the bytes of any plane. MakeLifSetLayout comes first; what follows takes its
 * layout together with the same element, since channel offsets and filters are still looked up in
 * the element. LocateLifPlane maps a channel and a frame to a LifPlane, whose offset counts from
 * the start of the memory block, and ReadLifPlane adds the block's own offset and picks the
 * cheapest way to read. CheckLifClaims and CheckLifPlanes use the same arithmetic to refuse an
 * element without reading a pixel. Counts and increments come straight from the file, so they are
 * checked before they are multiplied, subtracted or cast to unsigned.
 */
#include "imagesets/HxImageSetFileLifLib/container/lif_layout.h"

#include "common/units/unit_symbols.h"
#include "imagesets/HxImageSetFileLifLib/container/lif_file.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_limits.h"
#include "platform/base/numeric.h"
#include "platform/files/file.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace hx::imagesets {
namespace {

/// Rows that are longer in the file than in the image go through a buffer of about this size.
constexpr std::uint64_t kRowBufferBytes = 4 << 20;
/// A row whose pixels lie apart is read whole, with the bytes between them, while it spans no more
/// than this many times its own bytes, as the pixels of channels that alternate do. Pixels further
/// apart are read one by one: a row's span may be most of the file, for every row of every plane.
constexpr std::uint64_t kMostSpanPerRowByte = 64;

struct UnitFactor {
    std::u16string_view unit;
    double factor;
};

// A value in the unit times its factor is in micrometres: 3 mm become 3000.
constexpr std::array kMicrometresPer = {
    UnitFactor{u"m", 1e6},
    UnitFactor{u"mm", 1000},
    UnitFactor{u"um", 1},
    UnitFactor{u"nm", 0.001},
};

// A unit that is not in the table gives 1, so the value passes unchanged. That is how a wavelength
// without a unit stays in nanometres, and it means that a stack without a known unit is taken to
// be in micrometres.
double FactorOf(std::u16string_view unit, std::span<const UnitFactor> factors)
{
    for (const UnitFactor& entry : factors)
        if (HXU::SpellsSymbol(unit, entry.unit))
            return entry.factor;
    return 1;
}

/// Files give wavelengths in metres, or in nanometres without a unit.
constexpr std::array kNanometresPer = {
    UnitFactor{u"m", 1e9},
    UnitFactor{u"mm", 1e6},
    UnitFactor{u"um", 1000},
    UnitFactor{u"nm", 1},
};

// Colour needs exactly three channels whose tags run 1, 2, 3 or 3, 2, 1. Three channels with other
// tags, such as 0, 0, 0, stay three separate gray channels.
LifColorModel ColorModelOf(const std::vector<LifChannel>& channels)
{
    if (channels.size() != 3)
        return LifColorModel::Gray;
    const auto tagsAre = [&](int first, int second, int third) {
        return channels[0].channelTag == first && channels[1].channelTag == second &&
               channels[2].channelTag == third;
    };
    if (tagsAre(1, 2, 3))
        return LifColorModel::Rgb;
    return tagsAre(3, 2, 1) ? LifColorModel::Bgr : LifColorModel::Gray;
}

// A count of zero passes here, so that the layout can still be described;
// RequireElementsOnEachAxis refuses it later. Negative increments must stop here, because
// LocateLifPlane casts the sums of them to unsigned.
void RequireCount(const LifDimension& dimension)
{
    Require(dimension.numberOfElements >= 0, kCorruptSetHeader,
            "A dimension has fewer than no elements.");
    Require(dimension.bytesInc >= 0, kCorruptSetHeader,
            "A dimension has a negative byte increment.");
}

/// A later dimension of a kind takes the place of an earlier one; the planes of an earlier one
/// of several elements would be left unread.
void AddFrameAxis(LifSetLayout& layout, LifFrameAxisKind kind, const LifDimension& dimension)
{
    // Erasing before appending keeps at most one axis of each kind, which LifPlaceOfFrame relies
    // on when it fills one index for each kind. The flag is only ever raised, so a later harmless
    // duplicate does not clear it.
    const auto same = std::ranges::find(layout.frameAxes, kind, &LifFrameAxis::kind);
    if (same != layout.frameAxes.end()) {
        layout.hasUnreadDimension = layout.hasUnreadDimension || same->count > 1;
        layout.frameAxes.erase(same);
    }
    layout.frameAxes.push_back(
        {.kind = kind, .count = dimension.numberOfElements, .bytesInc = dimension.bytesInc});
}

// Origin and step stay in the file's unit, which is kept beside them in unitY, whereas ApplyStack
// converts its own.
void ApplyRows(LifSetLayout& layout, const LifDimension& dimension)
{
    layout.hasY = true;
    layout.rowsFromZ = dimension.IsZ();
    layout.originY = dimension.origin;
    layout.stepY = dimension.Step();
    layout.unitY = dimension.unit;
    layout.rowBytes = dimension.bytesInc;
    layout.sizeY = dimension.numberOfElements;
}

// Origin and step are converted to micrometres, so an origin of 0.002 m becomes 2000, while
// zOrigin and zLength keep the file's numbers. A second stack dimension overwrites these fields
// just as AddFrameAxis replaces its axis, so the two stay in step.
void ApplyStack(LifSetLayout& layout, const LifDimension& dimension)
{
    layout.zUnitFactor = FactorOf(dimension.unit, kMicrometresPer);
    layout.originZ = dimension.origin * layout.zUnitFactor;
    layout.stepZ = dimension.Step() * layout.zUnitFactor;
    layout.zOrigin = dimension.origin;
    layout.zLength = dimension.length;
    layout.sizeZ = dimension.numberOfElements;
    AddFrameAxis(layout, LifFrameAxisKind::Stack, dimension);
}

// The order of the branches matters: `isRows` is tested before the stack, so the one dimension
// chosen by RowDimensionOf becomes the rows and every other Y or Z becomes the stack. Wavelength
// dimensions add no frame axis; they multiply the channels in CountChannels instead. A dimension
// of an unknown kind is ignored while it has at most one element, since it then hides no planes.
void ApplyDimension(LifSetLayout& layout, const LifDimension& dimension, bool isRows)
{
    RequireCount(dimension);
    if (dimension.Is(LifDimensionKind::X)) {
        layout.hasX = true;
        layout.pixelBytes = dimension.bytesInc;
        layout.originX = dimension.origin;
        layout.stepX = dimension.Step();
        layout.sizeX = dimension.numberOfElements;
    } else if (isRows) {
        ApplyRows(layout, dimension);
    } else if (dimension.Is(LifDimensionKind::Y) || dimension.IsZ()) {
        ApplyStack(layout, dimension);
    } else if (dimension.Is(LifDimensionKind::Time)) {
        layout.originT = dimension.origin;
        layout.stepT = dimension.Step();
        layout.sizeT = dimension.numberOfElements;
        AddFrameAxis(layout, LifFrameAxisKind::Time, dimension);
    } else if (dimension.Is(LifDimensionKind::Tile)) {
        layout.sizeTiles = dimension.numberOfElements;
        AddFrameAxis(layout, LifFrameAxisKind::Tile, dimension);
    } else if (dimension.Is(LifDimensionKind::Lambda)) {
        layout.lambdaBytes = dimension.bytesInc;
        layout.sizeLambda = dimension.numberOfElements;
    } else if (dimension.Is(LifDimensionKind::Excitation)) {
        layout.excitationBytes = dimension.bytesInc;
        layout.sizeExcitation = dimension.numberOfElements;
    } else if (dimension.numberOfElements > 1) {
        layout.hasUnreadDimension = true;
    }
}

/// The first of the Y and Z dimensions gives the rows; -1 when there is neither.
std::ptrdiff_t RowDimensionOf(const LifElement& element)
{
    const auto rows = std::ranges::find_if(element.dimensions, [](const LifDimension& dimension) {
        return dimension.Is(LifDimensionKind::Y) || dimension.IsZ();
    });
    return rows == element.dimensions.end() ? -1 : rows - element.dimensions.begin();
}

// channelBits is filled only when the resolutions differ: 8 and 8 leave it empty with commonBits
// 8, while 8 and 16 give {8, 16}. BitsOf depends on this, falling back to commonBits.
void ApplyChannels(LifSetLayout& layout, const std::vector<LifChannel>& channels)
{
    layout.colorModel = ColorModelOf(channels);
    if (channels.empty())
        return;
    layout.commonBits = channels.front().resolution;
    const auto differs = [&](const LifChannel& channel) {
        return channel.resolution != layout.commonBits;
    };
    if (std::ranges::any_of(channels, differs))
        for (const LifChannel& channel : channels)
            layout.channelBits.push_back(channel.resolution);
}

/// A sweep of one wavelength is no sweep.
std::int32_t SweepSteps(std::int32_t size)
{
    // An absent dimension has size 0 and also gives 1, so the result can be used as a factor and a
    // divisor.
    return size >= 2 ? size : 1;
}

/// Where channel image c lies among the records and the steps of the sweeps.
struct ChannelPlace {
    std::int32_t record = 0;
    std::int32_t lambda = 0;
    std::int32_t excitation = 0;
};

// Splits the channel number into digits, the record fastest, then the emission step, then the
// excitation step. With 2 records, 3 emission steps and 2 excitation steps, channel 9 is record 1
// of sweep 4, which is emission step 1 and excitation step 1.
ChannelPlace PlaceOfChannel(const LifSetLayout& layout, std::int32_t channel)
{
    const std::int32_t records = std::max(layout.channelRecords, 1);
    const std::int32_t lambdaSteps = SweepSteps(layout.sizeLambda);
    const std::int32_t sweep = channel / records;
    return {.record = channel % records,
            .lambda = sweep % lambdaSteps,
            .excitation = sweep / lambdaSteps};
}

// Also sets channelRecords, which PlaceOfChannel and BitsOf need. It must run after the dimensions
// and the colour model are known. The three records of a colour image count as one channel; an
// element without records has one channel for each step of a sweep, or none when there is no
// sweep.
std::int32_t CountChannels(LifSetLayout& layout, const LifElement& element)
{
    const auto records = static_cast<std::int32_t>(element.channels.size());
    const std::int64_t sweeps =
        std::int64_t{SweepSteps(layout.sizeLambda)} * SweepSteps(layout.sizeExcitation);
    if (layout.colorModel != LifColorModel::Gray)
        layout.channelRecords = 1;
    else
        layout.channelRecords = records == 0 && sweeps > 1 ? 1 : records;
    const std::int64_t channels = layout.channelRecords * sweeps;
    // Two limits with two meanings: a count beyond 32 bits is taken as a damaged header, while one
    // that is merely over the set's limit is reported as unsupported.
    Require(channels <= std::numeric_limits<std::int32_t>::max(), kCorruptSetHeader,
            "The element has more channels than a set can have.");
    Require(channels <= kSetChannelLimit, kSetOptionsNotSupported,
            "A set holds at most 65,536 channels.");
    return std::int32_t(channels);
}

/// A colour image's samples lie side by side, and its image starts at the first of them.
std::int64_t ChannelOffset(const LifElement& element, const LifSetLayout& layout,
                           std::int32_t channel)
{
    const std::vector<LifChannel>& records = element.channels;
    if (layout.colorModel != LifColorModel::Gray)
        return std::ranges::min(records, {}, &LifChannel::bytesInc).bytesInc;
    // For a gray image the offset is the record's own plus the steps of both sweeps. A record at
    // 512, at emission step 2 with 4096 bytes between wavelengths, starts at 512 + 8192 = 8704. A
    // sweep without channel records has no record to look up and starts from 0.
    const ChannelPlace place = PlaceOfChannel(layout, channel);
    const std::int64_t record = std::size_t(place.record) < records.size()
                                    ? records[std::size_t(place.record)].bytesInc
                                    : 0;
    return CheckedSum(record, CheckedProduct(std::int64_t{place.lambda}, layout.lambdaBytes),
                      CheckedProduct(std::int64_t{place.excitation}, layout.excitationBytes));
}

// An origin of 5e-7 m with a step of 1e-8 m gives 5.3e-7 m at step 3, which is 530 nm.
double SweepWavelength(const LifDimension& dimension, std::int32_t step)
{
    const double position = dimension.origin + step * double(dimension.Step());
    return position * FactorOf(dimension.unit, kNanometresPer);
}

/// A wavelength beyond the file's single precision reads as infinite, which is none.
std::optional<double> Positive(double nanometres)
{
    return nanometres > 0 && std::isfinite(nanometres) ? std::optional(nanometres) : std::nullopt;
}

// `channel` is the index of a record, not of a channel image. An emission dimension with elements
// decides alone: if its wavelength is not positive, the result is none and the filters are not
// consulted.
std::optional<double> EmissionOf(const LifElement& element, const LifDimension* lambda,
                                 std::int32_t channel, std::int32_t step)
{
    if (lambda && lambda->numberOfElements >= 1)
        return Positive(SweepWavelength(*lambda, step));
    if (std::size_t(channel) < element.emissionRight.size())
        return Positive(element.emissionRight[std::size_t(channel)]);
    return std::nullopt;
}

/// The smallest plane of the set's channel images, in bytes, and at least one.
std::uint64_t SmallestPlaneBytes(const LifElement& element, const LifSetLayout& layout)
{
    std::uint64_t smallest = std::numeric_limits<std::uint64_t>::max();
    // One round of the records is enough, because a plane's size varies between channels only
    // through BitsOf, which repeats with every round; the sweep steps move a plane without
    // resizing it.
    for (std::int32_t c = 0; c < std::max(layout.channelRecords, 1); ++c) {
        const LifPlane plane = LocateLifPlane(element, layout, c, 0);
        // A plane too large to count is larger than any file.
        std::uint64_t bytes = 0;
        if (__builtin_mul_overflow(plane.imageRowBytes, std::uint64_t(plane.rows), &bytes))
            bytes = std::numeric_limits<std::uint64_t>::max();
        smallest = std::min(smallest, bytes);
    }
    // FramesFit divides by this, so a plane of no rows or no bits must not give zero.
    return std::max<std::uint64_t>(smallest, 1);
}

/// Whether `frameCount` frames could lie apart from each other in `available` bytes, of which the
/// last may lack a part.
bool FramesFit(const LifElement& element, const LifSetLayout& layout, std::int32_t frameCount,
               std::uint64_t available)
{
    // All frames but the last must fit whole. Ten frames of 1000 bytes pass with 9000 bytes
    // available, as 9 <= 9, and fail with 8999, as 9 > 8. Dividing the space rather than
    // multiplying the frames keeps the test free of overflow.
    const auto frames = std::uint64_t(std::max(frameCount, 0));
    return frames <= 1 || frames - 1 <= available / SmallestPlaneBytes(element, layout);
}

std::uint64_t BytesInFile(const LifMemoryBlock& block, std::uint64_t fileSize)
{
    // A block of 1000 bytes at offset 9500 in a file of 10,000 has 500 bytes there. The offset is
    // compared first because the unsigned subtraction would wrap for a block that starts past the
    // end.
    return std::min(block.size, block.offset < fileSize ? fileSize - block.offset : 0);
}

/// Rows that lie close together are read a few at a time through a buffer, and rows far apart
/// one by one.
void ReadSpacedRows(const File& file, std::uint64_t position, const LifPlane& plane,
                    MutableByteSpan target)
{
    // ReadLifPlane comes here only when there are several rows and the stride is larger than the
    // row, so the stride is not zero and can divide the buffer size. Rows of 1000 bytes at a
    // stride of 1024 are read 4096 at a time; at a stride above 2000 more than half of each read
    // would be waste, so they go one by one.
    const std::uint64_t stride = plane.fileRowBytes;
    const std::uint64_t row = plane.imageRowBytes;
    const auto rows = std::uint64_t(plane.rows);
    const std::uint64_t rowsAtOnce =
        stride > 2 * row ? 1 : std::max<std::uint64_t>(1, kRowBufferBytes / stride);
    Bytes buffer(rowsAtOnce > 1 ? (rowsAtOnce - 1) * stride + row : 0);
    std::uint8_t* out = target.data();
    for (std::uint64_t first = 0; first < rows;) {
        const std::uint64_t count = std::min(rowsAtOnce, rows - first);
        // The span stops at the last row's final pixel rather than at a full stride, so a plane
        // whose last row lacks its padding at the end of the file can still be read.
        const std::uint64_t span = (count - 1) * stride + row;
        // A single row, including one left over after the last full batch, is read straight into
        // the target, which is why the copy below runs only for larger batches.
        const MutableByteSpan chunk =
            count == 1 ? MutableByteSpan(out, row) : MutableByteSpan(buffer.data(), span);
        Require(file.ReadSomeAt(position + first * stride, chunk) == chunk.size(), kCorruptSetData,
                "The file ends inside a plane.");
        if (count > 1)
            for (std::uint64_t i = 0; i < count; ++i)
                std::memcpy(out + i * row, chunk.data() + i * stride, row);
        out += count * row;
        first += count;
    }
}

// Makes one read for each pixel, trading many small reads for not loading the long gaps between
// the pixels.
void ReadPixelsApart(const File& file, std::uint64_t position, const LifPlane& plane,
                     MutableByteSpan target)
{
    const std::uint64_t pixels = plane.imageRowBytes / plane.pixelBytes;
    std::uint8_t* out = target.data();
    for (std::int32_t y = 0; y < plane.rows; ++y) {
        const std::uint64_t start = position + std::uint64_t(y) * plane.fileRowBytes;
        for (std::uint64_t x = 0; x < pixels; ++x) {
            const MutableByteSpan pixel(out, plane.pixelBytes);
            Require(file.ReadSomeAt(start + x * plane.filePixelBytes, pixel) == pixel.size(),
                    kCorruptSetData, "The file ends inside a plane.");
            out += plane.pixelBytes;
        }
    }
}

/// Each row through a buffer of its span in the file, from which its pixels are taken.
void ReadSpacedPixels(const File& file, std::uint64_t position, const LifPlane& plane,
                      MutableByteSpan target)
{
    const std::uint64_t pixels = plane.imageRowBytes / plane.pixelBytes;
    const std::uint64_t span = plane.FileRowSpan();
    // The room for a row is no larger than the file, whatever the block claims.
    const std::uint64_t size = file.Size();
    // Only the span of the first row is tested here, to bound the buffer; a later row that runs
    // past the end is caught by its short read. Position is compared first so that the subtraction
    // cannot wrap.
    Require(position <= size && span <= size - position, kCorruptSetData,
            "The file ends inside a plane.");
    // For 512 pixels of 2 bytes the row has 1024 bytes: pixels 128 bytes apart span 65,410 bytes
    // and are read whole, while pixels 129 apart span 65,921 and are read one by one.
    if (span / kMostSpanPerRowByte > plane.imageRowBytes)
        return ReadPixelsApart(file, position, plane, target);
    Bytes row(span);
    std::uint8_t* out = target.data();
    for (std::int32_t y = 0; y < plane.rows; ++y) {
        const std::uint64_t start = position + std::uint64_t(y) * plane.fileRowBytes;
        Require(file.ReadSomeAt(start, row) == row.size(), kCorruptSetData,
                "The file ends inside a plane.");
        for (std::uint64_t x = 0; x < pixels; ++x)
            std::memcpy(out + x * plane.pixelBytes, row.data() + x * plane.filePixelBytes,
                        plane.pixelBytes);
        out += plane.imageRowBytes;
    }
}

/// A set, and an image, has at least one pixel, row and frame along each of its axes: the file
/// is damaged where it counts none, which the host would otherwise refuse in its own words.
void RequireElementsOnEachAxis(const LifSetLayout& layout)
{
    const bool emptyFrames = std::ranges::any_of(
        layout.frameAxes, [](const LifFrameAxis& axis) { return axis.count == 0; });
    // A size of zero counts only when the dimension is present. An absent X or rows dimension
    // passes here, and CheckLifPlanes refuses it with a different code.
    Require(
        !emptyFrames && !(layout.hasX && layout.sizeX == 0) && !(layout.hasY && layout.sizeY == 0),
        kCorruptSetHeader, "A dimension of the element's pixels, rows or planes has no elements.");
}

} // namespace

// Channel images cycle through the records, so with 2 records of 8 and 16 bits channel 5 is record
// 1 and has 16 bits. A colour image has one record here and takes the bits of its first channel.
std::int32_t LifSetLayout::BitsOf(std::int32_t channel) const
{
    const std::int32_t record = channelRecords > 0 ? channel % channelRecords : channel;
    return std::size_t(record) < channelBits.size() ? channelBits[std::size_t(record)] : commonBits;
}

std::uint64_t LifSetLayout::DataSize() const
{
    const auto rows = std::uint64_t(std::max(sizeY, 0));
    // The row increment, when there is one, serves for every channel: 10 frames of 512 rows at
    // 1024 bytes are 5,242,880 bytes. Without it each channel's rows are computed from its own
    // bits, since channels may differ.
    if (rowBytes != 0)
        return CheckedProduct<std::uint64_t>(std::uint64_t(frameTotal), rows, rowBytes);
    std::uint64_t size = 0;
    for (std::int32_t channel = 0; channel < channelCount; ++channel) {
        const auto row = (std::uint64_t(std::max(BitsOf(channel), 0)) * std::max(sizeX, 0)) >> 3;
        size = CheckedSum<std::uint64_t>(
            size, CheckedProduct<std::uint64_t>(row, std::uint64_t(planeCount), rows));
    }
    return size;
}

LifSetLayout MakeLifSetLayout(const LifElement& element)
{
    LifSetLayout layout;
    // Which dimension gives the rows has to be settled before any is applied, as the same kind is
    // treated as rows or as stack depending on it.
    const std::ptrdiff_t rows = RowDimensionOf(element);
    for (std::size_t i = 0; i < element.dimensions.size(); ++i)
        ApplyDimension(layout, element.dimensions[i], std::ptrdiff_t(i) == rows);
    // The set lays an image's frames over Z, then positions, then time, fastest first, whatever
    // order the element lists its dimensions in; each axis keeps its own byte increment.
    std::ranges::stable_sort(layout.frameAxes, {}, [](const LifFrameAxis& axis) {
        return axis.kind == LifFrameAxisKind::Stack  ? 0
               : axis.kind == LifFrameAxisKind::Tile ? 1
                                                     : 2;
    });
    for (const LifChannel& channel : element.channels)
        Require(channel.bytesInc >= 0, kCorruptSetHeader,
                "A channel has a negative byte increment.");
    // An axis of no elements makes the product 0 whatever the others claim, so the limits are
    // those of the claims.
    std::int64_t claimed = 1;
    for (const LifFrameAxis& axis : layout.frameAxes) {
        // The product is tested after every factor, so before each step both operands fit in 32
        // bits and the 64-bit product cannot overflow.
        claimed *= std::max(axis.count, 1);
        Require(claimed <= std::numeric_limits<std::int32_t>::max(), kCorruptSetHeader,
                "The element has more planes than an image can have.");
    }
    const bool noPlanes = std::ranges::any_of(
        layout.frameAxes, [](const LifFrameAxis& axis) { return axis.count == 0; });
    // With 10 focus planes, 0 tiles and 5 times, claimed is 50 but planeCount is 0.
    layout.planeCount = noPlanes ? 0 : std::int32_t(claimed);
    ApplyChannels(layout, element.channels);
    layout.channelCount = CountChannels(layout, element);
    const std::int64_t claimedFrames = claimed * std::max(layout.channelCount, 1);
    Require(claimedFrames <= std::numeric_limits<std::int32_t>::max(), kCorruptSetHeader,
            "The element has more planes than a set can have.");
    Require(claimedFrames <= kSetPlaneLimit, kSetOptionsNotSupported,
            "A set holds at most 16,777,216 planes.");
    layout.claimedFrames = std::int32_t(claimedFrames);
    // This fits in 32 bits because it is either zero or equal to claimedFrames, which has just
    // been checked.
    layout.frameTotal = layout.planeCount * std::max(layout.channelCount, 1);
    return layout;
}

std::vector<LifChannelLight> LifChannelLights(const LifElement& element, const LifSetLayout& layout)
{
    const LifDimension* lambda = element.LastDimension(LifDimensionKind::Lambda);
    const LifDimension* excitation = element.LastDimension(LifDimensionKind::Excitation);
    const bool sweeps = SweepSteps(layout.sizeLambda) * SweepSteps(layout.sizeExcitation) > 1;
    // The same condition by which EmissionOf chooses the dimension over the filters; if the two
    // differed, the test for an emission of the record's own would go wrong below.
    const bool emissionSwept = lambda && lambda->numberOfElements >= 1;
    std::vector<LifChannelLight> lights(std::size_t(std::max(layout.channelCount, 0)));
    for (std::int32_t c = 0; c < layout.channelCount; ++c) {
        const ChannelPlace place = PlaceOfChannel(layout, c);
        LifChannelLight& light = lights[std::size_t(c)];
        // A record's filters are its own at every step of an excitation sweep.
        light.emission = EmissionOf(element, lambda, place.record, place.lambda);
        if (excitation && excitation->numberOfElements >= 1) {
            light.excitation = Positive(SweepWavelength(*excitation, place.excitation));
            // Where two excitations of 488 and 561 meet one emission of 520, both channels show
            // 520, and alsoShown tells them apart as 488 and 561.
            light.shown = light.emission ? light.emission : light.excitation;
            if (excitation->numberOfElements >= 2 && light.emission)
                light.alsoShown = light.excitation;
        } else {
            if (std::size_t(c) < element.emissionLeft.size())
                light.excitation = element.emissionLeft[std::size_t(c)];
            light.shown = light.emission;
        }
        // An emission from the record's own filters tells it apart; a step's wavelength is the
        // same for every record at that step.
        const bool ownEmission = light.emission && !emissionSwept;
        // With 2 records and 3 emission steps, channels 2 and 3 share the wavelength of step 1, so
        // they are numbered 1 and 2.
        if (sweeps && layout.channelRecords >= 2 && light.shown && !ownEmission)
            light.record = place.record + 1;
    }
    return lights;
}

// Takes the frame number apart along frameAxes, fastest first. With 10 focus planes, 3 tiles and 4
// times, frame 57 is z 7, tile 2 and time 1. LocateLifPlane divides in the same way, and the two
// must agree or planes would be described at the wrong place. A kind without an axis keeps index
// 0.
LifFramePlace LifPlaceOfFrame(const LifSetLayout& layout, std::int32_t frame)
{
    LifFramePlace place;
    std::int32_t rest = frame;
    for (const LifFrameAxis& axis : layout.frameAxes) {
        // An axis of no elements counts as one, as in the claims, so that it does not divide by
        // zero.
        const std::int32_t count = std::max(axis.count, 1);
        const std::int32_t index = rest % count;
        rest /= count;
        if (axis.kind == LifFrameAxisKind::Stack)
            place.z = index;
        else if (axis.kind == LifFrameAxisKind::Time)
            place.t = index;
        else
            place.tile = index;
    }
    return place;
}

std::uint64_t LifPlane::FileRowSpan() const
{
    // Returning early for an empty row keeps `pixels - 1` from wrapping. Otherwise 4 pixels of 2
    // bytes, 6 apart, span 3 * 6 + 2 = 20 bytes, with no gap counted after the last.
    if (filePixelBytes == 0 || imageRowBytes == 0)
        return imageRowBytes;
    const std::uint64_t pixels = imageRowBytes / pixelBytes;
    return CheckedSum<std::uint64_t>(CheckedProduct<std::uint64_t>(filePixelBytes, pixels - 1),
                                     pixelBytes);
}

std::uint64_t LifPlane::Extent() const
{
    // The last row adds only its span, not a full stride: 100 rows of 1000 bytes at a stride of
    // 1024 reach 99 * 1024 + 1000 = 102,376 bytes.
    if (rows <= 0)
        return 0;
    try {
        return CheckedSum<std::uint64_t>(
            CheckedProduct<std::uint64_t>(fileRowBytes, std::uint64_t(rows - 1)), FileRowSpan());
    } catch (const Error& error) {
        // The numbers come from the file, so an overflow is reported as damaged data; other errors
        // keep their code.
        Throw(error.Code() == kArithmeticOverflow ? kCorruptSetData : error.Code(), error.Detail());
    }
}

LifPlane LocateLifPlane(const LifElement& element, const LifSetLayout& layout, std::int32_t channel,
                        std::int32_t frame)
{
    try {
        std::int64_t offset = ChannelOffset(element, layout, channel);
        std::int32_t rest = frame;
        for (const LifFrameAxis& axis : layout.frameAxes) {
            const std::int32_t count = std::max(axis.count, 1);
            // With increments of 2000 for Z over 10 planes and 20,000 for time, frame 23 adds 3 *
            // 2000 + 2 * 20,000 = 46,000. Each axis uses its own increment, so the file may store
            // them in an order other than the set's.
            offset = CheckedSum(offset, CheckedProduct(std::int64_t{rest % count}, axis.bytesInc));
            rest /= count;
        }
        const std::int64_t bits = std::max(layout.BitsOf(channel), 0);
        const std::int64_t sizeX = std::max(layout.sizeX, 0);
        const std::int64_t samples = layout.colorModel == LifColorModel::Gray ? 1 : 3;
        const std::int64_t fileRow = layout.rowBytes != 0 ? layout.rowBytes : bits * sizeX / 8;
        // Bits are rounded up to whole bytes, so 12 bits take 2, and a colour pixel counts all
        // three samples.
        const std::int64_t pixel = CheckedProduct((bits + 7) / 8, samples);
        // Pixels further apart than their bytes leave room for those of other channels.
        const bool spaced = layout.pixelBytes > pixel && pixel > 0;
        // The casts keep their values because MakeLifSetLayout has refused negative increments. An
        // X increment of 4 for pixels of 2 bytes gives filePixelBytes 4; an increment of 2 gives
        // 0, which selects the plain reads.
        return {.offset = std::uint64_t(offset),
                .fileRowBytes = std::uint64_t(fileRow),
                .imageRowBytes = std::uint64_t(CheckedProduct(sizeX, pixel)),
                .rows = std::max(layout.sizeY, 0),
                .pixelBytes = std::uint64_t(pixel),
                .filePixelBytes = spaced ? std::uint64_t(layout.pixelBytes) : 0};
    } catch (const Error& error) {
        Throw(error.Code() == kArithmeticOverflow ? kCorruptSetData : error.Code(), error.Detail());
    }
}

// Counts an element without channels as one channel, exactly as CheckLifClaims does for the
// element at hand, so that the running totals and the new claim are in the same terms.
void LifFileClaims::Add(const LifSetLayout& layout)
{
    frames += std::uint64_t(layout.claimedFrames);
    channels += std::uint64_t(std::max(layout.channelCount, 1));
}

void CheckLifClaims(const LifElement& element, const LifSetLayout& layout,
                    const LifMemoryBlock* block, std::uint64_t fileSize,
                    const LifFileClaims& before)
{
    Require(layout.claimedFrames <= kSetPlaneLimit, kSetOptionsNotSupported,
            "A set holds at most 16,777,216 planes.");
    Require(before.channels + std::uint64_t(std::max(layout.channelCount, 1)) <=
                std::uint64_t(kFileChannelLimit),
            kSetOptionsNotSupported, "The sets of a file hold at most 131,072 channels together.");
    const std::uint64_t framesBefore = before.frames;
    // Without a block there is nothing narrower to hold the claim against than the whole file.
    const std::uint64_t available = block ? BytesInFile(*block, fileSize) : fileSize;
    Require(FramesFit(element, layout, layout.claimedFrames, available), kCorruptSetHeader,
            "The element claims more planes than its memory block holds.");
    // Every plane takes a byte of the file at least, whichever element it is described for.
    Require(framesBefore <= fileSize &&
                std::uint64_t(layout.claimedFrames) <= fileSize - framesBefore,
            kCorruptSetHeader, "The elements claim more planes than the file holds.");
    // Comes last, so an element that claims too much is reported for that even when another of its
    // axes is empty.
    RequireElementsOnEachAxis(layout);
}

void CheckLifPlanes(const LifElement& element, const LifSetLayout& layout,
                    const LifMemoryBlock* block, std::uint64_t fileSize, LifPlanesInFile inFile)
{
    Require(layout.hasX && layout.hasY, kSetOptionsNotSupported,
            "The element has no X dimension or none for its rows.");
    Require(!layout.hasUnreadDimension, kSetOptionsNotSupported,
            "The element has a dimension of a kind that is not read.");
    RequireElementsOnEachAxis(layout);
    Require(block, kCorruptSetData, "The element's memory block is not in the file.");
    // Without planes or channels there is no last plane to locate, and `planeCount - 1` would be a
    // negative frame.
    if (layout.planeCount == 0 || layout.channelCount == 0)
        return;
    // The last plane of the last wavelengths of each record reaches furthest into the block.
    const std::uint64_t available = BytesInFile(*block, fileSize);
    const bool all = inFile == LifPlanesInFile::All;
    // When every byte is needed the limit is what the file really holds of the block; otherwise it
    // is the size the block states, and the end of the file counts only through FramesFit below.
    const std::uint64_t limit = all ? available : block->size;
    const std::int32_t records = std::max(layout.channelRecords, 1);
    // With 2 records and 12 channels this visits 10 and 11, the records at the last step of both
    // sweeps. As no increment is negative, earlier steps and frames of the same record start no
    // later, and their planes are of the same size.
    for (std::int32_t c = layout.channelCount - records; c < layout.channelCount; ++c) {
        const LifPlane last = LocateLifPlane(element, layout, c, layout.planeCount - 1);
        const bool inBlock = last.offset <= limit && last.Extent() <= limit - last.offset;
        Require(inBlock, kCorruptSetData,
                all ? "A plane of the element ends past the file."
                    : "A plane of the element ends past its memory block.");
    }
    Require(FramesFit(element, layout, layout.frameTotal, available), kCorruptSetData,
            "The element has more planes than its memory block holds.");
}

void ReadLifPlane(const File& file, const LifMemoryBlock& block, const LifPlane& plane,
                  MutableByteSpan target)
{
    Require(target.size() == plane.ImageBytes(), E_INVALIDARG);
    // The row readers step forward by fileRowBytes and copy imageRowBytes, so the stride must
    // cover the row. A single row has no next one to overlap.
    Require(plane.rows <= 1 || plane.fileRowBytes >= plane.imageRowBytes, kCorruptSetData,
            "The rows of a plane overlap.");
    const std::uint64_t extent = plane.Extent();
    Require(plane.offset <= block.size && extent <= block.size - plane.offset, kCorruptSetData,
            "A plane does not lie inside its memory block.");
    const std::uint64_t position = block.offset + plane.offset;
    // Spaced pixels are handled first, because their rows need gathering whatever the row stride
    // is. Next come padded rows; a lone row, or rows that already touch, falls through to the
    // single read.
    if (plane.filePixelBytes != 0 && plane.imageRowBytes != 0)
        return ReadSpacedPixels(file, position, plane, target);
    if (plane.rows > 1 && plane.fileRowBytes != plane.imageRowBytes)
        return ReadSpacedRows(file, position, plane, target);
    Require(file.ReadSomeAt(position, target) == target.size(), kCorruptSetData,
            "The file ends inside a plane.");
}

} // namespace hx::imagesets
