/*
 * Builds and reads masks one pixel at a time, as a simple counterpart to the run-length code.
 * ListWhere is the base: Picture and RandomList only supply it with a rule that says which pixels
 * are set. PictureOf and PixelsOf turn a list back into something that can be compared, and
 * FloodFill finds connected parts without using the features of a list.
 */
#include "tests/HxRegionLib/geometry/pixel_grid.h"

#include <random>

namespace hx::region {

CHxScanList ListWhere(const CHxRect& area, const PixelRule& isSet, bool connect8)
{
    ScanListBuilder builder(area, connect8);
    for (int32_t y = area.top; y <= area.bottom; ++y) {
        bool inRun = false;
        for (int32_t x = area.left; x <= area.right; ++x) {
            // The rule is asked exactly once for each pixel, in raster order. RandomList depends
            // on this, because its rule draws a new random number at each call.
            const bool set = isSet({x, y});
            if (set && inRun)
                builder.Runs().back().x1 = x;
            else if (set)
                builder.Add(Run{x, x});
            inRun = set;
        }
        // Rows without a set pixel are ended too, so that the builder keeps in step with y.
        builder.EndRow();
    }
    return std::move(builder).Finish();
}

CHxScanList Picture(std::string_view rows, bool connect8)
{
    // The stride is a row and its space; without a space the whole text is one row. In "##. ..#"
    // it is 4, so right is 2 and bottom is 7 / 4 = 1. The rows must be equally long.
    const auto stride = static_cast<int32_t>(std::min(rows.find(' '), rows.size())) + 1;
    const CHxRect area{0, 0, stride - 2, static_cast<int32_t>(rows.size()) / stride};
    return ListWhere(
        area, [&](CHxPoint p) { return rows[p.y * stride + p.x] == '#'; }, connect8);
}

std::string PictureOf(const CHxScanList& list)
{
    const CHxRect& bounds = list.Bounds();
    std::string picture;
    for (int32_t y = bounds.top; y <= bounds.bottom; ++y) {
        picture += y == bounds.top ? "" : " ";
        for (int32_t x = bounds.left; x <= bounds.right; ++x)
            picture += list.Contains({x, y}) ? '#' : '.';
    }
    return picture;
}

CHxScanList RandomList(uint32_t seed, bool connect8)
{
    std::mt19937 random(seed);
    const auto below = [&](uint32_t limit) { return static_cast<int32_t>(random() % limit); };
    // The origin always lies inside, as left and top are at most 0 and right and bottom at least
    // 0. The rule below always sets it, so the list is never empty.
    const CHxRect area{-below(10), -below(10), below(22), below(22)};
    const int32_t percent = 25 + below(65);
    const auto isSet = [&](CHxPoint p) { return below(100) < percent || p == CHxPoint{0, 0}; };
    return ListWhere(area, isSet, connect8);
}

std::vector<CHxPoint> PixelsOf(const RunRows& rows)
{
    std::vector<CHxPoint> pixels;
    rows.ForEachRun([&](Run run, int32_t y) {
        for (int32_t x = run.x0; x <= run.x1; ++x)
            pixels.push_back({x, y});
    });
    return pixels;
}

std::vector<std::vector<CHxPoint>> FloodFill(const CHxRect& area, const PixelRule& isSet,
                                             bool connect8)
{
    constexpr CHxPoint kNeighbours[] = {{1, 0}, {0, 1},  {-1, 0}, {0, -1},
                                        {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    std::vector<bool> seen(area.Width() * area.Height());
    const auto claim = [&](CHxPoint p, std::vector<CHxPoint>& part) {
        if (!area.Contains(p))
            return;
        // For std::vector<bool>, auto gives a proxy and not a copy, so the assignment below marks
        // the pixel in `seen` itself.
        auto wasSeen = seen[(p.y - area.top) * area.Width() + p.x - area.left];
        if (!wasSeen && isSet(p))
            part.push_back(p);
        wasSeen = true;
    };

    std::vector<std::vector<CHxPoint>> parts;
    for (const CHxPoint start : PixelsOf(CHxScanList::FromRect(area).Rows())) {
        std::vector<CHxPoint> part;
        claim(start, part);
        // The part serves as its own queue and grows during the loop. Indices stay valid when
        // push_back moves the elements; iterators would not.
        for (size_t i = 0; i < part.size(); ++i) {
            // The four side neighbours come first in the table, so taking only those gives
            // 4-connection.
            for (const CHxPoint step : std::span(kNeighbours).first(connect8 ? 8 : 4))
                claim(part[i] + step, part);
        }
        std::ranges::sort(part, {}, [](CHxPoint p) { return std::pair(p.y, p.x); });
        if (!part.empty())
            parts.push_back(std::move(part));
    }
    return parts;
}

} // namespace hx::region
