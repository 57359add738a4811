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
    /// The part of each frame; all of it by default.
    std::optional<PixelRect> area = {};
    /// Of the copy; the source's by default.
    std::optional<std::u16string> name = {};
    /// The hxImageMetadata groups to copy; by default all that still hold.
    std::optional<LONG> metadata = {};
};

/// A new image in `list` with converted pixels of `source`, and all of its metadata that still
/// hold.
ComPtr<HostImage> CopyImage(HostImage& source, const CopyRequest& request, ImageList& list);

} // namespace hx::host
