#pragma once

// How the pixels of one element lie in its memory block, and what image set they make.

#include "imagesets/HxImageSetFileLifLib/container/lif_description.h"
#include "platform/base/byte_order.h"

#include <optional>

namespace hx {
class File;
}

namespace hx::imagesets {

struct LifMemoryBlock;

enum class LifColorModel : std::int32_t {
    Gray = 1,
    Rgb = 4,
    Bgr = 5,
};

/// The dimensions of an element, put in the terms of an image set. Sizes of absent dimensions
/// are 0; steps and origins are in the file's units but for Z, which is in micrometres, and
/// wavelengths, which are in nanometres.
struct LifSetLayout {
    std::int32_t sizeX = 0;
    std::int32_t sizeY = 0;
    std::int32_t sizeZ = 0;
    std::int32_t sizeT = 0;
    std::int32_t sizeLambda = 0;
    LifColorModel colorModel = LifColorModel::Gray;
    /// Of the first channel; 0 without channels.
    std::int32_t commonBits = 0;
    /// Of every channel, when they differ; else empty.
    std::vector<std::int32_t> channelBits;
    /// From one row to the next; 0 when the element has no Y dimension.
    std::int64_t rowBytes = 0;
    /// The frames of each channel image: Z positions times time points.
    std::int32_t planeCount = 1;
    /// The channel images of the set.
    std::int32_t channelCount = 0;
    /// The frames of all channel images.
    std::int32_t frameTotal = 0;

    double originX = 0;
    double originY = 0;
    double stepX = 0;
    double stepY = 0;
    double originZ = 0;
    double stepZ = 0;
    double originT = 0;
    double stepT = 0;
    double zUnitFactor = 1;
    /// The Z dimension as the file gives it.
    float zOrigin = 0;
    float zLength = 0;

    /// As the file gives them, which is in bytes from one plane, time or wavelength to the next.
    std::int64_t zBytes = 0;
    std::int64_t tBytes = 0;
    std::int64_t lambdaBytes = 0;

    bool hasX = false;
    bool hasY = false;

    /// Of channel image c.
    std::int32_t BitsOf(std::int32_t channel) const;
    /// All the pixel bytes of the set.
    std::uint64_t DataSize() const;
};

/// Counts of fewer than no elements, or of more planes than an image can have, are
/// kCorruptSetHeader.
LifSetLayout MakeLifSetLayout(const LifElement& element);

/// The wavelength in nanometres of channel image c: from the element's wavelength dimension, else
/// its emission filters; nothing when neither says.
std::optional<double> LifChannelWavelength(const LifElement& element, std::int32_t channel);

/// Where a plane of one channel image lies in the memory block, and the rows that it makes.
struct LifPlane {
    std::uint64_t offset = 0;
    std::uint64_t fileRowBytes = 0;
    std::uint64_t imageRowBytes = 0;
    std::int32_t rows = 0;

    std::uint64_t FileBytes() const { return fileRowBytes * std::uint64_t(rows); }
    std::uint64_t ImageBytes() const { return imageRowBytes * std::uint64_t(rows); }
};

/// Frame f of channel image c: Z varies fastest, then time.
LifPlane LocateLifPlane(const LifElement& element, const LifSetLayout& layout, std::int32_t channel,
                        std::int32_t frame);

/// Refuses, before any image is made for them, an element without an X and a Y dimension
/// (kSetOptionsNotSupported) and planes that its memory block cannot hold (kCorruptSetData):
/// a missing block, a last plane past its end, or more planes than the block has room for in a
/// file of `fileSize` bytes, of which the last plane may lack a part.
void CheckLifPlanes(const LifElement& element, const LifSetLayout& layout,
                    const LifMemoryBlock* block, std::uint64_t fileSize);

/// Reads the plane into `target`, of its ImageBytes, in one read when the file's rows are the
/// image's. A plane that does not lie in its block, rows shorter than the image's and a short read
/// are kCorruptSetData.
void ReadLifPlane(const File& file, const LifMemoryBlock& block, const LifPlane& plane,
                  MutableByteSpan target);

} // namespace hx::imagesets
