#pragma once

#include "interfaces/host/image.h"
#include "interfaces/host/image_sets.h"
#include "tools/hx/description_writer.h"

namespace hx::cli {

/// "uint8", "uint16", "float32" and so on.
std::string SampleTypeOf(const api::Image& image);

/// The raw and calibrated values in turn of the image's intensity calibration; null without one.
Json IntensityPointsOf(const api::Image& image);

/// The field "levels": the storage's levels of an image, or the image itself as the one level,
/// with the width, height and downsample of each.
void WriteLevels(DescriptionWriter& writer, const api::Image& image);

/// The field "sets", one item for each set: its size and dimensions, its channels, where and
/// when its planes were taken, its pixel size and its resolution levels, as the library that
/// opened it tells them.
void WriteSets(DescriptionWriter& writer, const api::ImageSets& sets);

} // namespace hx::cli
