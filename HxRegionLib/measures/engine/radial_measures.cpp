/*
 * Measures how far a region's boundary lies from its centroid: the extreme radii, a mean radius
 * per sector, and diameters by direction. For the lists, SectorOf sorts the offsets of chain
 * pixels by direction, and FillGaps interpolates over directions that got none. For short chains,
 * MeasureRadii and MeasureDiameters fall back on the equivalent ellipse, while ListRadii gives
 * kNoDistance throughout.
 */
#include "HxRegionLib/measures/engine/radial_measures.h"

#include "HxRegionLib/geometry/segment.h"

#include <numbers>

namespace hx::region {
namespace {

constexpr size_t kFewestPixelsForRadii = 10;
constexpr size_t kFewestPixelsForDiameters = 20;
constexpr int32_t kFewestDirections = 3;
constexpr size_t kPixelsPerDirection = 4;
constexpr size_t kSamplesPerDirection = 16;

CHxPointD Scaled(CHxPointD vector, Scale scale)
{
    return {vector.x * scale.x, vector.y * scale.y};
}

/// Which of an even number of sectors around the centroid holds an offset from it.
int32_t SectorOf(CHxPointD offset, int32_t sectorCount)
{
    const int32_t half = sectorCount / 2;
    // With y growing downwards, this atan2 measures from straight down, and the subtraction below
    // moves the zero to straight up. Rounding centres each sector on its direction. With 8
    // sectors, up gives 4 and so sector 0, right 2 and sector 2, down 0 and sector 4, left -2 and
    // sector 6.
    const auto fromBelow = Truncate(std::round(std::atan2(offset.x, offset.y) * half / kShortPi));
    return (half - fromBelow) % sectorCount;
}

/// Interpolates linearly over the directions without a value, all the way round.
void FillGaps(std::span<double> values)
{
    const auto known = std::ranges::find_if(values, [](double value) { return value >= 0; });
    if (known == values.end())
        return;
    const size_t first = known - values.begin();
    const auto at = [&](size_t i) -> double& { return values[i % values.size()]; };
    // `to` runs on until it is back at the first known value, so a gap across the end of the list
    // is closed too, and a lone value fills the whole list. {4, -1, -1, 10} becomes {4, 6, 8, 10}.
    for (size_t from = first, to = first + 1; to <= first + values.size(); ++to) {
        if (at(to) < 0)
            continue;
        for (size_t i = from + 1; i < to; ++i)
            at(i) = at(from) + (at(to) - at(from)) * double(i - from) / double(to - from);
        from = to;
    }
}

/// The equivalent ellipse, but no longer than the region's pixels laid in a row.
EllipseAxes LimitedEllipse(const Moments& moments, const PixelCalibration& calibration)
{
    EllipseAxes ellipse = EquivalentEllipse(moments, calibration);
    const double meanPixelSize = (calibration.Size().x + calibration.Size().y) / 2;
    ellipse.major = std::min(ellipse.major, meanPixelSize * moments.area);
    return ellipse;
}

AngularMeasures DiametersOfEllipse(const EllipseAxes& ellipse, int32_t angleCount)
{
    constexpr double kFullTurn = 2 * std::numbers::pi;
    const double step = kFullTurn / angleCount;
    const double direction = ellipse.radians > 0 ? kFullTurn - ellipse.radians : -ellipse.radians;
    const int32_t first = Saturate(direction / step);

    std::vector<double> diameters(angleCount);
    for (int32_t j = 0; j < angleCount; ++j) {
        diameters[(first + j) % angleCount] =
            ellipse.major + std::abs(std::sin(j * step)) * (ellipse.minor - ellipse.major);
    }
    return {ellipse.minor, ellipse.major, (ellipse.major + ellipse.minor) / 2,
            std::move(diameters)};
}

/// The nearest and the farthest boundary pixel of a sector, as offsets from the centroid.
struct Sector {
    bool isHit = false;
    CHxPointD nearest;
    CHxPointD farthest;

