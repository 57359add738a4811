/*
 * Paints a small palette picture for a measurement, chosen by its family, units and categories.
 * DrawIllustration first draws the measured feature and then, for most families, lays a mark for
 * the quantity over it. Everything goes through Sketch::Fill, which overwrites pixels, so the
 * order of the calls decides what stays visible.
 */
#include "HxRegionLib/measures/illustration.h"

#include "platform/base/flags.h"
#include "platform/graphics/color.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace hx::region {
namespace {

/// A position in the picture: x is the real part, y the imaginary.
using Spot = std::complex<double>;

constexpr int kWidth = 80;
constexpr int kHeight = 60;
constexpr Spot kCenter = {40, 30};

// The values are palette indices, so their order must match the colours in the constructor. Shade
// adds a band number to kRed or kFirstGrey, which needs the three colours to be consecutive and
// the greys to come last.
enum Ink : BYTE { kPaper, kOutline, kBody, kRed, kGreen, kBlue, kFirstGrey };
constexpr int kGreyLevels = 32;

class Sketch {
public:
    Sketch() : bitmap_{kWidth, kHeight, {}, Bytes(kWidth * kHeight, kPaper)}
    {
        bitmap_.palette = {RGB(255, 255, 255), RGB(0, 0, 0),     RGB(200, 215, 235),
                           RGB(220, 30, 30),   RGB(30, 170, 60), RGB(40, 70, 220)};
        for (int i = 0; i < kGreyLevels; ++i) {
            // The levels run from 40 to 40 + 6 * 31 = 226, which fits a BYTE.
            const auto level = static_cast<BYTE>(40 + 6 * i);
            bitmap_.palette.push_back(RGB(level, level, level));
        }
    }

    template <class Covers>
    void Fill(int ink, Covers covers)
    {
        // Each shape is tested against all 4800 pixels. The test may accept spots outside the
        // picture, as they are not asked for.
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (covers(Spot(x, y)))
                    bitmap_.pixels[y * kWidth + x] = static_cast<BYTE>(ink);
            }
        }
    }

    void Dot(Ink ink, Spot center, double radius)
    {
        Fill(ink, [&](Spot spot) { return std::abs(spot - center) <= radius; });
    }

    void Stroke(Ink ink, Spot from, Spot to)
    {
        Fill(ink, [&](Spot spot) {
            // Dividing by the direction of the stroke gives the fraction of the way along it as
            // the real part. From 0 to 10, the spot 5+3i gives 0.5+0.3i, so its nearest point is 5
            // and its distance 3. Clamping rounds the ends. The two ends must differ, or this
            // divides by zero.
            const double along = std::clamp(((spot - from) / (to - from)).real(), 0.0, 1.0);
            return std::abs(spot - (from + along * (to - from))) <= 0.75;
        });
    }

    void DoubleArrow(Spot from, Spot to)
    {
        Stroke(kRed, from, to);
        for (const double turn : {-0.5, 0.5}) {
            // The barbs leave each tip at half a radian to either side of the shaft. At `to` they
            // are subtracted, because there they must point back.
            const Spot barb = std::polar(6.0, std::arg(to - from) + turn);
            Stroke(kRed, from, from + barb);
            Stroke(kRed, to, to - barb);
        }
    }

    Bitmap Finish() && { return std::move(bitmap_); }

private:
    Bitmap bitmap_;
};

/// About how many pixels the spot lies within the edge of the sample region; negative outside.
double DepthInRegion(Spot spot)
{
    const Spot offset = spot - kCenter;
    const double angle = std::arg(offset);
    // The edge lies between 16 and 32 pixels from the centre, depending on the direction.
    // Subtracting the distance of the spot makes the result positive inside.
    return 24 + 6 * std::cos(2 * angle + 0.6) + 2 * std::sin(3 * angle) - std::abs(offset);
}

/// Shades what `covers` from dark to bright, or for colours in red, green and blue.
template <class Covers>
void Shade(Sketch& sketch, bool inColor, Covers covers)
{
    const int bands = inColor ? 3 : kGreyLevels;
    for (int band = 0; band < bands; ++band) {
        sketch.Fill((inColor ? kRed : kFirstGrey) + band, [&](Spot spot) {
            // Integer division splits the width into vertical bands. With three of them, x = 26
            // gives 78 / 80 = 0 and x = 27 gives 81 / 80 = 1; the last column, 79, gives 2, so no
            // pixel falls beyond the last band.
            return int(spot.real()) * bands / kWidth == band && covers(spot);
        });
    }
}

