/*
 * Reduces the outline of an area to a line: its longest chord, the angle of that chord or of the
 * major axis of the moments, and a mid-line along a given angle. The mid-line is found by turning
 * the outline so that the angle is level, averaging its two sides row by row, and turning the
 * result back. The functions share no state and pass everything by value or span.
 */
#include "HxRegionLib/features/model/part_lines.h"

#include "HxRegionLib/geometry/convex_hull.h"
#include "HxRegionLib/geometry/rotation.h"
#include "HxRegionLib/geometry/segment.h"

namespace hx::region {
namespace {

// The corners are sorted and searched by this one order; a binary search by another would miss
// some of them.
bool ComesBefore(CHxPointF a, CHxPointF b)
{
    return std::pair(a.x, a.y) < std::pair(b.x, b.y);
}

/// The corners of the convex hull, in the order of the outline.
std::vector<CHxPoint> HullCorners(PixelSpan outline)
{
    std::vector<CHxPointF> corners = ConvexHull(ToFloat(outline));
    std::ranges::sort(corners, ComesBefore);

    std::vector<CHxPoint> inOrder;
    // Filtering the outline, instead of returning the hull, keeps the order of the outline, which
    // decides between chords of equal length.
    std::ranges::copy_if(outline, std::back_inserter(inOrder), [&](CHxPoint point) {
        return std::ranges::binary_search(corners, ToFloat(point), ComesBefore);
    });
    return inOrder;
}

void Transpose(std::span<CHxPointF> points)
{
    for (CHxPointF& point : points)
        std::swap(point.x, point.y);
}

/// For each row of `box`, the mean x of the points from `first` round to `last`. These two lie in
/// the outermost rows; the rows between that have no point are interpolated.
std::vector<double> SideProfile(PointSpan points, size_t first, size_t last, const CHxRect& box)
{
    std::vector<double> profile(box.Height());
    std::vector<int32_t> counts(profile.size());
    // The walk wraps round the end of the array, so `first` may lie behind `last`. The test comes
    // at the end of the body so that the point at `last` is counted too.
    for (size_t i = first;; i = (i + 1) % points.size()) {
        const int32_t row = PointToPixel(points[i].y) - box.top;
        profile[row] += points[i].x;
        ++counts[row];
        if (i == last)
            break;
    }

    // Row 0 holds `first` or `last` and so has a mean, which lets `previous` start there.
    for (int32_t row = 0, previous = 0; row < std::ssize(profile); ++row) {
        if (counts[row] == 0)
            continue;
        profile[row] /= counts[row];
        // Means of 4 in row 2 and 10 in row 5 give a rise of 6, and rows 3 and 4 get 6 and 8.
        const double rise = profile[row] - profile[previous];
        for (int32_t gap = previous + 1; gap < row; ++gap)
            profile[gap] = profile[previous] + rise * (gap - previous) / (row - previous);
        previous = row;
    }
    return profile;
}

/// The mid-line of an outline that runs down the rows.
std::vector<CHxPointF> UprightMidLine(PointSpan points)
{
    const CHxRect box = PointToPixel(PointsBoundingRect(points));
    if (box.Height() < 2)
        return {};
    const auto firstInRow = [&](int32_t y) -> size_t {
        return std::ranges::find(points, y, [](CHxPointF p) { return PointToPixel(p.y); }) -
               points.begin();
    };
    const size_t top = firstInRow(box.top);
    const size_t bottom = firstInRow(box.bottom);
    // Both walks go forward through the points, so the second covers the other side of the
    // outline. The two turning points count for both sides.
    const std::vector<double> down = SideProfile(points, top, bottom, box);
    const std::vector<double> up = SideProfile(points, bottom, top, box);

    std::vector<CHxPointF> line(down.size());
    for (int32_t row = 0; row < std::ssize(line); ++row)
        line[row] =
            ToFloat(CHxPointD{(down[row] + up[row]) / 2, static_cast<double>(box.top + row)});
    return line;
}

} // namespace

std::array<CHxPoint, 2> LongestChord(PixelSpan outline)
{
    const std::vector<CHxPoint> corners = HullCorners(outline);
    std::array<CHxPoint, 2> chord{};
    // Below any squared length, so that even two equal corners make a chord.
    double longest = -1;
    for (size_t i = 0; i < corners.size(); ++i) {
        for (size_t j = i + 1; j < corners.size(); ++j) {
            const double length = PointDistanceSquared(ToFloat(corners[i]), ToFloat(corners[j]));
            if (length > longest) {
                longest = length;
                chord = {corners[i], corners[j]};
            }
        }
    }
    // The y values are crossed over so that the larger one comes first where x is equal: (3, 1)
    // and (3, 5) are swapped.
    if (std::pair(chord[1].x, chord[0].y) < std::pair(chord[0].x, chord[1].y))
        std::swap(chord[0], chord[1]);
    return chord;
}

double ChordAngle(const std::array<CHxPoint, 2>& chord)
{
    // The y difference is taken the other way round because y grows downwards: a chord from (0, 4)
    // to (4, 0) rises by a quarter of pi.
    return std::atan2(chord[0].y - chord[1].y, chord[1].x - chord[0].x);
}

double MajorAxisAngle(const Moments& m)
{
    // Second moments about the centroid. They are not divided by the area, as a common factor does
    // not change the angle; the area itself must not be 0.
    const double xx = m.sumXX - m.sumX * m.sumX / m.area;
    const double yy = m.sumYY - m.sumY * m.sumY / m.area;
    const double xy = m.sumXY - m.sumX * m.sumY / m.area;
    return 0.5 * std::atan2(-2 * xy, xx - yy);
}

std::vector<CHxPointF> MidLine(PixelSpan outline, double angle)
{
    std::vector<CHxPointF> points = ToFloat(outline);
    for (const Rotation level = Rotation::Radians(-angle); CHxPointF & point : points)
        point = RotatePointFloat(point, level);
    const CHxRect box = PointToPixel(PointsBoundingRect(points));
    // UprightMidLine works by rows only, so a wide outline has its axes swapped first. The line
    // must be swapped back before it is rotated back.
    const bool isWide = box.Height() < box.Width();
    if (isWide)
        Transpose(points);

    std::vector<CHxPointF> line = UprightMidLine(points);
    if (isWide)
        Transpose(line);
    for (const Rotation back = Rotation::Radians(angle); CHxPointF & point : line)
        point = RotatePointFloat(point, back);
    return line;
}

} // namespace hx::region
