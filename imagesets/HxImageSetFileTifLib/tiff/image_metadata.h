#pragma once

#include "imagesets/HxImageSetFileTifLib/tiff/embedded_calibration.h"
#include "imagesets/HxImageSetFileTifLib/tiff/frame_metadata.h"
#include "imagesets/HxImageSetFileTifLib/tiff/plane_layout.h"

namespace hx::tifset {

/// What the image metadata reader is given of the file and its host.
struct MetadataSource {
    const tiff::DirectoryTags& tags;
    const PlaneLayout& layout;
    const std::filesystem::path& path;
    const CalibrationHost& host;
};

/// Copies the selected directory's texts, resolution, date, ranges, calibrations and tint into the
/// image; in our own files also the values of the optics and capture records, as attributes. Frame
/// 0 then gets the directory's frame metadata.
void ReadImageMetadata(const MetadataSource& source, MetadataState& state, const api::Image& image);

} // namespace hx::tifset
