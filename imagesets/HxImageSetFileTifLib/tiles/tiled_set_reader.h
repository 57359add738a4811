#pragma once

// Groups of single-image files, one per tile, that an electron microscope took while it moved its
// stage: tiles with a scanning microscope's side-car each, placed by a TsunagiInfo montage or read
// as a Z series, and TIFF tiles that carry a transmission microscope's description and settings.

#include "imagesets/HxImageSetFileTifLib/tiles/microscope_sidecar.h"
#include "imagesets/HxImageSetFileTifLib/tiles/tile_decoding.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hx::tifset {

/// What a tiled set's files say of it, gathered afresh by every read.
struct TiledSet {
    TileImageKind kind = kTileNone;
    std::filesystem::path folder;
    /// Without folder, in frame order; a read lists them, a probe does not.
    std::vector<std::u16string> fileNames;
    /// The frames are tiles placed by their positions: a montage was found, or the tiles are
    /// tagged TIFF files. Otherwise they are a Z series.
    bool isTiledSet = false;
    /// The set's name: the montage's, else that of the tiles' folder.
    std::u16string comment;
    TileHeader tile;
    /// One position of each tile, of a tiled set only, in the unit of the pixel size.
    std::vector<double> xPositions;
    std::vector<double> yPositions;
    /// One position of each frame of a Z series whose names number it.
    std::vector<double> zPositions;
    double zRangeMin = 0;
    double zRangeMax = 0;
    double firstStageX = 0;
    double firstStageY = 0;
    /// In pixels.
    double overlapX = 0;
    double overlapY = 0;
    bool flipTopBottom = false;
    /// Of the first side-car or description; of the last one in a list.
    MicroscopeSettings settings;
    /// The earliest of the frames' dates; 0 without one.
    DATE startDate = 0;
    std::vector<DATE> frameDates;
    std::int32_t frameCount = 0;
    std::int32_t zCount = 1;
};

/// The set that a tile starts, probed or with everything that the builders need when `read`.
/// Nothing when it starts none.
std::optional<TiledSet> OpenTiledSet(const std::filesystem::path& tile, bool read);

/// The same for a list of tiles, whose side-cars it may hold too. Nothing for a list that is no
/// tiled set, or holds one name or names of more than one kind of image.
std::optional<TiledSet> OpenTiledSetFromList(const std::vector<std::filesystem::path>& names,
                                             bool read);

/// up10(length / pixel size): the overlap in whole tens of pixels, rounded up unless it exceeds
/// the lower ten by less than a tenth of a pixel. 0 for a pixel size of 0.
double PixelOverlap(double length, double pixelSize);

} // namespace hx::tifset
