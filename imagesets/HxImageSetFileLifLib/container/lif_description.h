#pragma once

// The experiment that a LIF file describes in XML: its elements, and for each the channels,
// dimensions and memory block of the image it holds.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hx {
class XmlNode;
}

namespace hx::imagesets {

struct LifChannel {
    /// 1, 2 and 3 mark the red, green and blue samples of a colour image.
    std::int32_t channelTag = 0;
    /// Bits of a sample.
    std::int32_t resolution = 0;
    std::u16string lutName;
    /// From the start of a plane in the memory block.
    std::int64_t bytesInc = 0;
};

/// The kinds of dimension, by their DimID.
enum class LifDimensionKind : std::int32_t {
    X = 1,
    Y = 2,
    Z = 3,
    Time = 4,
    Lambda = 5,
    ZAlternate = 6,
    /// The wavelength of the light that excites the sample.
    Excitation = 9,
    /// The fields of a tile scan.
    Tile = 10,
};

struct LifDimension {
    std::int32_t dimId = 0;
    std::int32_t numberOfElements = 0;
    float origin = 0;
    /// From the first element to the last.
    float length = 0;
    std::u16string unit;
    /// From one element to the next in the memory block.
    std::int64_t bytesInc = 0;

    bool Is(LifDimensionKind kind) const { return dimId == static_cast<std::int32_t>(kind); }
    bool IsZ() const { return Is(LifDimensionKind::Z) || Is(LifDimensionKind::ZAlternate); }
    /// From one element to the next; 0 for a dimension of one element.
    float Step() const;
};

/// Where the stage stood for one field of a tile scan, in metres.
struct LifTile {
    double x = 0;
    double y = 0;
};

/// One "Element" of the description. Elements without dimensions are folders.
struct LifElement {
    std::u16string name;
    std::vector<LifChannel> channels;
    std::vector<LifDimension> dimensions;
    std::u16string memoryBlockId;
    /// Band edges of the emission filters, in nanometres.
    std::vector<double> emissionLeft;
    std::vector<double> emissionRight;
    /// The fields of a tile scan, in the order of its tile dimension.
    std::vector<LifTile> tiles;

    bool HasImage() const { return !dimensions.empty(); }
    /// The last dimension for which `matches` holds, or null.
    const LifDimension*
    LastDimension(const std::function<bool(const LifDimension&)>& matches) const;
    const LifDimension* LastDimension(LifDimensionKind kind) const;
};

/// Told how far the walk of the description has come.
struct LifParseProgress {
    virtual ~LifParseProgress() = default;
    virtual void Begin(std::int64_t total) = 0;
    virtual void Step(std::int64_t position) = 0;
};

/// One element for each "Element" node in document order, however deep the nodes lie.
std::vector<LifElement> WalkLifDescription(const XmlNode& root, LifParseProgress* progress);

/// The display colour, 0x00BBGGRR, that a look-up table's name stands for; -1 for a name it does
/// not know.
std::int32_t LutNameToColor(std::u16string_view name);

} // namespace hx::imagesets
