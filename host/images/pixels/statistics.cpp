/*
 * Boils pixels down to numbers: a count, range and sum per channel, and histograms from which a
 * display range and a threshold are read. Control runs from the set to its planes, then by row,
 * channel and sample, through ForEachRow and ForEachSample. WithSampleType settles the sample type
 * outside the innermost loop. Wide samples take two passes over the set, one for the range and one
 * to count, so the set must show the same pixels both times.
 */
#include "host/images/pixels/statistics.h"

#include "platform/base/numeric.h"

#include <algorithm>
#include <numeric>

namespace hx::host {
namespace {

using Bins = std::vector<Distribution::Bin>;

// Matches the number of values of the 16-bit index that CountInSteps saturates to.
constexpr std::size_t kWideBinCount = 1 << 16;

/// Shows an action the finite samples of one channel of a row.
template <class Sample, class Action>
void ForEachSample(const Plane& plane, int y, int channel, Action&& action)
{
    const Sample* row = plane.Row<Sample>(y);
    const std::size_t end = plane.SamplesPerRow();
    const std::size_t step = plane.format.channels;
    // `end` counts samples, not pixels. In a row of 12 samples with 3 channels, channel 1 reads
    // samples 1, 4, 7 and 10.
    for (std::size_t i = channel; i < end; i += step) {
        // A NaN let through would turn the whole sum into NaN and have no place in a bin.
        if (std::is_integral_v<Sample> || std::isfinite(row[i]))
            action(row[i]);
    }
}

/// Calls `action(plane, y, channel)` for every channel of every row.
template <class Action>
void ForEachRow(const PixelSet& pixels, Action&& action)
{
    pixels([&](const Plane& plane) {
        for (int y = 0; y < plane.height; ++y) {
            for (int channel = 0; channel < plane.format.channels; ++channel)
                action(plane, y, channel);
        }
    });
}

template <class Sample>
Summary SummarizeRow(const Plane& plane, int y, int channel)
{
    // The limits start the wrong way round so that the first sample replaces both. Without a
    // finite sample they stay that way, with a count of 0, and Summary::Include passes over them.
    Sample least = std::numeric_limits<Sample>::max();
    Sample greatest = std::numeric_limits<Sample>::lowest();
    std::conditional_t<std::is_integral_v<Sample>, std::uint64_t, double> sum = 0;
    std::uint64_t count = 0;
    ForEachSample<Sample>(plane, y, channel, [&](Sample value) {
        least = std::min(least, value);
        greatest = std::max(greatest, value);
        sum += value;
        ++count;
    });
    return {count, {double(least), double(greatest)}, double(sum)};
}

template <class Sample>
std::vector<Bins> CountExactly(const PixelSet& pixels, int channels)
{
    // Widened before the addition, since the greatest value plus one does not fit the sample type.
    constexpr std::size_t kLevels = std::size_t{std::numeric_limits<Sample>::max()} + 1;
    std::vector<std::uint64_t> counts(channels * kLevels);
    ForEachRow(pixels, [&](const Plane& plane, int y, int channel) {
        // The channels' tables lie end to end. With 256 levels, level 10 of channel 2 is counter
        // 522, which the loop below splits again: 522 / 256 is 2 and 522 % 256 is 10.
        std::uint64_t* const ofChannel = &counts[channel * kLevels];
        ForEachSample<Sample>(plane, y, channel, [ofChannel](Sample value) { ++ofChannel[value]; });
    });

    std::vector<Bins> bins(channels);
    // Going up through the counters and skipping zeros yields the ascending, non-empty bins that
    // Distribution relies on.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double level = double(i % kLevels);
        if (counts[i] != 0)
            bins[i / kLevels].push_back({{level, level}, counts[i]});
    }
    return bins;
}

void Count(double value, Distribution::Bin& bin)
{
    const ValueRange single = {value, value};
    // The first value replaces the default range, which would otherwise draw 0 into the bin.
    // Counting 5 and then 7 gives 5 to 5, then 5 to 7.
    bin.values = bin.count++ == 0 ? single : bin.values.Including(single);
}

template <class Sample>
std::vector<Bins> CountInSteps(const PixelSet& pixels, int channels)
{
    const std::vector<Summary> summaries = Summarize(pixels, channels);
    std::vector<Bins> bins(channels, Bins(kWideBinCount));
    ForEachRow(pixels, [&](const Plane& plane, int y, int channel) {
        // For a range of 100 to 131172 the scale is 0.5, so 300 goes to bin 100. The greatest
        // value maps to 65536, one too far, and saturation puts it into bin 65535. If all values
        // are equal, the scale is 0 and they share bin 0.
        const auto toBin = LinearMap::Between(summaries[channel].range, {0, kWideBinCount});
        ForEachSample<Sample>(plane, y, channel, [&](double value) {
            Count(value, bins[channel][Saturate<std::uint16_t>(toBin(value))]);
        });
    });
    for (Bins& ofChannel : bins)
        std::erase_if(ofChannel, [](const Distribution::Bin& bin) { return bin.count == 0; });
    return bins;
}

/// The first bin from `bin` on that is not wholly among the first `dropped` values.
template <class Iterator>
const Distribution::Bin& FirstKept(Iterator bin, std::uint64_t dropped)
{
    // With counts 2, 3, 5 and 4 to drop, the first bin goes whole and the second is kept, as only
    // 2 of its 3 remain to be dropped. `dropped` must be less than the total, or the loop runs
    // past the last bin.
    for (; bin->count <= dropped; ++bin)
        dropped -= bin->count;
    return *bin;
}

} // namespace

