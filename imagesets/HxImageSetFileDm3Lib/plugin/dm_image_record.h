#pragma once

#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_source_file.h"
#include "platform/com/unknown.h"

#include <array>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace hx::dm3 {

/// The set's file and plane of a frame of a set made of several DM files.
struct DmFrameSource {
    std::u16string path;
    LONG fileFrame = 0;
};

/// Of a set that holds more frames than the image: the set's length in each dimension, and the
/// source of each frame, channel after channel, Z fastest.
struct DmSetFrames {
    std::array<LONG, 7> lengths{};
    std::vector<DmFrameSource> sources;
};

/// One image of a DM file, as the sets and images made of it see it. DM dimensions 0 and 1 are
/// the width and height of every frame; 2, 3 and 4 are Z, channels and time, whatever the file
/// means by them.
struct DmImageRecord {
    /// The set made for the record, known by identity only: it is never called through this.
    IUnknown* set = nullptr;
    std::uint32_t imageIndex = 0;
    LONG width = 1;
    LONG height = 1;
    LONG zPlanes = 1;
    LONG channels = 1;
    LONG timePoints = 1;
    LONG planeCount = 1;
    /// -1 until the record's images are made, then the plane count.
    LONG planesLoaded = -1;
    /// In micrometres, one for each Z plane, or none.
    std::vector<double> zPositions;
    /// Only of a set made larger than the image, which only the one image of a file can be; a
    /// file of many images keeps nothing for it.
    std::shared_ptr<const DmSetFrames> setFrames;

    LONG FramesPerChannel() const { return planeCount / channels; }
};

/// Whether a scale of a file is a step between places: a finite number other than 0, without
/// which the file gives no calibration.
bool IsStep(double scale);

/// The base name of a path: between its last '/' and its last '.', empty where the '.' lies in a
/// folder's name. 52015 without a '.'.
std::u16string SetBaseName(std::u16string_view path);

/// The names of the sets of a file: its base name alone for a file of one image, else the base
/// name, " - " and "Set %d" of the string table for each, numbered from 1. The table's text is
/// split once around the number rather than formatted for every set.
class DmSetNames {
public:
    DmSetNames() = default;
    DmSetNames(std::u16string_view baseName, std::size_t images);

    std::u16string Of(std::uint32_t image) const;
    /// The same into `name`, whose room serves the names of all the sets.
    void Write(std::uint32_t image, std::u16string& name) const;

private:
    bool numbered_ = false;
    std::u16string head_;
    std::u16string tail_;
};

/// An image of a file that cannot be described, and why.
struct DmRefusedImage {
    std::uint32_t imageIndex = 0;
    std::exception_ptr reason;
};

/// A record of each image of a file that can be described and the reason of each that cannot,
/// both in the file's order, the file's count of images, and the names of their sets.
struct DmFileScan {
    std::vector<DmImageRecord> records;
    std::vector<DmRefusedImage> refused;
    std::uint32_t imageCount = 0;
    /// The images after the last refused one that were not looked at, since a file may leave out
    /// only so many one by one.
    std::uint32_t unscanned = 0;
    DmSetNames names;
};

/// The most images of a file that are refused one by one; those after the last are left out
/// together, so that a small file of millions of images that say nothing true stays quick.
inline constexpr std::size_t kMostRefusedImages = 1000;

/// Describes every image of the file. A size of 0, or one beyond 2^31 - 1, or frames whose bytes
/// exceed 2^63, is a corrupt header (52008). An image whose own tags the reader refuses costs
/// only itself, up to kMostRefusedImages of them; when every image looked at is refused, the first
/// reason is the scan's. A file of neither images nor thumbnails is 52014.
DmFileScan ScanImages(DmSourceFile& file, std::u16string_view baseName);

} // namespace hx::dm3
