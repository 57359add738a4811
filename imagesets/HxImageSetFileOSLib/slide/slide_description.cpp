#include "imagesets/HxImageSetFileOSLib/slide/slide_description.h"

#include "imagesets/common/messages.h"
#include "platform/base/error.h"
#include "platform/text/numbers.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace hx::slides {
namespace {

std::int32_t LowWord(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::int32_t IntegerProperty(const SlideFacts& facts, const char* name)
{
    const std::optional<std::string> text = facts.property(name);
    return text ? LeadingInt(*text) : 0;
}

double PixelSize(const SlideFacts& facts, const char* name)
{
    const std::optional<std::string> text = facts.property(name);
    const double size = text ? LeadingDouble(*text) : 0;
    return size > 0 ? size : 1;
}

} // namespace

std::optional<std::string> SlideTitle(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == path.npos)
        return std::nullopt;
    const std::size_t slash = path.rfind('/');
    if (slash == path.npos || slash == 0)
        return std::string(path.substr(0, dot));
    return dot < slash ? std::string() : std::string(path.substr(slash + 1, dot - slash - 1));
}

SlideSetRecord DescribeSlide(std::string path, std::string title, const SlideFacts& facts)
{
    SlideSetRecord set{.path = std::move(path), .title = std::move(title)};
    const std::int32_t width = LowWord(facts.width);
    const std::int32_t height = LowWord(facts.height);
    set.boundsLeft = IntegerProperty(facts, "openslide.bounds-x");
    set.boundsTop = IntegerProperty(facts, "openslide.bounds-y");
    const std::int32_t boundsWidth = IntegerProperty(facts, "openslide.bounds-width");
    const std::int32_t boundsHeight = IntegerProperty(facts, "openslide.bounds-height");
    // A size that no area can have falls back like a missing one.
    set.boundsWidth = boundsWidth > 0 ? boundsWidth : width;
    set.boundsHeight = boundsHeight > 0 ? boundsHeight : height;
    // Bounds far from the origin may end beyond what the edges of an image can hold.
    const std::int64_t right = std::int64_t{set.boundsLeft} + set.boundsWidth - 1;
    const std::int64_t bottom = std::int64_t{set.boundsTop} + set.boundsHeight - 1;
    Require(std::in_range<std::int32_t>(right) && std::in_range<std::int32_t>(bottom),
            imagesets::kCorruptSetData, "The scanned area of the slide ends beyond any image.");
    set.boundsRight = static_cast<std::int32_t>(right);
    set.boundsBottom = static_cast<std::int32_t>(bottom);

    for (std::size_t index = 0; index < facts.downsamples.size(); ++index) {
        const double downsample = facts.downsamples[index];
        // OpenSlide reads a level's regions at its downsample, so a level without one that is a
        // number of at least 1, as a Philips slide of pixels spaced 0 apart gives, has no pixels
        // that it would read right: the levels end before it.
        if (!std::isfinite(downsample) || downsample < 1)
            break;
        const bool sized = index < facts.levelSizes.size();
        SlideLevelRecord level;
        // OpenSlide's downsample is the mean of a level's two ratios, so the bounds over it fall a
        // fraction short of the level's pixels as often as past them; the nearest whole number
        // keeps the last column and row that truncation would lose. Where the downsample is a whole
        // factor of a side that the level rounded down, rounding up would pass the end of the level
        // by a pixel, which truncation does not. The full resolution is the bounds, whatever they
        // cover of OpenSlide's level. A level keeps at least one pixel, so that its scale stays a
        // number.
        const auto pixels = [&](std::int32_t bounds, std::int32_t start, std::int64_t held) {
            const double exact = bounds / downsample;
            const auto nearest = static_cast<std::int32_t>(std::lround(exact));
            const auto down = static_cast<std::int32_t>(exact);
            const bool passesEnd = std::ceil(double(held) - start / downsample) == down;
            if (index > 0 && sized && nearest > down && passesEnd)
                return std::max(1, down);
            return std::max(1, nearest);
        };
        const auto [heldWidth, heldHeight] =
            sized ? facts.levelSizes[index] : std::pair<std::int64_t, std::int64_t>{};
        level.width = pixels(set.boundsWidth, set.boundsLeft, heldWidth);
        level.height = pixels(set.boundsHeight, set.boundsTop, heldHeight);
        level.scaleX = double(set.boundsWidth) / level.width;
        level.scaleY = double(set.boundsHeight) / level.height;
        set.levels.push_back(level);
    }
    Require(!set.levels.empty(), imagesets::kCorruptSetData,
            "The slide's full resolution has no downsample.");
    set.levelCount = static_cast<std::int32_t>(set.levels.size());
    set.pixelSizeX = PixelSize(facts, "openslide.mpp-x");
    set.pixelSizeY = PixelSize(facts, "openslide.mpp-y");
    return set;
}

} // namespace hx::slides
