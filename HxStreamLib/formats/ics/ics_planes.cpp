// What the header of an Image Cytometry Standard file means for its planes.

#include "HxStreamLib/core/texts.h"
#include "HxStreamLib/formats/ics/ics_header.h"
#include "platform/base/numeric.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <algorithm>

namespace hx::stream {
namespace {

constexpr double kShortestWavelength = 300;
constexpr double kLongestWavelength = 1200;

// Samples, columns and rows lie within a plane. Every other dimension multiplies the number of
// planes, unknown ones included.
bool CountsPlanes(IcsAxis axis)
{
    return axis != IcsAxis::Bits && axis != IcsAxis::X && axis != IcsAxis::Y;
}

/// Nothing if the file has no such dimension.
std::optional<std::int32_t> IndexAlong(const IcsHeader& header, IcsAxis axis, std::int32_t plane)
{
    std::optional<std::int32_t> index;
    // Peels off one dimension after another, the fastest first. With z of 5 before 3 channels,
    // plane 7 has z index 7 % 5 = 2, which leaves 7 / 5 = 1 and so channel 1. A plane below
    // PlaneCount() implies that the sizes divided by here are at least 1.
    for (const IcsDimension& dimension : header.dimensions) {
        if (dimension.axis == axis)
            index = plane % dimension.size;
        if (CountsPlanes(dimension.axis))
            plane /= dimension.size;
    }
    return index;
}

// All labels must qualify, one for each of several channels. A single channel labelled "488" is
// thus not taken for a wavelength.
bool LabelsAreWavelengths(const IcsHeader& header)
{
    const auto isWavelength = [](const std::string& label) {
        const double number = LeadingDouble(label);
        return number >= kShortestWavelength && number <= kLongestWavelength;
    };
    return header.ChannelCount() > 1 && std::ssize(header.channelLabels) == header.ChannelCount() &&
           std::ranges::all_of(header.channelLabels, isWavelength);
}

void LabelChannel(FrameLabels& labels, const IcsHeader& header, std::int32_t channel)
{
    // These values of the whole file are the fallback, which a wavelength label below replaces for
    // its own channel.
    labels.emissionWavelength = header.emissionWavelength;
    labels.excitationWavelength = header.excitationWavelength;
    const std::optional<std::string> label = EntryAt(header.channelLabels, channel);
    if (!label)
        return;

    // An empty label is no number, since text[0] is then the terminating null.
    const auto isNumber = [](const std::string& text) { return IsDigit(text[0]); };
    if (LabelsAreWavelengths(header)) {
        // If one label starts with a digit but not all are wavelengths, every label goes through
        // the resource text, so that the names stay uniform.
        labels.emissionWavelength = LeadingDouble(*label);
        labels.channelName = WavelengthChannelName(*labels.emissionWavelength);
    } else if (std::ranges::any_of(header.channelLabels, isNumber)) {
        labels.channelName = HxFormatStringResource(kChannelLabelText, {FromWindows1252(*label)});
    } else {
        labels.channelName = FromWindows1252(*label);
    }
}

void LabelPlace(FrameLabels& labels, const IcsHeader& header, std::int32_t plane)
{
    const double x = header.Along(IcsAxis::X).origin;
    const double y = header.Along(IcsAxis::Y).origin;
    // An origin of 0 in both directions is also what a header without one gives, so the position
    // is then left unset.
    if (x != 0 || y != 0)
        labels.position = {x, y};
    if (const auto index = IndexAlong(header, IcsAxis::Z, plane)) {
        const IcsDimension z = header.Along(IcsAxis::Z);
        const double divisor = EqualsNoCase(header.zUnit, "mm") ? 1000 : 1;
        labels.z = *index * z.scale / divisor + z.origin;
    }
}

void LabelTime(FrameLabels& labels, const IcsHeader& header, std::int32_t plane)
{
    if (const auto index = IndexAlong(header, IcsAxis::Time, plane)) {
        const std::optional<double> time = header.times
                                               ? EntryAt(*header.times, *index)
                                               : *index * header.Along(IcsAxis::Time).scale;
        // The file lists times but none for this index. The plane then gets neither a time point
        // nor a date.
        if (!time)
            return;
        labels.timePoint = *time * header.ticksPerTimeUnit;
    }
    if (header.date) {
        // A DATE counts days. A time point of 6e8 ticks is 60 seconds and adds 60 / 86400 of a
        // day. Without a time dimension, every plane gets the header's own date.
        const double seconds = labels.timePoint.value_or(0) / IcsHeader::kTicksPerSecond;
        labels.time = *header.date + seconds / kSecondsPerDay;
    }
}

} // namespace

IcsDimension IcsHeader::Along(IcsAxis axis) const
{
    // The search goes on after a match, so the last one wins, as it does in IndexAlong.
    IcsDimension found;
    for (const IcsDimension& dimension : dimensions) {
        if (dimension.axis == axis)
            found = dimension;
    }
    return found;
}

// Probes count as channels, and without either dimension there is one channel. ParseLabels uses
// this number to decide how many labels to expect.
std::int32_t IcsHeader::ChannelCount() const
{
    std::int32_t count = 1;
    for (const IcsDimension& dimension : dimensions) {
        if (dimension.axis == IcsAxis::Channel || dimension.axis == IcsAxis::Probe)
            count = dimension.size;
    }
    return count;
}

std::int32_t IcsHeader::PlaneCount() const
{
    std::int32_t count = 1;
    for (const IcsDimension& dimension : dimensions) {
        // A size of 0 or less makes the whole count 0, so that no plane is valid.
        if (CountsPlanes(dimension.axis))
            count = CheckedProduct<std::int32_t>(count, std::max(dimension.size, 0));
    }
    return count;
}

FrameLabels IcsHeader::LabelsOf(std::int32_t plane) const
{
    FrameLabels labels{.numericalAperture = numericalAperture, .refractiveIndex = refractiveIndex};
    // Only LabelChannel passes on the wavelengths, so a file without a channel dimension gets
    // none. Probes serve as channels in that case, and their labels are used as they stand.
    if (const auto channel = IndexAlong(*this, IcsAxis::Channel, plane)) {
        LabelChannel(labels, *this, *channel);
    } else if (const auto probe = IndexAlong(*this, IcsAxis::Probe, plane)) {
        if (const std::optional<std::string> label = EntryAt(channelLabels, *probe))
            labels.channelName = FromWindows1252(*label);
    }
    LabelPlace(labels, *this, plane);
    LabelTime(labels, *this, plane);
    return labels;
}

} // namespace hx::stream
