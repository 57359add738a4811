/*
 * Cuts a polyline into samples and places the points whose values are averaged for each.
 * PlaceSamples measures the line, Divide settles the number and length of the samples, and a
 * Sampler fills them in order, taking centre points from a SegmentCursor and spreading them across
 * the width. Distances along the line are in the unit of the scale, points and width in pixels.
 * The cursor only moves forward, so everything is asked for by rising distance. AverageSamples
 * relies on the order in which the points were stored.
 */
#include "HxRegionLib/profiles/lines/sampling.h"

#include "HxRegionLib/geometry/polyline.h"
#include "HxRegionLib/geometry/segment.h"

#include <numeric>

namespace hx::region {
namespace {

/// For one profile. Its positions alone then take gigabytes.
constexpr double kMostPoints = 1 << 28;

/// Walks along a polyline, in one pass over its vertices. The distances must not decrease.
class SegmentCursor {
public:
    // Needs at least one vertex, as size() - 1 would wrap round for none; PlaceSamples returns
    // earlier in that case. Four vertices give a last stop of 3 when open and 4 when closed.
    SegmentCursor(PointSpan vertices, Closure closure, Scale scale)
        : vertices_(vertices),
          scale_(scale),
          lastStop_(closure == Closure::Closed ? vertices.size() : vertices.size() - 1)
    {
    }

    /// A distance that falls on a vertex lies on the following segment; one past the end, there.
    CHxPointF PointAtDistance(double distance)
    {
        // With vertices (0, 0), (3, 0), (3, 4) and a scale of 1, distance 5 passes the first
        // segment, which ends at 3, and lies 2/4 along the second, at (3, 2). Because equality
        // also moves on, segments without length are skipped and the division below never meets a
        // zero length.
        while (endDistance_ <= distance) {
            if (stop_ == lastStop_)
                return End();
            ++stop_;
            startDistance_ = endDistance_;
            endDistance_ += PointDistance(Start(), End(), scale_);
        }
        return InterpolatePoint(Start(), End(), (distance - startDistance_) / SegmentLength());
    }

    /// Differs from segment to segment, and is 0 before the first.
    size_t Segment() const { return stop_; }

    CHxPointD Normal() const
    {
        const CHxPointF along = ToFloat(ScaledVector(Start(), End(), scale_));
        const double length = SegmentLength();
        // The direction turned by a quarter: (1, 0) becomes (0, 1). A segment without length gives
        // (0, 0), which puts all rows on the feature itself.
        return length > 0 ? CHxPointD{-along.y / length, along.x / length} : CHxPointD{};
    }

private:
    CHxPointF Start() const { return vertices_[stop_ - 1]; }
    CHxPointF End() const { return vertices_[stop_ < vertices_.size() ? stop_ : 0]; }
    double SegmentLength() const { return endDistance_ - startDistance_; }

    PointSpan vertices_;
    Scale scale_;
    size_t lastStop_;
    /// The vertex that ends the present segment; one past the last for the closing segment.
    size_t stop_ = 0;
    double startDistance_ = 0;
    double endDistance_ = 0;
};

/// How a length is cut into samples. The count is a whole number, but may be of any size.
struct Division {
    double count;
    double step;
    double last;
};

Division Divide(double length, const SamplingSettings& settings)
{
    if (settings.mode == hxlpsmFixedNumberOfSamples) {
        const double step = length / settings.sampleCount;
        return {double(settings.sampleCount), step, step};
    }
    // Length 10 in steps of 3 gives 4 samples, the last of length 1; length 6 gives 2 whole ones.
    // Length 2 gives a single sample of 2, and length 0 gives none.
    const double step = settings.sampleLength;
    const double whole = std::floor(length / step);
    const double rest = length - whole * step;
    if (rest > 0)
        return {whole + 1, whole == 0 ? rest : step, rest};
    return {whole, step, step};
}

/// Odd, so that the feature itself is one of the rows.
double RowsAcross(double width)
{
    const double pixels = std::ceil(width);
    if (pixels <= 1)
        return 1;
    // Width 4 gives 5 rows and width 5 gives 7, so that rows spread over the full width are never
    // more than a pixel apart.
    return pixels + (std::fmod(pixels, 2) == 0 ? 1 : 2);
}

double StepsAlong(double sampleLength, Scale scale)
{
    // Dividing by the smaller scale keeps steps within a pixel in both directions: length 2 at
    // scales 0.5 and 1 takes 4 steps. The minimum of 1 gives a sample of length 0 its point.
    return std::max(1.0, std::ceil(sampleLength / std::min(scale.x, scale.y)));
}

/// Adds the samples of one feature, in order.
class Sampler {
public:
    Sampler(SegmentCursor cursor, const SamplingSettings& settings, size_t rows,
            const CHxRect& image, SamplePositions& positions)
        : cursor_(cursor),
          settings_(settings),
          image_(image),
          reach_(ToFloat(image)),
          offsets_(rows),
          positions_(positions)
    {
        reach_.Inflate(0.5f, 0.5f);
    }

