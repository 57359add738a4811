#pragma once

#include "interfaces/host/image.h"
#include "interfaces/host/image_sets.h"

#include <nlohmann/json.hpp>

namespace hx::cli {

using Json = nlohmann::ordered_json;

/// "uint8", "uint16", "float32" and so on.
std::string SampleTypeOf(const api::Image& image);

/// The raw and calibrated values in turn of the image's intensity calibration; null without one.
Json IntensityPointsOf(const api::Image& image);

/// The storage's levels of an image, or the image itself as the one level: width, height and
/// downsample each.
Json LevelsOf(const api::Image& image);

/// A set: its size and dimensions, its channels, where and when its planes were taken, its pixel
/// size and its resolution levels, as the library that opened it tells them.
Json DescribeSet(const api::ImageSet& set);

/// Each set, as `DescribeSet` describes it.
Json DescribeSets(const api::ImageSets& sets);

/// An empty object with room for this many fields, filled in order by `emplace`: one grown from
/// nothing copies every field it holds, nested ones too, each time it grows.
Json ObjectOf(std::size_t fields);

/// An empty array with room for this many elements.
Json ArrayOf(std::size_t elements);

} // namespace hx::cli
