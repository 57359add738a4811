/*
 * Takes the current frame of an image through a filter and hands the image back. FilterImage()
 * runs on FilterImagePixels(), which finds the target, lets the filter write its pixels and only
 * then announces the change, while FilterChannel() carries one channel at a time into doubles and
 * back. Repeated() and InPlace() wrap filters so that they fit this path.
 */
#include "host/operators/frame_filter.h"

#include "interfaces/host/errors.h"

namespace hx::host {

ComPtr<HostImage> FilterTarget(const HXU::CHxHasObjectImpl& operatorObject, const VARIANT& argument)
{
    Require(!api::ImageData::TryQuery(argument), hxheImageDataRefused,
            "The filter works on images, not on views.");
    return ImageFor(operatorObject, argument);
}

void FilterChannel(const Plane& pixels, int channel, const ChannelFilter& filter)
{
    OwnedGrid<double> samples(pixels.width, pixels.height);
    ReadChannel(pixels, channel, *samples);
    filter(samples);
    // The filter may have given the grid another buffer, so the grid is dereferenced afresh here.
    StoreChannel<double>(*samples, pixels, channel);
}

void FilterImagePixels(const HXU::CHxHasObjectImpl& operatorObject, const VARIANT& argument,
                       IHxImage** result, const PixelFilter& filter)
{
    const ComPtr<HostImage> target = FilterTarget(operatorObject, argument);
    ImageModel& model = target->Model();
    const int frame = model.CurrentFrame();
    filter(model.Frames().PixelsToWrite(frame));
    // Reached only when the filter returns: one that throws leaves its change unannounced and
    // `result` unset.
    model.NotePixelsChanged();
    target->AnnouncePixels(frame);
    api::Image(target.Get()).CopyTo(result);
}

void FilterImage(const HXU::CHxHasObjectImpl& operatorObject, const VARIANT& argument,
                 IHxImage** result, const ChannelFilter& filter)
{
    FilterImagePixels(operatorObject, argument, result, [&](const Plane& pixels) {
        for (int channel = 0; channel < pixels.format.channels; ++channel)
            FilterChannel(pixels, channel, filter);
    });
}

ChannelFilter Repeated(int passes, double strength, ChannelFilter once)
{
    Require(passes >= 1, E_INVALIDARG, "A filter runs at least once.");
    return [=](OwnedGrid<double>& samples) {
        std::vector<double> original;
        // The copy is made only for a partial blend; at exactly 100 the filtered samples stand as
        // they are.
        if (strength != 100)
            original.assign(samples.Values().begin(), samples.Values().end());
        for (int pass = 0; pass < passes; ++pass)
            once(samples);
        if (original.empty())
            return;
        // The blend comes once, after the last pass. A sample of 10 filtered to 20 becomes 15 at
        // strength 50 and 30 at strength 200.
        const double weight = strength / 100;
        // Fetched after the passes, since a filter made by InPlace() replaces the storage of the
        // grid.
        const std::span<double> filtered = samples.Values();
        for (std::size_t i = 0; i < original.size(); ++i)
            filtered[i] = original[i] + weight * (filtered[i] - original[i]);
    };
}

ChannelFilter InPlace(GridFilter once)
{
    return [once = std::move(once)](OwnedGrid<double>& samples) {
        // With a separate result, `once` still reads unfiltered neighbours after it has written
        // some samples.
        OwnedGrid<double> result(samples->width, samples->height);
        once(*samples, *result);
        samples = std::move(result);
    };
}

void RequireWindow(LONG width, LONG height)
{
    // No upper bound is set here, so a window may be larger than the image.
    Require(width >= 1 && height >= 1, E_INVALIDARG, "A window is at least 1 x 1.");
}

} // namespace hx::host