PixelSet PoolChannels(PixelSet pixels)
{
    return [pixels = std::move(pixels)](const PlaneVisitor& visit) {
        pixels([&](const Plane& plane) {
            // Only the description changes, not the memory: a row of 100 RGB pixels is shown as
            // 300 pixels of one channel.
            visit({plane.memory, Narrow<int>(plane.SamplesPerRow()), plane.height, plane.stride,
                   plane.format.SingleChannel()});
        });
    };
}

void Summary::Include(const Summary& other)
{
    if (other.count == 0)
        return;
    // An empty summary takes over the other's range, so that its default 0 does not count as a
    // value.
    range = count == 0 ? other.range : range.Including(other.range);
    count += other.count;
    sum += other.sum;
}

std::vector<Summary> Summarize(const PixelSet& pixels, int channels)
{
    std::vector<Summary> summaries(channels);
    ForEachRow(pixels, [&](const Plane& plane, int y, int channel) {
        summaries[channel].Include(WithSampleType(plane.format, [&]<class Sample>(Sample) {
            return SummarizeRow<Sample>(plane, y, channel);
        }));
    });
    return summaries;
}

Summary SummaryOf(std::span<const Summary> channels, int channel)
{
    Summary total;
    for (const Summary& summary : channel < 0 ? channels : channels.subspan(channel, 1))
        total.Include(summary);
    return total;
}

Distribution::Distribution(std::vector<Bin> bins) : bins_(std::move(bins))
{
    for (const Bin& bin : bins_)
        total_ += bin.count;
}

std::vector<Distribution> Distribution::Of(const PixelSet& pixels, const PixelFormat& format)
{
    std::vector<Bins> channels = WithSampleType(format, [&]<class Sample>(Sample) {
        // Exact counting needs a counter for each possible value, which for 32-bit samples would
        // be over four billion per channel.
        if constexpr (sizeof(Sample) <= sizeof(std::uint16_t))
            return CountExactly<Sample>(pixels, format.channels);
        else
            return CountInSteps<Sample>(pixels, format.channels);
    });
    std::vector<Distribution> distributions;
    for (Bins& bins : channels)
        distributions.push_back(Distribution(std::move(bins)));
    return distributions;
}

ValueRange Distribution::Clipped(double fraction) const
{
    if (bins_.empty())
        return {};
    // The cap leaves at least one value and keeps low from passing high. Of 10 values at most 4 go
    // at each end, and of 5 at most 2, which leaves the middle one. It also guarantees that
    // FirstKept stops.
    const auto dropped =
        std::min(Saturate<std::uint64_t>(fraction * double(total_)), (total_ - 1) / 2);
    return {FirstKept(bins_.begin(), dropped).values.low,
            FirstKept(bins_.rbegin(), dropped).values.high};
}

double Distribution::OtsuThreshold() const
{
    if (bins_.empty())
        return 0;
    // Measured from the least value, so that a large offset costs no precision.
    const auto moment = [&](const Bin& bin) {
        const double middle = std::midpoint(bin.values.low, bin.values.high);
        return (middle - bins_.front().values.low) * double(bin.count);
    };
    double totalMoment = 0;
    for (const Bin& bin : bins_)
        totalMoment += moment(bin);

    // The answer when there is only one bin, as the loop then has no split to try.
    double threshold = bins_.front().values.high;
    double bestVariance = 0;
    double darkCount = 0;
    double darkMoment = 0;
    // The last bin is left out because nothing would remain on the bright side, and its mean would
    // divide by 0.
    for (const Bin& bin : std::span(bins_).first(bins_.size() - 1)) {
        darkCount += double(bin.count);
        darkMoment += moment(bin);
        const double brightCount = double(total_) - darkCount;
        const double gap = (totalMoment - darkMoment) / brightCount - darkMoment / darkCount;
        // Between-class variance without its constant factor. For two values each of 0, 1 and 10,
        // the split after 0 scores 2 * 4 * 5.5² = 242 and the one after 1 scores 4 * 2 * 9.5² =
        // 722, so the threshold is 1.
        const double variance = darkCount * brightCount * gap * gap;
        if (variance > bestVariance) {
            bestVariance = variance;
            threshold = bin.values.high;
        }
    }
    return threshold;
}

} // namespace hx::host
