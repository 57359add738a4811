/*
 * Makes a new image in a list from chosen frames of another image, whole or cropped. CopyImage
 * fills an in-memory frame store with converted pixels, moves that store into the list as the new
 * image, and then adds metadata. The metadata comes either by the requested groups or by a default
 * path, which leaves out what no longer fits once scaling has changed the values.
 */
#include "host/images/image_copy.h"

#include "host/images/image_metadata.h"

#include "platform/automation/enum_variant.h"
#include "platform/base/flags.h"

namespace hx::host {
namespace {

/// The copy's value range, where the request decides it.
std::optional<ValueRange> RequestedRange(const CopyRequest& request)
{
    // A target range without a source range is ignored, and the map from ScalingTo stays in force.
    if (!request.sourceRange)
        return std::nullopt;
    // With a source range of 10 to 50 and no target, a float format gets 10 to 50 again, so values
    // stay as they are, while an integer format gets its full limits.
    return request.targetRange.value_or(request.format.IsFloat() ? *request.sourceRange
                                                                 : request.format.Limits());
}

ValueScaling ScalingFor(ImageModel& source, const CopyRequest& request)
{
    ValueScaling scaling = source.ScalingTo(request.format);
    if (const std::optional<ValueRange> target = RequestedRange(request))
        scaling.map = LinearMap::Between(*request.sourceRange, *target);
    return scaling;
}

/// Ranges and the intensity calibration speak of values, so they go only with values that are kept.
void CopyMetadata(ImageModel& source, const CopyRequest& request, bool keepsValues,
                  ImageModel& copy)
{
    copy.Info() = source.Info();
    // The copy is new, so a frame that nothing is known about is left so in it.
    if (const FrameInfos* known = source.KnownFrameDetails()) {
        // Frames 4 and 7 of the source become details 0 and 1 of the copy.
        for (int index = 0; const int frame : request.frames)
            CopyFrameDetails(known, frame, copy.FrameDetails(), index++);
    }

    if (keepsValues) {
        const RangeSetting& range = source.GivenRange();
        if (range.low || range.high)
            copy.RangeSettings() = range;
        const std::span<const ChannelDisplay> displays = source.GivenDisplays();
        if (!displays.empty() && source.Format().SameLayout(request.format))
            std::ranges::copy(displays, copy.Displays().begin());
    } else {
        if (ImageInfo::Rare* rare = copy.Info().rare.Peek())
            rare->intensityCalibration = nullptr;
    }
    // Set last, so that a requested range replaces the one taken over from the source above.
    if (const std::optional<ValueRange> range = RequestedRange(request))
        copy.RangeSettings() = {range->low, range->high};
}

/// The values that libraries keep with an image, such as its frame rate.
void CopyExtendedValues(const HostImage& source, const HostImage& copy)
{
    if (!source.HostItem())
        return;
    for (const Variant& child : Enumerate(source.HostItem().Raw())) {
        const auto item = api::ObjMgrItem::Query(child);
        if (HasAny(item.Flags(), hxifValue) && item.Id() > 0 && item.Category() != u"User")
            copy.StoreExtendedProperty({.id = item.Id()}, item.Value());
    }
}

} // namespace

ComPtr<HostImage> CopyImage(HostImage& source, const CopyRequest& request, ImageList& list)
{
    FrameStore& original = source.Model().Frames();
    const PixelRect area = request.area.value_or(original.Bounds());
    FrameStore frames(area.Width(), area.Height(), int(request.frames.size()), request.format,
                      FrameStore::Residence::InMemory);
    const ValueScaling scaling = ScalingFor(source.Model(), request);
    for (int index = 0; const int frame : request.frames)
        ConvertPixels(original.Pixels(frame).Crop(area), frames.PixelsToWrite(index++), scaling);

    // The store already holds the finished pixels, so the on-demand flag is masked out of the
    // caller's flags.
    ComPtr<HostImage> copy =
        list.AddImage(request.name.value_or(api::Image(&source).Name()), std::move(frames),
                      request.creationFlags & ~LONG{hxicfFramesOnDemand});
    // Requested groups replace the default path entirely, including its range settings.
    if (request.metadata) {
        CopyMetadataGroups(source, *copy, *request.metadata, request.frames);
        return copy;
    }
    CopyMetadata(source.Model(), request, scaling.map.IsIdentity(), copy->Model());
    CopyExtendedValues(source, *copy);
    return copy;
}

} // namespace hx::host
