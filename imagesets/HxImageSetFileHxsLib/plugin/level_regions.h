#pragma once

#include "imagesets/HxImageSetFileHxsLib/frames/frame_file_reader.h"
#include "imagesets/HxImageSetFileHxsLib/reader/set_file_reader.h"

#include <memory>

namespace hx::imagesets {

using PixelArea = HXU::tCHxRect<std::int32_t>;

/// Reads rectangles of the resolution levels of a set whose frames are the fields of those
/// levels: a level is one frame, or tiles laid out on a regular grid or placed one by one by its
/// scan positions. Only the tiles that meet a rectangle are read, and each frame file stays open
/// while reads name it.
class LevelRegions {
public:
    explicit LevelRegions(std::shared_ptr<const OpenedSet> set);
    ~LevelRegions();

    /// Fills `destination`, whose lines hold the area's width of `pixelBytes` each, with `area`
    /// of `level`, in the level's pixels. Where no tile lies the pixels are 0. A frame file of
    /// another shape than its frame source says is 52009.
    void Read(const ResolutionLevelEntry& level, const PixelArea& area, std::size_t pixelBytes,
              MutableByteSpan destination);
    void Close() { file_.Close(); }

private:
    struct Tile {
        const FrameSourceEntry* source;
        PixelArea area;
    };

    void ReadTile(const Tile& tile, const PixelArea& area, std::size_t pixelBytes,
                  MutableByteSpan destination);
    std::vector<Tile> TilesMeeting(const ResolutionLevelEntry& level, const PixelArea& area);
    const std::vector<Tile>& PlacedTiles(const ResolutionLevelEntry& level);

    std::shared_ptr<const OpenedSet> set_;
    FrameFileReader file_;
    /// The tiles of each level that its scan positions place, found once.
    std::vector<std::optional<std::vector<Tile>>> placed_;
};

} // namespace hx::imagesets
