#pragma once

// Measures of the image under a region. Pixels outside the reader's area do not count.

#include "HxRegionLib/measures/engine/pixel_reader.h"

#include <array>
#include <optional>

namespace hx::region {

inline constexpr int32_t kColorChannels = 3;

/// All 0 for a region without pixels in the area. One NaN among the pixels makes all of them NaN.
struct Intensities {
    double mean = 0;
    double rawMean = 0;
    /// Of an image with three channels, in their order.
    std::array<double, kColorChannels> channelMeans = {};
    double min = 0;
    double max = 0;
    double standardDeviation = 0;
    /// In pixels. The plain centroid stands in when the values add up to 0.
    std::optional<CHxPointD> massCentroid = {};
};

Intensities MeasureIntensities(const RunRows& region, CHxPointD centroid, PixelReader& reader);

/// What a step of one pixel along a row or a column adds in a distance map.
inline constexpr int32_t kDistancePerPixel = 17;

/// From 0 when all intensity lies at the centre to 1 at the margin; near 1/3 when it is even.
/// `distances` has 16 bits, and the same bounds as the reader's area.
double Margination(const RunRows& region, PixelReader& reader, const ImageArea& distances);

/// The values that an image is meant to span.
struct ImageRange {
    double min = 0;
    double max = 0;

    bool operator==(const ImageRange&) const = default;
};

/// Finds the pixels that differ from the mean of their region by more than a share of the range.
class DeviationTest {
public:
    DeviationTest(PixelReader& reader, ImageRange rawRange, int32_t percent);

    /// Calls `found(x, y)` for each.
    template <class Found>
    void ForEachDeviating(const RunRows& region, double mean, Found found) const
    {
        const ImageRange band = BandAround(mean);
        reader_.Area().ForEachRunOf(region, [&](Run run, int32_t y) {
            for (int32_t x = run.x0; const double value : reader_.Values(run, y)) {
                if (value < band.min || value > band.max)
                    found(x, y);
                ++x;
            }
        });
    }

private:
    ImageRange BandAround(double mean) const;

    PixelReader& reader_;
    double fullScale_;
    int32_t percent_;
};

/// How many of the region's pixels are not 0 in an 8-bit image.
double CountMarkedPixels(const RunRows& region, const ImageArea& marks);

} // namespace hx::region
