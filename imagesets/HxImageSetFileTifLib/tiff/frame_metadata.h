#pragma once

#include "common/tiff/directory_tags.h"
#include "common/tiff/info_records.h"
#include "interfaces/host/image.h"

#include <array>

namespace hx::tifset {

/// What the metadata readers carry from the first directory of a file to the next ones.
struct MetadataState {
    /// The last ImageDescription read.
    std::string description;
    double stageOffsetX = 0;
    double stageOffsetY = 0;
    /// The date of the image, for frames without one; 0 until known.
    DATE imageDate = 0;
    /// Exposure, gain, offset and gamma that the image's record gives for all its frames.
    std::array<bool, 4> imageCaptureSettings{};
};

/// Copies the selected directory's date, stage position, time point and frame record into one frame
/// of the image.
void ReadFrameMetadata(const tiff::DirectoryTags& tags, const MetadataState& state,
                       const api::Image& image, LONG frame);

} // namespace hx::tifset
