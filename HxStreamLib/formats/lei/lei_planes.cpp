// What the description of a Leica series means for its planes.

#include "HxStreamLib/formats/lei/lei_series.h"

namespace hx::stream {
namespace {

constexpr std::size_t kPlaneDimensions = 2;

/// The last dimension takes all planes that are left, even if it claims fewer.
std::int32_t IndexAlong(const LeiSeries& series, LeiDimension::Id id, std::int32_t plane)
{
    // The planes are numbered like digits with a different base for each dimension. With a channel
    // dimension of size 2 followed by Z of size 5, plane 7 gives channel 7 % 2 = 1, then 7 / 2 = 3
    // goes on to Z and gives index 3.
    for (std::size_t i = kPlaneDimensions; i < series.dimensions.size(); ++i) {
        const std::int32_t size = series.dimensions[i].size;
        // Such a size would divide by zero below, so the dimension counts as absent.
        if (size < 1)
            continue;
        if (series.dimensions[i].id == id)
            return i + 1 == series.dimensions.size() ? plane : plane % size;
        plane /= size;
    }
    return 0;
}

void LabelChannel(FrameLabels& labels, const LeiSeries& series, std::int32_t channel)
{
    const std::int32_t count = series.Along(LeiDimension::kChannel).size;
    // Without a channel dimension the count is 0, and a last channel dimension can give an index
    // past its size. Neither gets labels.
    if (channel >= count)
        return;
    if (count > 1) {
        labels.channelName =
            EntryAt(series.channelNames, channel).value_or(NumberedChannelName(channel + 1));
    }
    labels.emissionWavelength = EntryAt(series.emissionWavelengths, channel);
    labels.excitationWavelength = EntryAt(series.excitationWavelengths, channel);
}

/// In single precision, which is what stored positions and times have always had.
float PlaceAlong(const LeiDimension& dimension, std::int32_t index, float factor)
{
    // The step is rounded to single precision before it is multiplied, so merging the two lines
    // could change the last digits of a position.
    const auto step = static_cast<float>(dimension.Step() * factor);
    return static_cast<float>(index) * step + static_cast<float>(dimension.origin * factor);
}

} // namespace

LeiDimension LeiSeries::Along(LeiDimension::Id id) const
{
    const auto found = std::ranges::find(dimensions, id, &LeiDimension::id);
    return found == dimensions.end() ? LeiDimension() : *found;
}

FrameLabels LeiSeries::LabelsOf(std::int32_t plane, float zFactor) const
{
    FrameLabels labels{.time = EntryAt(timeStamps, plane).value_or(std::nullopt)};
    if (dimensions.size() > kPlaneDimensions) {
        LabelChannel(labels, *this, IndexAlong(*this, LeiDimension::kChannel, plane));
        if (const LeiDimension z = Along(LeiDimension::kZ); z.unit && z.Step() > 0)
            labels.z = PlaceAlong(z, IndexAlong(*this, LeiDimension::kZ, plane), zFactor);
    }
    if (const LeiDimension time = Along(LeiDimension::kTime); time.size > 1) {
        // A length of 60 seconds in 4 steps puts index 2 at 30 seconds, which is stored as a
        // fraction of a day.
        const float seconds = PlaceAlong(time, IndexAlong(*this, LeiDimension::kTime, plane), 1);
        labels.timePoint = seconds / kSecondsPerDay;
    }
    return labels;
}

} // namespace hx::stream
