#pragma once

// What the filters of the current frame share.

#include "host/operators/image_argument.h"
#include "host/operators/sample_grid.h"

#include <functional>

namespace hx::host {

/// The image that a filter works on: its argument or the nearest image above the operator. A view
/// is refused, since a filter needs the pixels beyond it.
ComPtr<HostImage> FilterTarget(const HXU::CHxHasObjectImpl& operatorObject,
                               const VARIANT& argument);

/// Changes the samples of one channel, in place or by giving the grid other samples.
using ChannelFilter = std::function<void(OwnedGrid<double>& samples)>;

/// Changes the pixels of a frame in place.
using PixelFilter = std::function<void(const Plane& pixels)>;

/// Filters one channel of the pixels in doubles and stores the result as the type holds it.
void FilterChannel(const Plane& pixels, int channel, const ChannelFilter& filter);

/// Filters the pixels of the current frame of the FilterTarget(), announces the change and
/// returns the image.
void FilterImagePixels(const HXU::CHxHasObjectImpl& operatorObject, const VARIANT& argument,
                       IHxImage** result, const PixelFilter& filter);

/// FilterImagePixels() by FilterChannel() of each channel.
void FilterImage(const HXU::CHxHasObjectImpl& operatorObject, const VARIANT& argument,
                 IHxImage** result, const ChannelFilter& filter);

/// A filter of `passes` (at least 1) runs of `once`, whose result is blended with the samples it
/// started from: x + strength / 100 (filtered - x).
ChannelFilter Repeated(int passes, double strength, ChannelFilter once);

/// Makes `once` a filter that writes into a grid of its own, so that it can work in place.
using GridFilter = std::function<void(Grid<const double> samples, Grid<double> result)>;
ChannelFilter InPlace(GridFilter once);

/// Throws E_INVALIDARG unless a window size is at least 1.
void RequireWindow(LONG width, LONG height);

} // namespace hx::host
