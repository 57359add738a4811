#pragma once

// What the plug-in keeps of each set that it reads from a set file: the dimensions, the frame
// sources and where each frame of the set lies among them.

#include "imagesets/HxImageSetFileHxsLib/document/set_names.h"
#include "interfaces/host/pixel_type.types.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace hx::imagesets {

/// An index for each dimension kind.
using SetIndices = std::array<std::int32_t, kDimensionKinds>;
inline constexpr SetIndices kNoLocation = {-1, -1, -1, -1, -1, -1, -1};

/// A "Dimension" of the document; "Location" elements name it by its position in the list.
struct DimensionItem {
    int kind = 0;
    std::int32_t length = 0;
    std::u16string name;
};

/// The bits per sample that a frame of a set file may have.
inline constexpr std::int32_t kFrameBitDepths[] = {8, 12, 16, 32, 64};

/// An attribute of an image that the set file keeps, since its frame file does not: its value as
/// text, and the VARTYPE that it is read back as.
struct ImageAttribute {
    std::u16string key;
    std::uint16_t type = 0;
    std::u16string value;
};

/// Where and when a frame was taken, and with the first frame of an image that image's values.
struct FramePlace {
    std::optional<double> xPosition;
    std::optional<double> yPosition;
    std::optional<double> zPosition;
    std::optional<DATE> time;
    std::vector<ImageAttribute> imageAttributes;

    bool Empty() const { return !xPosition && !zPosition && !time && imageAttributes.empty(); }
};

/// One frame of the set, where it lies in a frame file.
struct FrameSourceEntry {
    SetIndices location{};
    /// Joined to the set folder when read; empty for a frame that only an image gave, which has no
    /// source and is left out of the index.
    std::filesystem::path filePath;
    std::int32_t fileSeries = -1;
    std::int32_t fileFrame = -1;
    std::int32_t xSize = -1;
    std::int32_t ySize = -1;
    std::int32_t dataType = -1;
    std::int32_t interpretation = -1;
    std::int32_t bitDepth = -1;
    /// What the set file says of the frame beside what its file says; null for the most frames,
    /// which it says nothing more of.
    std::shared_ptr<const FramePlace> place;

    bool HasSource() const { return !filePath.empty(); }
    /// Three for a frame of colours in either order, one for the others.
    std::int32_t SamplesPerPixel() const
    {
        return interpretation == hxpcRGB || interpretation == hxpcBGR ? 3 : 1;
    }
    /// A byte for a sample of up to 8 bits, or of a depth that the set file leaves out.
    std::int32_t BytesPerSample() const { return bitDepth <= 8 ? 1 : (bitDepth + 7) / 8; }
};

/// What a set file's display settings hold for a value that they leave out.
inline constexpr double kNoDisplayValue = -1;

/// The display settings that an "ImageChannel" gives; -1 for each that it leaves out. Every channel
/// has one, in the order of the channels.
struct ChannelDisplayEntry {
    double brightness = kNoDisplayValue;
    double contrast = kNoDisplayValue;
    double gamma = kNoDisplayValue;
    double blackLevel = kNoDisplayValue;
    double whiteLevel = kNoDisplayValue;
};

/// What a level of a resolutions description gives: its scale and its grid of tiles.
struct ResolutionDescription {
    double xResolution = 0;
    double yResolution = 0;
    std::int32_t xNumber = 0;
    std::int32_t yNumber = 0;
    double xExtent = 0;
    double yExtent = 0;
};

struct ResolutionLevelEntry {
    double xResolution = 0;
    double yResolution = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    /// 0 for a level of one tile.
    std::int32_t tileCount = 0;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    /// The level's position in the description.
    std::int32_t index = 0;
};

/// 1 when A's x resolution is greater, -1 when it is smaller, else 0.
int CompareResolutionLevels(const ResolutionLevelEntry& a, const ResolutionLevelEntry& b);

