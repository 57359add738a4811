/*
 * Copies a rectangle of one resolution level from the frame files into a caller's buffer. Read
 * checks the rectangle and the buffer, lists the tiles to use, clears the buffer and lets ReadTile
 * copy each overlap. Tiles are placed by grid arithmetic, by scan positions kept per level in
 * `placed_`, or at the origin for a level of one frame. They hold plain pointers into the set's
 * record, which `set_` keeps alive. Reads change `placed_` and `file_`, so those on one object
 * must come one after another.
 */
#include "imagesets/HxImageSetFileHxsLib/plugin/level_regions.h"

#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileHxsLib/plugin/set_frames.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/set_positions.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace hx::imagesets {
namespace {

/// The scan kind of tiles that lie on a regular grid, found by arithmetic.
constexpr LONG kRegularGrid = 1;

SetIndices LevelLocation(const ResolutionLevelEntry& level, std::int32_t tile)
{
    SetIndices location{};
    location[kUser1Kind] = level.index;
    location[kScanKind] = tile;
    return location;
}

// Counts a partly filled last tile as a whole one: 1000 pixels in tiles of 256 give 1255 / 256 =
// 4, and 1024 also give 4. `b` must be above 0.
std::int32_t CeilDiv(std::int64_t a, std::int64_t b)
{
    return std::int32_t((a + b - 1) / b);
}

/// The pixels of a tile of the source's size from (left, top). The size comes from the set file, so
/// a tile that would end past the last pixel that any level can have is damage.
PixelArea TileArea(std::int64_t left, std::int64_t top, const FrameSourceEntry& source)
{
    Require(source.xSize >= 0 && source.ySize >= 0, kCorruptSetHeader,
            "the set file gives its frames no size");
    // Worked out in 64 bits so that the range check sees the true end. Ends are inclusive: a tile
    // 256 wide at 512 ends at 767, and one of width 0 at 0 ends at -1.
    const std::int64_t right = left + source.xSize - 1;
    const std::int64_t bottom = top + source.ySize - 1;
    Require(std::in_range<std::int32_t>(right) && std::in_range<std::int32_t>(bottom),
            kCorruptSetData, "a tile of the level ends past the last pixel that a level can have");
    return {std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom)};
}

} // namespace

LevelRegions::LevelRegions(std::shared_ptr<const OpenedSet> set) : set_(std::move(set)) {}

LevelRegions::~LevelRegions() = default;

void LevelRegions::Read(const ResolutionLevelEntry& level, const PixelArea& area,
                        std::size_t pixelBytes, MutableByteSpan destination)
{
    Require(!area.IsEmpty() && area.left >= 0 && area.top >= 0, E_INVALIDARG,
            "the rectangle starts outside the level");
    const std::size_t lineBytes = std::size_t(area.Width()) * pixelBytes;
    Require(destination.size() >= lineBytes * std::size_t(area.Height()), E_INVALIDARG,
            "the rectangle does not fit its destination");
    // Cut to exactly the rectangle, so that clearing leaves the bytes behind it untouched.
    destination = destination.first(lineBytes * std::size_t(area.Height()));
    std::vector<Tile> tiles;
    if (level.tileCount < 1) {
        const FrameSourceEntry* source = set_->record.FindFrameAt(LevelLocation(level, 0));
        if (source)
            tiles.push_back({source, TileArea(0, 0, *source)});
    } else {
        tiles = TilesMeeting(level, area);
    }
    // Gaps between tiles, and the edges of a level larger than its tiles, read as 0.
    std::memset(destination.data(), 0, destination.size());
    // Where tiles overlap, the one later in the list overwrites the earlier.
    for (const Tile& tile : tiles)
        ReadTile(tile, area, pixelBytes, destination);
}

