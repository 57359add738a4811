#pragma once

#include "imagesets/HxImageSetFileTifLib/plugin/image_creation.h"
#include "imagesets/common/set_storage.h"
#include "interfaces/host/calibration.h"

#include <filesystem>
#include <string>
#include <vector>

namespace hx::tifset {

/// What the readers of folders and tiled sets, and of their side-car files, leave for the set
/// builders: the set's geometry and channels, its files, and the values of its side-cars.
struct FolderSetDescription {
    /// A folder of images, rather than tiles that a side-car describes.
    bool isFolderSet = false;
    /// Tiles placed side by side by their positions, which the host opens as one image whose
    /// frames are the tiles; a series of side-cars without a montage is none.
    bool isTiledSet = false;
    /// The set's name.
    std::u16string setComment;
    /// The source as it was given.
    std::u16string filePath;
    std::int32_t frameCount = 0;
    std::int32_t channelCount = 1;
    std::int32_t zCount = 1;
    std::int32_t timePointCount = 1;
    std::int32_t framesPerChannel = 0;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    std::vector<std::u16string> channelNames;
    /// 0x00BBGGRR, taken as they stand.
    std::vector<LONG> channelTints;
    double zRangeMin = 0;
    double zRangeMax = 0;
    /// A TileImageKind: 0 TIFF, 1 bitmap, 2 JPEG, 3 PNG.
    int tileImageKind = 0;
    /// The kind of each channel's files where the channels lie in subfolders of their own;
    /// otherwise every frame is of `tileImageKind`.
    std::vector<int> channelImageKinds;
    std::filesystem::path tileFolder;
    /// In frame order: frame f of channel c is file framesPerChannel x c + f.
    std::vector<std::u16string> tileFileNames;
    /// UTC.
    std::vector<DATE> frameDates;
    std::vector<double> zPositions;
    DATE setStartDate = 0;
    double firstTileStageX = 0;
    double firstTileStageY = 0;
    std::vector<double> tileXPositions;
    std::vector<double> tileYPositions;
    /// In pixels; none when 0 or less.
    double tileOverlapX = 0;
    double tileOverlapY = 0;
    LONG flipTopBottom = 0;
    LONG flipLeftRight = 0;
    /// The frames' channels, 1 or 3, bits of each sample, and whether the samples are
    /// floating-point numbers.
    LONG tileColourChannels = 1;
    LONG tileBitsPerSample = 8;
    bool tileFloatingPoint = false;
    /// Of the signed samples that the tiles hold raised; 0 for none.
    std::int32_t tileSignedBits = 0;
    /// 1 grey, 4 RGB.
    LONG tilePixelKind = 1;
    /// Micrometres per pixel, of the tiles' microscope; 0 when it says none.
    double pixelSize = 0;
    double semMagnification = 0;
    double semAcceleratingVoltage = 0;
    double semExtractionVoltage = 0;
    double semSuppressorVoltage = 0;
    double semEmissionCurrent = 0;
    api::SpatialCalib setCalibration;

    /// The path of a frame's own file.
    std::filesystem::path FileOf(std::int32_t channel, std::int32_t frame) const;
};

/// A folder or tiled set, whose frames each lie in their own file.
class FolderSetSource final : public imagesets::SetFrameReader {
public:
    explicit FolderSetSource(FolderSetDescription description);

    const FolderSetDescription& Description() const { return description_; }
    std::int32_t loadedFrameCount = -1;

    /// 52009 for a file that the frame cannot hold, 52003 for one that cannot be decoded.
    void ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames) override;
    /// Frames without a file, and what a smaller file leaves of its frame, are made black.
    bool WritesWholeFrames() const override { return true; }

private:
    FolderSetDescription description_;
};

/// Describes a folder or tiled set on a host set: its channels, Z positions, source, totals, first
/// location and dates.
void FillTiledImageSet(const api::ImageSet& set, const FolderSetDescription& description);

/// Gives an image of the set its calibration, the microscope's values, the position and date of
/// each frame, and a tile document its tiling hints.
void ApplyImageMetadata(const api::Image& image, const FolderSetDescription& description);

/// One image per channel over storages that read each frame from its own file; without a set, only
/// the first channel's. E_ABORT when the user cancels.
std::vector<api::Image> CreateFolderSetImages(const ImageMaking& making,
                                              const std::shared_ptr<FolderSetSource>& source,
                                              const api::ImageSet& set, LONG flags);

/// The one image of a tile document, whose frames are the tiles; the host is told that all its
/// frames are new.
api::Image CreateTileDocumentImage(const ImageMaking& making,
                                   const std::shared_ptr<FolderSetSource>& source, LONG flags);

/// A new collection through the parent, holding one set of the tiled source with its images, and
/// the plug-in recorded on it. A set that cannot be filled leaves the collection again.
api::ImageSet OpenTiledSetImageSets(const ImageMaking& making,
                                    const std::shared_ptr<FolderSetSource>& source, LONG flags);

} // namespace hx::tifset