/// The levels of a resolutions description, from the coarsest to the finest; levels of one scale
/// keep their order. A level too large to count is 52008.
std::vector<ResolutionLevelEntry>
ResolutionLevelTable(const std::vector<ResolutionDescription>& descriptions);

/// How the frames of a set are laid out: none or one, a plain stack, or fields of a resolution
/// description (with bit 0 when they do not fill it).
enum SetLayoutKind : std::int32_t {
    kSingleFrameLayout = 0,
    kStackLayout = 1,
    kResolutionLayout = 16,
};

class SetRecord {
public:
    std::vector<DimensionItem> dimensions;
    std::vector<FrameSourceEntry> frameSources;
    /// From "CurrentLocation", "NavigationStart" and "NavigationEnd"; -1 for none.
    std::vector<ChannelDisplayEntry> channelDisplays;
    SetIndices currentLocation = kNoLocation;
    SetIndices navigationStart = kNoLocation;
    SetIndices navigationEnd = kNoLocation;
    /// The largest index of each kind, from the frame sources or, in a probe, the dimensions.
    SetIndices largest{};
    double xPixelSize = 0;
    double yPixelSize = 0;
    std::int32_t pixelSizeUnit = 0;
    /// The name of a unit that the table does not list; empty for a listed unit or none.
    std::u16string pixelSizeUnitName;
    /// The "Resolution" elements that a probe counted.
    std::int32_t resolutionElements = 0;
    /// The levels of the set's resolutions description, when it has one.
    std::optional<std::vector<ResolutionDescription>> resolutions;
    /// With its trailing '/'.
    std::filesystem::path folder;
    std::int32_t loadedFrames = 0;

    /// Lengths, totals, strides, levels and layout kind from the largest indices. A layout whose
    /// frame counts or keys do not fit is 52008.
    void ComputeFrameLayout();
    /// The layout, then every entry with a source under its key; a later entry of the same key
    /// replaces an earlier one.
    void BuildFrameIndex();

    /// The key of a location: what orders the set's frames.
    std::uint64_t ComputeFrameNumber(const SetIndices& location) const;
    /// The location of frame `frame` of a channel's image, Z fastest.
    SetIndices LocationOfFrame(std::int32_t channel, std::int32_t frame) const;
    /// The entry of a channel's frame; null where the set file names none.
    const FrameSourceEntry* FindFrame(std::int32_t channel, std::int32_t frame) const;
    /// The entry of a location of the set; null where the set file names none.
    const FrameSourceEntry* FindFrameAt(const SetIndices& location) const;
    /// The frame of its channel's image that entry `entry` fills; -1 for one that fills none, as
    /// one without a source or one that a later entry of its location replaced.
    std::int32_t FrameOfEntry(std::size_t entry) const;

    std::int32_t Length(int kind) const { return lengths_[std::size_t(kind)]; }
    std::int32_t Channels() const { return lengths_[kChannelKind]; }
    std::int32_t FramesPerChannel() const { return framesPerChannel_; }
    std::int32_t TotalFrames() const { return totalFrames_; }
    std::uint64_t Stride(int kind) const { return strides_[std::size_t(kind)]; }
    std::int32_t LayoutKind() const { return layoutKind_; }
    const std::vector<ResolutionLevelEntry>& Levels() const { return levels_; }
    /// The frames that the index finds.
    std::size_t IndexedFrames() const { return index_.size(); }
    /// Whether the set's frames are fields of its resolutions description.
    bool HasLevels() const { return (layoutKind_ & kResolutionLayout) != 0; }

    /// Empties what a read of the same set fills again.
    void Clear();

private:
    void ComputeStrides();

    SetIndices lengths_{1, 1, 1, 1, 1, 1, 1};
    std::array<std::uint64_t, kDimensionKinds> strides_{};
    std::int32_t framesPerChannel_ = 1;
    std::int32_t totalFrames_ = 1;
    std::int32_t layoutKind_ = kSingleFrameLayout;
    std::vector<ResolutionLevelEntry> levels_;
    std::unordered_map<std::uint64_t, std::uint32_t> index_;
};

} // namespace hx::imagesets