    void Add(CHxPointD offset)
    {
        // `nearest` starts as a zero offset, which no pixel could beat, so the first one must
        // replace it. `farthest` can start from zero because SampleSectors leaves out a pixel on
        // the centroid.
        if (!isHit || Dot(offset, offset) < Dot(nearest, nearest))
            nearest = offset;
        if (Dot(offset, offset) > Dot(farthest, farthest))
            farthest = offset;
        isHit = true;
    }
};

std::vector<Sector> SampleSectors(PixelSpan chain, CHxPointD centroid, int32_t directions)
{
    std::vector<Sector> sectors(2 * directions);
    // Thins a long chain to at most 16 samples per direction on average: 1000 pixels in 8
    // directions give a stride of 8 and 125 samples.
    const size_t stride = chain.size() / (kSamplesPerDirection * directions) + 1;
    for (size_t i = 0; i < chain.size(); i += stride) {
        if (const CHxPointD offset = ToDouble(chain[i]) - centroid; offset != CHxPointD{})
            sectors[SectorOf(offset, 2 * directions)].Add(offset);
    }
    return sectors;
}

AngularMeasures DiametersOfChain(PixelSpan chain, CHxPointD centroid, int32_t angleCount,
                                 Scale pixelSize)
{
    // With 32 angles and 64 pixels there are 16 directions, which fill every second entry of the
    // list, and FillGaps supplies the rest. MeasureDiameters lets in only chains of 20 pixels or
    // more and at least 3 angles, so `directions` cannot be 0.
    const auto directions =
        static_cast<int32_t>(std::min<size_t>(angleCount, chain.size() / kPixelsPerDirection));
    const std::vector<Sector> sectors = SampleSectors(chain, centroid, directions);

    AngularMeasures diameters{.byAngle = std::vector(angleCount, kNoDistance)};
    int32_t found = 0;
    for (int32_t j = 0; j < directions; ++j) {
        const Sector& one = sectors[j];
        const Sector& opposite = sectors[j + directions];
        if (!one.isHit || !opposite.isHit)
            continue;
        const double inner = Length(Scaled(one.nearest - opposite.nearest, pixelSize));
        const double outer = Length(Scaled(one.farthest - opposite.farthest, pixelSize));
        diameters.min = found++ == 0 ? inner : std::min(diameters.min, inner);
        diameters.max = std::max(diameters.max, outer);
        diameters.mean += (inner + outer) / 2;
        diameters.byAngle[j * (angleCount / directions)] = (inner + outer) / 2;
    }
    // The mean covers the chords found, before gaps are filled, and a divisor of at least 1 avoids
    // 0 / 0 when there are none.
    diameters.mean /= std::max(found, 1);
    FillGaps(diameters.byAngle);
    return diameters;
}

} // namespace

Radii MeasureRadii(PixelSpan chain, const Moments& moments, const PixelCalibration& calibration)
{
    if (chain.size() < kFewestPixelsForRadii) {
        const EllipseAxes ellipse = LimitedEllipse(moments, calibration);
        return {ellipse.minor / 2, ellipse.major / 2};
    }
    const CHxPointD centroid = moments.Centroid();
    Radii squared{.min = std::numeric_limits<double>::infinity()};
    for (const CHxPoint pixel : chain) {
        // Scaling comes before comparing, since the nearest pixel by count may not be the nearest
        // in units when pixels are not square. Squares keep the order, so the roots can wait until
        // the end.
        const CHxPointD offset = Scaled(ToDouble(pixel) - centroid, calibration.Size());
        squared.min = std::min(squared.min, Dot(offset, offset));
        squared.max = std::max(squared.max, Dot(offset, offset));
    }
    return {std::sqrt(squared.min), std::sqrt(squared.max)};
}

void ListRadii(PixelSpan chain, CHxPointD centroid, Scale pixelSize, std::span<double> radii)
{
    std::vector<int32_t> counts(radii.size());
    std::ranges::fill(radii, 0);
    // A short chain is replaced by an empty one, so each count stays 0 and the list becomes all
    // kNoDistance, which FillGaps leaves alone.
    for (const CHxPoint pixel : chain.size() < kFewestPixelsForRadii ? PixelSpan() : chain) {
        const CHxPointD offset = Scaled(ToDouble(pixel) - centroid, pixelSize);
        if (offset == CHxPointD{})
            continue;
        const int32_t sector = SectorOf(offset, static_cast<int32_t>(radii.size()));
        radii[sector] += Length(offset);
        ++counts[sector];
    }
    for (size_t i = 0; i < radii.size(); ++i)
        radii[i] = counts[i] > 0 ? radii[i] / counts[i] : kNoDistance;
    FillGaps(radii);
}

AngularMeasures MeasureDiameters(PixelSpan chain, const Moments& moments, int32_t angleCount,
                                 const PixelCalibration& calibration)
{
    if (angleCount < kFewestDirections)
        return {.byAngle = std::vector<double>(angleCount)};
    if (chain.size() < kFewestPixelsForDiameters)
        return DiametersOfEllipse(LimitedEllipse(moments, calibration), angleCount);
    return DiametersOfChain(chain, moments.Centroid(), angleCount, calibration.Size());
}

} // namespace hx::region
