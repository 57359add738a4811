#pragma once

#include "platform/base/types.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hx::slides {

/// One resolution level of the scanned area.
struct SlideLevelRecord {
    /// Level-0 pixels per pixel of this level: the bounds size over the level's.
    double scaleX = 1;
    double scaleY = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t levelId = 0;
    /// Slide levels have no blocks; region alignment reads these.
    std::int32_t blockAligned = 0;
    std::int32_t blockWidth = 0;
    std::int32_t blockHeight = 0;
};

/// A slide as one image set: the scanned area of level 0 and its levels.
struct SlideSetRecord {
    /// UTF-8, as OpenSlide takes it.
    std::string path;
    std::string title;
    std::int32_t boundsWidth = 0;
    std::int32_t boundsHeight = 0;
    std::int32_t boundsLeft = 0;
    std::int32_t boundsTop = 0;
    /// Inclusive.
    std::int32_t boundsRight = 0;
    std::int32_t boundsBottom = 0;
    std::int32_t dimension1Count = 1;
    std::int32_t channelCount = 1;
    std::int32_t levelCount = 0;
    /// Micrometres; 1 where the slide gives none.
    double pixelSizeX = 1;
    double pixelSizeY = 1;
    std::int32_t frameCount = 1;
    std::int32_t loadedFrames = 0;
    std::vector<SlideLevelRecord> levels;
};

/// What OpenSlide tells of an open slide.
struct SlideFacts {
    std::int64_t width = 0;
    std::int64_t height = 0;
    /// One for each level, finest first.
    std::vector<double> downsamples;
    /// The whole width and height of each level, where known.
    std::vector<std::pair<std::int64_t, std::int64_t>> levelSizes;
    /// A property's text, or nothing when the slide lacks it.
    std::function<std::optional<std::string>(const char* name)> property;
};

/// The file name without its folder and its last extension; nothing for a name without '.'.
std::optional<std::string> SlideTitle(std::string_view path);

/// The set of a slide. Bounds that the slide does not give are those of level 0; each level
/// spans exactly the bounds, in a whole number of its pixels. Bounds that end beyond 32 bits are
/// corrupt set data.
SlideSetRecord DescribeSlide(std::string path, std::string title, const SlideFacts& facts);

} // namespace hx::slides
