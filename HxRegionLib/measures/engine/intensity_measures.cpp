/*
 * Measures the pixel values under a region's runs: their statistics, their spread from the margin
 * inwards, and the band of values that counts as close to a mean. The runs are visited through
 * ImageArea, and PixelReader supplies the values, while sums are carried from run to run and
 * divided only at the end. Margination also needs a distance map, from which it sorts pixels into
 * rings. CountMarkedPixels works on an image of marks instead of intensities.
 */
#include "HxRegionLib/measures/engine/intensity_measures.h"

#include <cmath>
#include <numeric>

namespace hx::region {
namespace {

/// Sums over the values of a region's pixels.
class ValueSums {
public:
    void Add(std::span<const double> values, CHxPoint start)
    {
        // The first run sets the start values; from 0, the minimum of a region of positive values
        // would stay 0. A run must not be empty, since front() needs an element.
        if (count_ == 0)
            first_ = min_ = max_ = values.front();

        // A run lies on one row, so y is multiplied in once at the end. Values 2 and 4 from x = 5
        // on row 3 give the sum 6 and the moments 34 and 18, and so the centroid (5.67, 3).
        double sum = 0;
        double weightedX = 0;
        double x = start.x;
        for (const double value : values) {
            sum += value;
            weightedX += x++ * value;
            offsetSum_ += value - first_;
            offsetSquares_ += (value - first_) * (value - first_);
            min_ = std::min(min_, value);
            max_ = std::max(max_, value);
        }
        count_ += static_cast<double>(values.size());
        sum_ += sum;
        weighted_ = weighted_ + CHxPointD{weightedX, start.y * sum};
    }

    double Count() const { return count_; }

    Intensities Results(CHxPointD centroid) const
    {
        // Needs at least one pixel, which the caller checks. Values 1000 and 1002 have the offsets
        // 0 and 2, hence a variance of 2 - 1 = 1. Rounding may push it just below 0, which counts
        // as 0. Comparisons pass over a NaN, so the minimum and maximum take it from the sum. A
        // sum of 0 cannot be divided by, and the given centroid stands in.
        const double meanOffset = offsetSum_ / count_;
        const double variance = offsetSquares_ / count_ - meanOffset * meanOffset;
        return {
            .mean = sum_ / count_,
            .min = std::isnan(sum_) ? sum_ : min_,
            .max = std::isnan(sum_) ? sum_ : max_,
            .standardDeviation = variance < 0 ? 0 : std::sqrt(variance),
            .massCentroid =
                sum_ == 0 ? centroid : CHxPointD{weighted_.x / sum_, weighted_.y / sum_},
        };
    }

private:
    double count_ = 0;
    double sum_ = 0;
    CHxPointD weighted_;
    double min_ = 0;
    double max_ = 0;

