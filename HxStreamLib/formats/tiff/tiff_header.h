#pragma once

// What a TIFF directory says about the image as a whole, apart from its pixels.

#include "HxStreamLib/core/stream_state.h"
#include "common/tiff/directory_tags.h"
#include "common/tiff/foreign_calibration.h"

namespace hx::stream {

/// The texts, the resolution, the ranges and the date. What the directory lacks stays as it is.
void ReadTiffMetadata(const tiff::DirectoryTags& tags, const FileLayout& layout,
                      StreamMetadata& metadata);

/// The calibrations in the private tags of one of our own files.
void ReadOwnCalibrations(const tiff::DirectoryTags& tags, StreamCalibrations& calibrations);

void ApplyPixelSize(const tiff::PixelSize& size, StreamCalibrations& calibrations);

/// Makes a spatial calibration of the resolution, if there is none and the user has asked for it.
void CalibrateFromResolution(const tiff::DirectoryTags& tags, StreamCalibrations& calibrations);

} // namespace hx::stream