std::vector<LevelRegions::Tile> LevelRegions::TilesMeeting(const ResolutionLevelEntry& level,
                                                           const PixelArea& area)
{
    const api::SetResolutions& resolutions = set_->resolutions;
    Require(resolutions, E_POINTER, "the set has no resolution levels");
    const api::ScanPositions grid = resolutions.Item(level.index).ScanPositions();
    std::vector<Tile> tiles;
    if (grid.ScanType() != kRegularGrid) {
        for (const Tile& tile : PlacedTiles(level))
            if (tile.area.Meets(area))
                tiles.push_back(tile);
        return tiles;
    }
    const std::int32_t tw = level.tileWidth;
    const std::int32_t th = level.tileHeight;
    Require(tw > 0 && th > 0, kCorruptSetHeader, "the level's tiles have no size");
    const std::int32_t across = CeilDiv(level.width, tw);
    const std::int32_t down = CeilDiv(level.height, th);
    // Dividing finds the first and last tile without a search, and needs the area's left and top
    // to be at least 0, as Read requires. With tiles 256 wide, x from 300 to 600 gives columns 1
    // to 2.
    for (std::int32_t ty = area.top / th; ty < down && ty <= area.bottom / th; ++ty)
        for (std::int32_t tx = area.left / tw; tx < across && tx <= area.right / tw; ++tx) {
            // Tiles are numbered row by row: column 2 of row 1 in a level 4 tiles across is 2 + 1
            // * 4 = 6.
            const std::int32_t index = tx + ty * across;
            if (const FrameSourceEntry* source =
                    set_->record.FindFrameAt(LevelLocation(level, index)))
                tiles.push_back(
                    {source, TileArea(std::int64_t{tx} * tw, std::int64_t{ty} * th, *source)});
        }
    return tiles;
}

// The returned reference lasts until a call for a higher level index grows `placed_`.
const std::vector<LevelRegions::Tile>& LevelRegions::PlacedTiles(const ResolutionLevelEntry& level)
{
    if (placed_.size() <= std::size_t(level.index))
        placed_.resize(std::size_t(level.index) + 1);
    std::optional<std::vector<Tile>>& placed = placed_[std::size_t(level.index)];
    if (placed)
        return *placed;
    Variant xs;
    Variant ys;
    set_->resolutions.Item(level.index).ScanPositions().Locations(xs, ys);
    const HXU::ArrayArgument<double> x(xs);
    const HXU::ArrayArgument<double> y(ys);
    placed.emplace();
    for (std::size_t j = 0; j < std::min(x.size(), y.size()); ++j) {
        // The scan index is the position's own number, so a skipped one does not shift those after
        // it.
        const FrameSourceEntry* source =
            set_->record.FindFrameAt(LevelLocation(level, std::int32_t(j)));
        // A position that is not a pixel of the level places nothing.
        if (!source || !(x[j] >= 0 && y[j] >= 0 && x[j] < 1 << 30 && y[j] < 1 << 30))
            continue;
        // The test above is negated so that NaN fails it too, and its bound of 1 << 30 keeps the
        // rounded value within 32 bits.
        const auto left = std::int32_t(std::lround(x[j]));
        const auto top = std::int32_t(std::lround(y[j]));
        placed->push_back({source, TileArea(left, top, *source)});
    }
    return *placed;
}

void LevelRegions::ReadTile(const Tile& tile, const PixelArea& area, std::size_t pixelBytes,
                            MutableByteSpan destination)
{
    PixelArea part = tile.area;
    if (!part.Intersect(area))
        return;
    const FrameSourceEntry& source = *tile.source;
    const FrameShape shape = ShapeOfEntry(source);
    Require(std::size_t(shape.samplesPerPixel) * std::size_t(shape.bytesPerSample) == pixelBytes,
            kCorruptSetData, "a tile holds pixels of another type than its level");
    const std::size_t pitch = std::size_t(area.Width()) * pixelBytes;
    file_.Open(FindFramePath(source.filePath, set_->record.folder));
    PixelArea inTile = part;
    inTile.Offset(-tile.area.left, -tile.area.top);
    // The first byte of the overlap in the destination. For an area from (300, 200), 300 wide at 2
    // bytes a pixel, the pitch is 600; a tile at (512, 256) starts at 56 * 600 + 212 * 2 = 34024.
    const std::size_t offset =
        std::size_t(part.top - area.top) * pitch + std::size_t(part.left - area.left) * pixelBytes;
    // A negative frame number reads the file's first frame.
    file_.ReadFrameArea(std::max(source.fileFrame, 0), shape, inTile, destination.subspan(offset),
                        pitch);
}

} // namespace hx::imagesets
