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

/// What a dimension that runs over the frames of a channel image is to the set.
enum class LifFrameAxisKind : std::int32_t {
    /// Focus planes; the Y positions of a scan whose rows are its Z.
    Stack,
    Time,
    /// The fields of a tile scan, which are the set's positions.
    Tile,
};

struct LifFrameAxis {
    LifFrameAxisKind kind;
    std::int32_t count = 1;
    std::int64_t bytesInc = 0;
};

/// The dimensions of an element, put in the terms of an image set. Sizes of absent dimensions
/// are 0; steps and origins are in the file's units but for Z, which is in micrometres, and
/// wavelengths, which are in nanometres.
///
/// The rows of an image are the first of the Y and Z dimensions that the element lists: an XZ
/// scan shows its Z as rows, and the Y of an XZY scan is then its stack of planes.
struct LifSetLayout {
    std::int32_t sizeX = 0;
    /// Of the rows' dimension.
    std::int32_t sizeY = 0;
    /// Of the stack's dimension.
    std::int32_t sizeZ = 0;
    std::int32_t sizeT = 0;
    std::int32_t sizeLambda = 0;
    std::int32_t sizeExcitation = 0;
    std::int32_t sizeTiles = 0;
    LifColorModel colorModel = LifColorModel::Gray;
    /// Of the first channel; 0 without channels.
    std::int32_t commonBits = 0;
    /// Of every channel, when they differ; else empty.
    std::vector<std::int32_t> channelBits;
    /// From one row to the next; 0 when the element has no dimension for its rows.
    std::int64_t rowBytes = 0;
    /// From one pixel to the next, as the X dimension gives it.
    std::int64_t pixelBytes = 0;
    /// The frames of each channel image: the product of its frame axes.
    std::int32_t planeCount = 1;
    /// The channel images of the set: each channel record at each emission and excitation
    /// wavelength of a sweep, the record varying fastest.
    std::int32_t channelCount = 0;
    /// The records that the channel images cycle through: 1 for a colour image.
    std::int32_t channelRecords = 0;
    /// The frames of all channel images.
    std::int32_t frameTotal = 0;
    /// The frames that the counts claim, a count of none taken as one: an axis of no elements
    /// leaves a set without frames, but the times, channels and positions of the others are still
    /// described.
    std::int32_t claimedFrames = 0;
    /// In the order of the frames, fastest first: Z, then tiles, then time, as the set lays them.
    std::vector<LifFrameAxis> frameAxes;

    double originX = 0;
    double originY = 0;
    double stepX = 0;
    double stepY = 0;
    /// The rows' dimension's unit as the file names it.
    std::u16string unitY;
    double originZ = 0;
    double stepZ = 0;
    double originT = 0;
    double stepT = 0;
    double zUnitFactor = 1;
    /// The stack's dimension as the file gives it.
    float zOrigin = 0;
    float zLength = 0;

    /// As the file gives them, which is in bytes from one wavelength to the next.
    std::int64_t lambdaBytes = 0;
    std::int64_t excitationBytes = 0;

    bool hasX = false;
    /// Whether the element has a dimension for the rows.
    bool hasY = false;
    /// Whether the rows are the element's Z.
    bool rowsFromZ = false;
    /// Whether a dimension of several elements is of a kind that no frame or channel stands for.
    bool hasUnreadDimension = false;

    /// Of channel image c.
    std::int32_t BitsOf(std::int32_t channel) const;
    /// All the pixel bytes of the set, were its planes to lie apart.
    std::uint64_t DataSize() const;
};

/// Counts of fewer than no elements, negative byte increments, or more planes than an image can
/// have, are kCorruptSetHeader; more planes than a set can hold are kSetOptionsNotSupported.
LifSetLayout MakeLifSetLayout(const LifElement& element);