    // Offsets from the first value keep a small spread exact on top of a large level.
    double first_ = 0;
    double offsetSum_ = 0;
    double offsetSquares_ = 0;
};

void AddChannels(std::span<const double> samples, std::array<double, kColorChannels>& sums)
{
    // The channels of a pixel lie side by side, and the number of samples must be a multiple of
    // kColorChannels, or the inner loop would run past the end.
    for (size_t pixel = 0; pixel < samples.size(); pixel += kColorChannels) {
        for (size_t channel = 0; channel < kColorChannels; ++channel)
            sums[channel] += samples[pixel + channel];
    }
}

/// The pixels at one distance from the margin.
struct Ring {
    double sum = 0;
    double count = 0;
};

/// From the margin inwards.
std::vector<Ring> RingsOf(const RunRows& region, PixelReader& reader, const ImageArea& distances)
{
    std::vector<Ring> rings;
    reader.Area().ForEachRunOf(region, [&](Run run, int32_t y) {
        auto distance = distances.Samples<uint16_t>(run, y).begin();
        for (const double value : reader.Values(run, y)) {
            // Distances below two whole pixels fall into ring 0, and one of 2.5 pixels into ring
            // 1. The iterator advances once for each value, which keeps distance and value on the
            // same pixel.
            const size_t index = std::max(*distance++ / kDistancePerPixel - 1, 0);
            // Rings that are skipped here stay at a count of 0, for which Margination takes the
            // mean 0.
            if (index >= rings.size())
                rings.resize(index + 1);
            rings[index].sum += value;
            ++rings[index].count;
        }
    });
    return rings;
}

/// What the percentage of a DeviationTest refers to.
double FullScale(const ImageArea& area, const IntensityTable& table, ImageRange raw)
{
    // A table may fall as the raw values rise, hence the absolute difference. Without one, 8-bit
    // images use 255 whatever they hold, while a 16-bit image with a raw maximum of 4095 uses
    // 4095.
    if (!table.IsIdentity())
        return std::abs(table.Convert(raw.max) - table.Convert(raw.min));
    if (area.type == SampleType::Float || area.type == SampleType::Double)
        return raw.max - raw.min;
    if (area.type == SampleType::UInt8)
        return std::numeric_limits<uint8_t>::max();
    if (area.type == SampleType::UInt32 && area.channels > 1)
        return std::numeric_limits<uint16_t>::max();
    return std::trunc(raw.max);
}

} // namespace

Intensities MeasureIntensities(const RunRows& region, CHxPointD centroid, PixelReader& reader)
{
    const int32_t channels = reader.Area().channels;
    const bool isCalibrated = !reader.Table().IsIdentity();
    ValueSums values;
    double rawSum = 0;
    std::array<double, kColorChannels> channelSums = {};
    reader.Area().ForEachRunOf(region, [&](Run run, int32_t y) {
        const std::span<double> samples = reader.RawSamples(run, y);
        // The raw sum has to be taken first, because Convert overwrites the samples in place. What
        // follows sees calibrated values.
        if (isCalibrated) {
            rawSum = std::accumulate(samples.begin(), samples.end(), rawSum);
            reader.Table().Convert(samples);
        }
        if (channels == kColorChannels)
            AddChannels(samples, channelSums);
        values.Add(AverageChannels(samples, channels), {run.x0, y});
    });
    // Without a pixel under the region the divisions below would have no meaning, so the result
    // stays at its defaults.
    if (values.Count() == 0)
        return {};

    Intensities result = values.Results(centroid);
    // The raw sum runs over samples, not pixels: 10 pixels of 3 channels are divided by 30. The
    // channel means stay 0 unless the image has kColorChannels channels.
    result.rawMean = isCalibrated ? rawSum / (values.Count() * channels) : result.mean;
    std::ranges::transform(channelSums, result.channelMeans.begin(),
                           [&](double sum) { return sum / values.Count(); });
    return result;
}

double Margination(const RunRows& region, PixelReader& reader, const ImageArea& distances)
{
    // Rings of equal means give (2r + 1) / (6r) for the radius r, which is 5/12 for r = 2 and
    // nears this third as r grows.
    constexpr double kEven = 1.0 / 3;
    // A share of the rings' own intensity, since an absolute least gave every region of an image
    // of small values, such as 10^-5 to 10^-4, the even third.
    constexpr double kLeastShare = 0.001;

    const std::vector<Ring> rings = RingsOf(region, reader, distances);
    if (rings.empty())
        return 0;
    const auto radius = static_cast<double>(rings.size() - 1);
    double total = 0;
    double magnitude = 0;
    double moment = 0;
    // The weight falls from the squared radius at the margin to 0 in the innermost ring. Means of
    // 10, 4 and 1 from the margin inwards give the moment 4 * 10 + 1 * 4 = 44 and the total 15, so
    // the result is 44 / (2 * 15 * 2) = 0.73.
    for (double fromCentre = radius; const Ring& ring : rings) {
        const double mean = ring.count > 0 ? ring.sum / ring.count : 0;
        total += mean;
        magnitude += std::abs(mean);
        moment += fromCentre * fromCentre * mean;
        --fromCentre;
    }
    // The ratio is the same for values below zero, which are no want of intensity; rings whose
    // means cancel out have none.
    const bool isEven = std::abs(total) <= kLeastShare * magnitude || radius == 0;
    return isEven ? kEven : moment / (radius * total * radius);
}

DeviationTest::DeviationTest(PixelReader& reader, ImageRange rawRange, int32_t percent)
    : reader_(reader),
      fullScale_(FullScale(reader.Area(), reader.Table(), rawRange)),
      percent_(percent)
{
}

ImageRange DeviationTest::BandAround(double mean) const
{
    // At 10 percent of 255 the half width is 25.5, so a mean of 100.2 gives the band from 74.7 to
    // 125.7, and in whole levels from 74 to 125. A mean of 10 would start below zero and is held
    // at 0.
    const double halfWidth = percent_ * fullScale_ / 100;
    const ImageRange band{mean - halfWidth, mean + halfWidth};

    const ImageArea& area = reader_.Area();
    const bool inWholeLevels =
        (area.type == SampleType::UInt8 || area.type == SampleType::UInt16) && area.channels == 1 &&
        reader_.Table().IsIdentity();
    if (!inWholeLevels)
        return band;
    return {std::trunc(std::max(band.min, 0.0)), std::trunc(std::min(band.max, fullScale_))};
}

double CountMarkedPixels(const RunRows& region, const ImageArea& marks)
{
    std::ptrdiff_t count = 0;
    marks.ForEachRunOf(region, [&](Run run, int32_t y) {
        // Whatever is not 0 counts as marked, so the value used for marking does not matter.
        count += run.Length() - std::ranges::count(marks.Samples<uint8_t>(run, y), 0);
    });
    return static_cast<double>(count);
}

} // namespace hx::region
