#pragma once

// What a frame file says of its image and of each frame, beside the pixels: the texts and ranges
// of every TIFF file, and in our own files the records of optics and capture settings, the tint,
// the stage positions, the time point and the intensity calibration.

#include "common/tiff/private_tags.h"
#include "imagesets/HxImageSetFileHxsLib/frames/frame_file_reader.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image.h"

#include <optional>

namespace hx::imagesets {

/// The host objects that calibrations are made with.
struct MetadataHost {
    api::Engine engine;
    IUnknown* parent = nullptr;
};

/// Gives a calibration the unit that a frame file names: the host's own for the names of the
/// length units, where "dm" stands for millimetres and "mil" for inches as the files have always
/// meant them; any other name becomes the unit's own name, with no conversion. Whether the unit is
/// the host's.
bool SetCalibrationUnit(const api::SpatialCalib& calibration, std::string_view unit);

/// The values that a directory of floating-point samples spans, as its file records them; nothing
/// for integer samples.
std::optional<tiff::FloatRangeRecord> GetFloatRange(const tiff::DirectoryTags& tags);

/// Copies what frame `frame` of the open file says of its image onto `image`: the artist, the
/// copyright and software, the dots per inch, make and model, the value and display ranges; in our
/// own files, unless the directory holds properties of its own, the optics and capture values, the
/// tint and the intensity calibration. The image's frames are left: each has its own frame's. The
/// set names and describes its images itself, so the document name and description are left.
/// What cannot be read is left out.
void ReadImageMetadata(FrameFileReader& file, std::int32_t frame, const api::Image& image,
                       const MetadataHost& host);

/// The stage position, time point, site and distance from the coverslip that frame `frame` of our
/// own file gives, onto `target`. What cannot be read is left out. Whether the file gave the
/// frame a Z position.
bool ReadFrameMetadata(FrameFileReader& file, std::int32_t frame, const api::Frame& target);

} // namespace hx::imagesets
