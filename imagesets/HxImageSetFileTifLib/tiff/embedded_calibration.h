#pragma once

#include "common/tiff/directory_tags.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/engine.h"

#include <filesystem>

namespace hx::tifset {

/// The host that calibrations are made through.
struct CalibrationHost {
    const api::Engine& engine;
    IUnknown* parent;
};

/// Offsets of the stage that an image description gives; 0 for none.
struct StageOffsets {
    double x = 0;
    double y = 0;
};

/// The spatial calibration of the selected directory, from the first source that gives one: the
/// saved calibration of tag 40201, the record of tag 40001, the pixel size of a SEM text tag, the
/// SEM side-car file beside `path`, then the lines of the description. The host's list of
/// calibrations shares it. Null when no source gives one.
///
/// A description of 10 characters or more sets `offsets`.
api::SpatialCalib ReadSpatialCalibration(const CalibrationHost& host,
                                         const tiff::DirectoryTags& tags,
                                         const std::filesystem::path& path,
                                         std::string_view description, StageOffsets& offsets);

/// The intensity calibration that tag 40202 saves; null when it is missing or does not load.
api::IntensityCalib ReadIntensityCalibration(const CalibrationHost& host,
                                             const tiff::DirectoryTags& tags,
                                             const std::filesystem::path& path);

} // namespace hx::tifset