/// The wavelengths in nanometres of a channel image: the emission from the element's wavelength
/// dimension, else from its emission filters; the excitation from its excitation dimension, else
/// from the filters' other band edges.
struct LifChannelLight {
    std::optional<double> emission;
    std::optional<double> excitation;
    /// What names and tints the channel: its emission, else the step of an excitation sweep.
    std::optional<double> shown;
    /// What names the channel after `shown`: the excitation, where the element steps through
    /// excitations at each emission, swept or its record's own, so that no two of its channels are
    /// named alike.
    std::optional<double> alsoShown;
    /// What names the channel before its wavelengths: the number of its channel record in the
    /// element, from 1, where several records meet at each step of a sweep and the step's
    /// wavelengths are all that would name them.
    std::optional<std::int32_t> record;
};

/// Of every channel image of the set, in one pass.
std::vector<LifChannelLight> LifChannelLights(const LifElement& element,
                                              const LifSetLayout& layout);

/// The indices along the frame axes of frame f of a channel image.
struct LifFramePlace {
    std::int32_t z = 0;
    std::int32_t t = 0;
    std::int32_t tile = 0;
};

LifFramePlace LifPlaceOfFrame(const LifSetLayout& layout, std::int32_t frame);

/// Where a plane of one channel image lies in the memory block, and the rows that it makes: each
/// row of `imageRowBytes` begins `fileRowBytes` after the one before. The pixels of a row lie side
/// by side, or `filePixelBytes` apart when the channels of an element alternate pixel by pixel.
struct LifPlane {
    std::uint64_t offset = 0;
    std::uint64_t fileRowBytes = 0;
    std::uint64_t imageRowBytes = 0;
    std::int32_t rows = 0;
    /// The bytes of one pixel of the image.
    std::uint64_t pixelBytes = 0;
    /// From one pixel to the next in the file; 0 when they lie side by side.
    std::uint64_t filePixelBytes = 0;

    /// From the first byte of a row to just past its last pixel in the file.
    std::uint64_t FileRowSpan() const;
    /// From the plane's first byte to just past its last; kCorruptSetData beyond 64 bits.
    std::uint64_t Extent() const;
    std::uint64_t ImageBytes() const { return imageRowBytes * std::uint64_t(rows); }
};

/// Frame f of channel image c, its frame axes in the element's order.
LifPlane LocateLifPlane(const LifElement& element, const LifSetLayout& layout, std::int32_t channel,
                        std::int32_t frame);

/// What the sets built from a file before another claim together.
struct LifFileClaims {
    std::uint64_t frames = 0;
    std::uint64_t channels = 0;

    void Add(const LifSetLayout& layout);
};

/// Refuses what the claims of an element would cost more than its file: more frames than a set
/// can hold, or more channels than a file's sets hold with those `before`
/// (kSetOptionsNotSupported), more frames than the memory block, or a file of `fileSize` bytes
/// without it, has room for apart from each other, or more than the file has bytes with the frames
/// `before`, which may name the same block, and then an X, rows or frame axis of no elements
/// (kCorruptSetHeader).
void CheckLifClaims(const LifElement& element, const LifSetLayout& layout,
                    const LifMemoryBlock* block, std::uint64_t fileSize,
                    const LifFileClaims& before = {});

/// How much of an element's planes must lie in the file before its images are made.
enum class LifPlanesInFile {
    /// All but a part of the last: the planes that are there are read when they are asked for.
    AllButTheLast,
    /// Every byte, for images that are made whole and read at once.
    All,
};

/// Refuses, before any image is made for them, an element without an X dimension or one for its
/// rows, or with a dimension that no frame stands for (kSetOptionsNotSupported), an X, rows or
/// frame axis of no elements (kCorruptSetHeader), and planes that its memory block cannot hold
/// (kCorruptSetData): a missing block, a byte of a plane past its end, or planes that are not in a
/// file of `fileSize` bytes as `inFile` asks.
void CheckLifPlanes(const LifElement& element, const LifSetLayout& layout,
                    const LifMemoryBlock* block, std::uint64_t fileSize,
                    LifPlanesInFile inFile = LifPlanesInFile::AllButTheLast);

/// Reads the plane into `target`, of its ImageBytes, in one read when the file's rows are the
/// image's. A plane that does not lie in its block, rows that overlap and a short read are
/// kCorruptSetData.
void ReadLifPlane(const File& file, const LifMemoryBlock& block, const LifPlane& plane,
                  MutableByteSpan target);

} // namespace hx::imagesets
