#include "imagesets/HxImageSetFileLifLib/container/lif_layout.h"

#include "imagesets/HxImageSetFileLifLib/container/lif_file.h"
#include "imagesets/common/messages.h"
#include "platform/base/numeric.h"
#include "platform/files/file.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace hx::imagesets {
namespace {

/// Rows that are longer in the file than in the image go through a buffer of about this size.
constexpr std::uint64_t kRowBufferBytes = 4 << 20;

struct UnitFactor {
    std::u16string_view unit;
    double factor;
};

constexpr std::array kMicrometresPer = {
    UnitFactor{u"m", 1e6},
    UnitFactor{u"mm", 1000},
    UnitFactor{u"um", 1},
    UnitFactor{u"nm", 0.001},
};

double FactorOf(std::u16string_view unit, std::span<const UnitFactor> factors)
{
    for (const UnitFactor& entry : factors)
        if (EqualsNoCase(unit, entry.unit))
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

void MultiplyPlanes(LifSetLayout& layout, const LifDimension& dimension)
{
    Require(dimension.numberOfElements >= 0, kCorruptSetHeader,
            "A dimension has fewer than no elements.");
    const auto product = std::int64_t{layout.planeCount} * dimension.numberOfElements;
    Require(product <= std::numeric_limits<std::int32_t>::max(), kCorruptSetHeader,
            "The element has more planes than an image can have.");
    layout.planeCount = std::int32_t(product);
}

void ApplyDimension(LifSetLayout& layout, const LifDimension& dimension)
{
    const double step = dimension.Step();
    if (dimension.Is(LifDimensionKind::X)) {
        layout.hasX = true;
        layout.originX = dimension.origin;
        layout.stepX = step;
        layout.sizeX = dimension.numberOfElements;
    } else if (dimension.Is(LifDimensionKind::Y)) {
        layout.hasY = true;
        layout.originY = dimension.origin;
        layout.stepY = step;
        layout.rowBytes = dimension.bytesInc;
        layout.sizeY = dimension.numberOfElements;
    } else if (dimension.IsZ()) {
        layout.zUnitFactor = FactorOf(dimension.unit, kMicrometresPer);
        layout.originZ = dimension.origin * layout.zUnitFactor;
        layout.stepZ = step * layout.zUnitFactor;
        layout.zOrigin = dimension.origin;
        layout.zLength = dimension.length;
        layout.zBytes = dimension.bytesInc;
        layout.sizeZ = dimension.numberOfElements;
        MultiplyPlanes(layout, dimension);
    } else if (dimension.Is(LifDimensionKind::Time)) {
        layout.originT = dimension.origin;
        layout.stepT = step;
        layout.tBytes = dimension.bytesInc;
        layout.sizeT = dimension.numberOfElements;
        MultiplyPlanes(layout, dimension);
    } else if (dimension.Is(LifDimensionKind::Lambda)) {
        layout.lambdaBytes = dimension.bytesInc;
        layout.sizeLambda = dimension.numberOfElements;
    }
}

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

/// A colour image's samples lie side by side, and its image starts at the first of them.
std::int64_t ChannelOffset(const LifElement& element, const LifSetLayout& layout,
                           std::int32_t channel)
{
    const std::vector<LifChannel>& records = element.channels;
    if (layout.colorModel != LifColorModel::Gray)
        return std::ranges::min(records, {}, &LifChannel::bytesInc).bytesInc;
    if (layout.sizeLambda >= 2)
        return CheckedProduct(std::int64_t{channel}, layout.lambdaBytes);
    return std::size_t(channel) < records.size() ? records[channel].bytesInc : 0;
}

void ReadCutRows(const File& file, std::uint64_t position, const LifPlane& plane,
                 MutableByteSpan target)
{
    const std::uint64_t rowsAtOnce =
        std::max<std::uint64_t>(1, kRowBufferBytes / plane.fileRowBytes);
    Bytes buffer(std::min<std::uint64_t>(rowsAtOnce, plane.rows) * plane.fileRowBytes);
    std::uint8_t* out = target.data();
    for (std::uint64_t row = 0; row < std::uint64_t(plane.rows);) {
        const std::uint64_t rows = std::min<std::uint64_t>(rowsAtOnce, plane.rows - row);
        const MutableByteSpan chunk(buffer.data(), rows * plane.fileRowBytes);
        Require(file.ReadSomeAt(position, chunk) == chunk.size(), kCorruptSetData,
                "The file ends inside a plane.");
        for (std::uint64_t i = 0; i < rows; ++i, out += plane.imageRowBytes)
            std::memcpy(out, chunk.data() + i * plane.fileRowBytes, plane.imageRowBytes);
        position += chunk.size();
        row += rows;
    }
}

} // namespace

std::int32_t LifSetLayout::BitsOf(std::int32_t channel) const
{
    return std::size_t(channel) < channelBits.size() ? channelBits[channel] : commonBits;
}

std::uint64_t LifSetLayout::DataSize() const
{
    const auto rows = std::uint64_t(std::max(sizeY, 0));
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
    for (const LifDimension& dimension : element.dimensions)
        ApplyDimension(layout, dimension);
    ApplyChannels(layout, element.channels);
    const auto records = static_cast<std::int32_t>(element.channels.size());
    if (layout.colorModel != LifColorModel::Gray)
        layout.channelCount = 1;
    else
        layout.channelCount = layout.sizeLambda >= 2 ? layout.sizeLambda : records;
    const auto frames = std::int64_t{layout.planeCount} * std::max(layout.channelCount, 1);
    Require(frames <= std::numeric_limits<std::int32_t>::max(), kCorruptSetHeader,
            "The element has more planes than a set can have.");
    layout.frameTotal = std::int32_t(frames);
    return layout;
}

std::optional<double> LifChannelWavelength(const LifElement& element, std::int32_t channel)
{
    double nanometres = 0;
    if (const LifDimension* lambda = element.LastDimension(LifDimensionKind::Lambda);
        lambda && lambda->numberOfElements >= 1) {
        const double position = lambda->origin + channel * double(lambda->Step());
        nanometres = position * FactorOf(lambda->unit, kNanometresPer);
    } else if (std::size_t(channel) < element.emissionRight.size()) {
        nanometres = element.emissionRight[channel];
    }
    return nanometres > 0 ? std::optional(nanometres) : std::nullopt;
}

LifPlane LocateLifPlane(const LifElement& element, const LifSetLayout& layout, std::int32_t channel,
                        std::int32_t frame)
{
    try {
        const std::int32_t zCount = std::max(layout.sizeZ, 1);
        const std::int64_t z = frame % zCount;
        const std::int64_t t = frame / zCount;
        const auto offset =
            CheckedSum(CheckedProduct(t, layout.tBytes), CheckedProduct(z, layout.zBytes),
                       ChannelOffset(element, layout, channel));
        const std::int64_t bits = std::max(layout.BitsOf(channel), 0);
        const std::int64_t sizeX = std::max(layout.sizeX, 0);
        const std::int64_t samples = layout.colorModel == LifColorModel::Gray ? 1 : 3;
        const std::int64_t fileRow = layout.rowBytes != 0 ? layout.rowBytes : bits * sizeX / 8;
        Require(offset >= 0 && fileRow >= 0, kCorruptSetData, "A plane lies before its block.");
        return {.offset = std::uint64_t(offset),
                .fileRowBytes = std::uint64_t(fileRow),
                .imageRowBytes = std::uint64_t(CheckedProduct(sizeX, (bits + 7) / 8, samples)),
                .rows = std::max(layout.sizeY, 0)};
    } catch (const Error& error) {
        Throw(error.Code() == kArithmeticOverflow ? kCorruptSetData : error.Code(), error.Detail());
    }
}

void CheckLifPlanes(const LifElement& element, const LifSetLayout& layout,
                    const LifMemoryBlock* block, std::uint64_t fileSize)
{
    Require(layout.hasX && layout.hasY, kSetOptionsNotSupported,
            "The element has no X or no Y dimension.");
    Require(block, kCorruptSetData, "The element's memory block is not in the file.");
    const std::uint64_t inFile = block->offset < fileSize ? fileSize - block->offset : 0;
    const std::uint64_t available = std::min(block->size, inFile);
    for (std::int32_t c = 0; c < layout.channelCount && layout.planeCount > 0; ++c) {
        const LifPlane last = LocateLifPlane(element, layout, c, layout.planeCount - 1);
        const std::uint64_t plane = std::max<std::uint64_t>(last.FileBytes(), 1);
        const auto planes = CheckedProduct<std::uint64_t>(std::uint64_t(layout.planeCount),
                                                          std::uint64_t(layout.channelCount));
        const bool fits = last.offset <= block->size &&
                          last.FileBytes() <= block->size - last.offset &&
                          planes - 1 <= available / plane;
        Require(fits, kCorruptSetData, "The element has more planes than its memory block holds.");
    }
}

void ReadLifPlane(const File& file, const LifMemoryBlock& block, const LifPlane& plane,
                  MutableByteSpan target)
{
    Require(target.size() == plane.ImageBytes(), E_INVALIDARG);
    Require(plane.fileRowBytes >= plane.imageRowBytes, kCorruptSetData,
            "The rows of a plane are shorter than those of its image.");
    const std::uint64_t fileBytes = CheckedProduct<std::uint64_t>(plane.fileRowBytes, plane.rows);
    Require(plane.offset <= block.size && fileBytes <= block.size - plane.offset, kCorruptSetData,
            "A plane does not lie inside its memory block.");
    const std::uint64_t position = block.offset + plane.offset;
    if (plane.fileRowBytes != plane.imageRowBytes)
        return ReadCutRows(file, position, plane, target);
    Require(file.ReadSomeAt(position, target) == target.size(), kCorruptSetData,
            "The file ends inside a plane.");
}

} // namespace hx::imagesets