    void AddSample(double start, double length)
    {
        const auto steps = static_cast<size_t>(StepsAlong(length, settings_.scale));
        const double step = length / double(steps);
        const size_t pointsBefore = positions_.points.size();
        std::vector<CHxPointF>& markers = positions_.markers;

        markers.push_back(cursor_.PointAtDistance(start));
        double distance = start + step * 0.5;
        for (size_t i = 0; i < steps; ++i, distance += step) {
            // An even number of steps has no point in the middle, so the marker needs its own
            // lookup, made here because the cursor cannot go back. For length 4 in 4 steps, the
            // marker at 2 falls between the points at 1.5 and 2.5.
            if (i == steps / 2)
                markers.push_back(
                    cursor_.PointAtDistance(steps % 2 ? distance : start + length / 2));
            AddPointsAcross(cursor_.PointAtDistance(distance));
        }
        // Stored even when it is 0, so that later samples keep their index.
        positions_.pointsPerSample.push_back(int32_t(positions_.points.size() - pointsBefore));
    }

private:
    void AddPointsAcross(CHxPointF centre)
    {
        // No segment has number 0, so the first point always turns the offsets when there are
        // several rows. A single row needs none.
        if (offsets_.size() > 1 && cursor_.Segment() != offsetsSegment_)
            TurnOffsets();
        for (const CHxPointF offset : offsets_) {
            CHxPointF point = centre + offset;
            // Points in the outer half of a border pixel are kept and moved onto the image; those
            // farther out are dropped, so a sample may have fewer points than steps times rows.
            if (!reach_.Contains(point))
                continue;
            ClampPointToRect(point, image_);
            positions_.points.push_back(point);
        }
    }

    void TurnOffsets()
    {
        const CHxPointD normal = cursor_.Normal();
        const double spacing = settings_.width / double(offsets_.size() - 1);
        for (size_t row = 0; row < offsets_.size(); ++row) {
            // Width 4 with 5 rows gives -2, -1, 0, 1 and 2.
            const double across = -settings_.width * 0.5 + double(row) * spacing;
            offsets_[row] = ToFloat(CHxPointD{normal.x * across, normal.y * across});
        }
        offsetsSegment_ = cursor_.Segment();
    }

    SegmentCursor cursor_;
    const SamplingSettings& settings_;
    CHxRect image_;
    /// The outer edges of the image's pixels.
    CHxRectF reach_;
    /// From the feature to each row, for the segment `offsetsSegment_`.
    std::vector<CHxPointF> offsets_;
    size_t offsetsSegment_ = 0;
    SamplePositions& positions_;
};

} // namespace

SamplePositions PlaceSamples(PointSpan vertices, Closure closure, const SamplingSettings& settings,
                             const CHxRect& image)
{
    const double length = PolylineLength(vertices, closure, settings.scale);
    const Division division = Divide(length, settings);
    SamplePositions positions;
    // A line shorter than the fixed sample length still reports that setting here; its real length
    // is in lastSampleLength.
    positions.sampleLength =
        settings.mode == hxlpsmFixedSampleLength ? settings.sampleLength : division.step;
    positions.lastSampleLength = division.last;
    if (vertices.empty() || division.count == 0)
        return positions;

    // Without a length there is no direction to be across.
    const double rows = length == 0 ? 1 : RowsAcross(settings.width);
    // Multiplied as doubles, so that huge settings reach the check below instead of overflowing;
    // the casts to size_t are only made after it.
    const double pointCount = division.count * StepsAlong(division.step, settings.scale) * rows;
    Require(pointCount <= kMostPoints, E_OUTOFMEMORY);
    const auto count = static_cast<size_t>(division.count);
    positions.points.reserve(static_cast<size_t>(pointCount));
    positions.pointsPerSample.reserve(count);
    positions.markers.reserve(2 * count + 1);

    Sampler sampler({vertices, closure, settings.scale}, settings, size_t(rows), image, positions);
    double start = 0;
    for (size_t sample = 0; sample < count; ++sample, start += division.step)
        sampler.AddSample(start, sample + 1 < count ? division.step : division.last);
    if (length > 0)
        positions.markers.push_back(closure == Closure::Closed ? vertices.front()
                                                               : vertices.back());
    positions.bounds = PointsBoundingRect(positions.points);
    return positions;
}

void AverageSamples(const SamplePositions& positions, std::span<const double> pointValues,
                    std::vector<double>& means)
{
    auto next = pointValues.begin();
    for (const int32_t count : positions.pointsPerSample) {
        // Counts 2, 0, 1 with values 4, 6, 9 give means 5, 0, 9. An empty sample uses up no
        // values.
        means.push_back(count > 0 ? std::accumulate(next, next + count, 0.0) / count : 0);
        next += count;
    }
}

} // namespace hx::region
