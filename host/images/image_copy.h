#pragma once

#include "host/images/image_list.h"

namespace hx::host {

/// What a copy of an image holds.
struct CopyRequest {
    std::vector<int> frames;
    PixelFormat format;
    /// The values to be scaled onto `targetRange`. Without them, values convert as in a view.
    std::optional<ValueRange> sourceRange = {};
    /// By default all that an integer format can hold; floats then keep their values.
    std::optional<ValueRange> targetRange = {};
    LONG creationFlags = hxicfNone;
};

/// A new image in `list` with converted pixels of `source`, and all of its metadata that still
/// hold.
ComPtr<HostImage> CopyImage(HostImage& source, const CopyRequest& request, ImageList& list);

} // namespace hx::host
