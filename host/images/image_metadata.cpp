/*
 * Copies chosen groups of metadata from one image to another: those of the image as a whole, of
 * its frames, its calibrations and its value items. CopyMetadataGroups is the way in and hands the
 * mask to helpers, which test the bits of their own groups. The helpers for groups write straight
 * into the target's model, while calibrations go through the image's interface.
 */
#include "host/images/image_metadata.h"

#include "platform/automation/enum_variant.h"
#include "platform/base/flags.h"

namespace hx::host {
namespace {

/// The values of libraries that travel with the metadata: the frame rate and its unit.
constexpr LONG kTravellingValues[] = {11690, 11691};

/// As items of their own, since no library need have declared them.
void CopyValueMembers(const HostImage& source, const HostImage& target)
{
    const api::ObjMgrItem owner = target.HostItem();
    // Either image may have no item in the tree; then there is nothing to read from or no owner
    // for the copies.
    if (!source.HostItem() || !owner)
        return;
    for (const Variant& child : Enumerate(source.HostItem().Raw())) {
        const auto item = api::ObjMgrItem::Query(child);
        // The id alone does not decide: a child that is not flagged as a value stays behind even
        // if its id is in the list.
        if (HasAny(item.Flags(), hxifValue) && std::ranges::count(kTravellingValues, item.Id())) {
            owner.Application().CreateValueItem(hxvtVariant, item.Value(), owner, item.Name(),
                                                item.Id(), item.Category());
        }
    }
}

void CopyImageGroups(ImageModel& from, ImageModel& to, LONG mask)
{
    ImageInfo& source = from.Info();
    ImageInfo& target = to.Info();
    // Where neither has any, the target is left without, as it would be given the defaults.
    const bool rare = source.rare.Peek() || target.rare.Peek();
    if (HasAny(mask, hximTexts)) {
        target.title = source.title;
        if (rare)
            target.rare->artist = source.Given().artist;
        target.description = source.description;
    }
    // A group is replaced, not merged: if only the target has rare data, Given() yields the
    // defaults and the target's date goes back to 0.
    if (rare && HasAny(mask, hximDates))
        target.rare->date = source.Given().date;
    if (rare && HasAny(mask, hximDotsPerInch)) {
        target.rare->dotsPerInchX = source.Given().dotsPerInchX;
        target.rare->dotsPerInchY = source.Given().dotsPerInchY;
    }
    if (HasAny(mask, hximRangeAndDisplay)) {
        // Ends that the source never set are copied as unset, so the target falls back to a range
        // of its own.
        to.RangeSettings() = from.GivenRange();
        const std::span<const ChannelDisplay> displays = from.GivenDisplays();
        // Displays are matched by channel number. Between 3 channels and 1 the target keeps its
        // displays, though its range has been replaced above. Where only the target has displays,
        // they are reset.
        if (from.Format().channels == to.Format().channels) {
            if (!displays.empty())
                std::ranges::copy(displays, to.Displays().begin());
            else if (!to.GivenDisplays().empty())
                std::ranges::fill(to.Displays(), ChannelDisplay());
        }
    }
    if (HasAny(mask, hximAttributes))
        target.attributes = source.attributes;
    if (HasAny(mask, hximColors)) {
        target.tint = source.tint;
        target.pseudoColor = source.pseudoColor;
    }
}

void CopyFrameGroups(const FrameInfos* source, int from, FrameInfos& target, int to, LONG mask)
{
    // The bits for dates, attributes and colours also name a group of the image as a whole, so one
    // bit governs both levels; positions exist for frames only.
    if (HasAny(mask, hximDates))
        CopyFrameValue(source, from, target, to, &FrameInfos::times);
    if (HasAny(mask, hximFramePositions)) {
        CopyFrameValue(source, from, target, to, &FrameInfos::xs);
        CopyFrameValue(source, from, target, to, &FrameInfos::ys);
        CopyFrameValue(source, from, target, to, &FrameInfos::zs);
    }
    if (HasAny(mask, hximAttributes))
        CopyFrameValue(source, from, target, to, &FrameInfos::attributes);
    if (HasAny(mask, hximColors))
        CopyFrameValue(source, from, target, to, &FrameInfos::pseudoColors);
}

} // namespace

void CopyMetadataGroups(HostImage& source, HostImage& target, LONG mask,
                        std::span<const int> sourceFrames)
{
    ImageModel& from = source.Model();
    ImageModel& to = target.Model();
    CopyImageGroups(from, to, mask);
    // Nothing is kept for a frame that nothing is known about on either side.
    const FrameInfos* known = from.KnownFrameDetails();
    if (known || to.KnownFrameDetails()) {
        // With `sourceFrames` {4, 2}, target frame 0 takes from source frame 4 and target frame 1
        // from source frame 2.
        for (int frame = 0; const int sourceFrame : sourceFrames)
            CopyFrameGroups(known, sourceFrame, to.FrameDetails(), frame++, mask);
    }

    // Through the image, which announces the change.
    const api::Image image(&target);
    // A source without rare data yields a default calibration here, which replaces the target's.
    if (HasAny(mask, hximIntensityCalibration))
        image.SetIntensityCalibration(from.Info().Given().intensityCalibration);
    if (HasAny(mask, hximSpatialCalibration))
        image.SetSpatialCalibration(from.Info().spatialCalibration);
    if (HasAny(mask, hximValueMembers))
        CopyValueMembers(source, target);
}

} // namespace hx::host
