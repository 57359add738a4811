#pragma once

// The steps by which what a stream knows about its file reaches the image.

#include "HxStreamLib/core/stream_state.h"

namespace hx::stream {

/// The name, the texts, the date and the calibrations, which a format may still add to.
void ApplyHeaderMetadata(StreamState& stream, const api::Image& image);

/// The values of the XMP packet, for each text that the stream does not have yet.
void ApplyXmpMetadata(StreamMetadata& metadata, const api::Image& image);

/// What a key file beside the image says about the acquisition.
void ApplySemKeyFile(StreamState& stream, const api::Image& image);

/// How the display range of an image is found.
enum class RangeFit { None, AllFrames, CurrentFrame };

/// The value range and the display range, once the pixels are there.
void ApplyRanges(const StreamState& stream, const api::Image& image, RangeFit fit);

} // namespace hx::stream