void DrawRegion(Sketch& sketch, const MeasurementDescriptor& measure)
{
    const auto inside = [](Spot spot) { return DepthInRegion(spot) > 0; };
    const bool isOfValues = HasAny(measure.dependencies, hxmdfImageLuminance);
    // Without image values and without a spatial unit, it is the outline that turns red, unless
    // the holes are to be marked instead.
    const bool isShape = !isOfValues && measure.units.spatial == 0;
    const bool hasHoles = HasAny(measure.categories, hxmcfNesting);

    // This fill reaches 1.5 pixels beyond the edge. The fill of the inside then covers all but
    // that rim, which remains as the outline.
    sketch.Fill(isShape && !hasHoles ? kRed : kOutline,
                [](Spot spot) { return DepthInRegion(spot) > -1.5; });
    if (isOfValues)
        Shade(sketch, HasAny(measure.categories, hxmcfColor), inside);
    else
        sketch.Fill(measure.units.spatial == 2 && !hasHoles ? kRed : kBody, inside);

    if (hasHoles) {
        for (const Spot hole : {Spot(29, 33), Spot(50, 26)}) {
            sketch.Dot(kRed, hole, 7);
            // Over the red disc of radius 7, an inner radius of 5 leaves a ring two pixels wide.
            sketch.Dot(kPaper, hole, measure.units.spatial == 2 ? 0 : 5);
        }
    }
}

void DrawLine(Sketch& sketch)
{
    constexpr Spot kVertices[] = {{12, 40}, {26, 12}, {40, 30}, {54, 42}, {68, 20}};
    for (std::size_t i = 1; i < std::size(kVertices); ++i)
        sketch.Stroke(kOutline, kVertices[i - 1], kVertices[i]);
}

void DrawPoints(Sketch& sketch, const MeasurementDescriptor& measure)
{
    // The shading covers the whole picture, so it has to come before the dots.
    if (HasAny(measure.dependencies, hxmdfImageLuminance))
        Shade(sketch, false, [](Spot) { return true; });
    for (const Spot point : {Spot(14, 46), Spot(26, 34), kCenter, Spot(55, 25), Spot(66, 13)})
        sketch.Dot(kOutline, point, 2.5);
}

void DrawFit(Sketch& sketch, const MeasurementDescriptor& measure)
{
    if (measure.form.resultType == hxmrtHxLines)
        return sketch.Stroke(kRed, {8, 48}, {72, 12});
    // A ring of radius 26 about the centre spans the rows 4 to 56 and so fits the height of 60.
    sketch.Fill(kRed, [](Spot spot) { return std::abs(std::abs(spot - kCenter) - 26) <= 0.75; });
}

void DrawGap(Sketch& sketch)
{
    sketch.Dot(kOutline, {16, 34}, 12);
    sketch.Dot(kBody, {16, 34}, 10.5);
    sketch.Stroke(kBlue, {64, 5}, {72, 55});
    sketch.DoubleArrow({29, 32}, {66, 26});
}

void MarkQuantity(Sketch& sketch, const MeasurementDescriptor& measure)
{
    // The first matching case wins, so a measurement gets one mark at most. If none matches,
    // nothing is added to the feature.
    if (HasAny(measure.categories, hxmcfAngleResult)) {
        constexpr double kAngle = -std::numbers::pi / 4;
        sketch.Stroke(kRed, kCenter, kCenter + 32.0);
        // The second arm ends near (62.6, 7.4). The fill below covers the sector between the arms,
        // out to 14 pixels from the centre.
        sketch.Stroke(kRed, kCenter, kCenter + std::polar(32.0, kAngle));
        sketch.Fill(kRed, [](Spot spot) {
            const Spot offset = spot - kCenter;
            return std::abs(offset) < 14 && std::arg(offset) <= 0 && std::arg(offset) >= kAngle;
        });
    } else if (HasAny(measure.categories, hxmcfPosition)) {
        sketch.Stroke(kRed, kCenter - Spot(8, 0), kCenter + Spot(8, 0));
        sketch.Stroke(kRed, kCenter - Spot(0, 8), kCenter + Spot(0, 8));
    } else if (measure.units.spatial == 1) {
        sketch.DoubleArrow({13, 39}, {67, 21});
    }
}

} // namespace

Bitmap DrawIllustration(const CatalogEntry& measurement)
{
    const MeasurementDescriptor& measure = measurement.descriptor;
    Sketch sketch;
    switch (measurement.Family()) {
    case MeasureFamily::Reference:
        DrawGap(sketch);
        break;
    case MeasureFamily::PointBestFit:
        DrawPoints(sketch, measure);
        DrawFit(sketch, measure);
        break;
    case MeasureFamily::Point:
        DrawPoints(sketch, measure);
        MarkQuantity(sketch, measure);
        break;
    case MeasureFamily::Line:
        DrawLine(sketch);
        MarkQuantity(sketch, measure);
        break;
    default:
        DrawRegion(sketch, measure);
        MarkQuantity(sketch, measure);
    }
    return std::move(sketch).Finish();
}

} // namespace hx::region
