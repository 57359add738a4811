#pragma once

#include "HxStreamLib/core/stream_state.h"

namespace hx::stream {

class CHxStreamFilePropInfo;

/// Files the entries of a text file beside a single-frame image among the image's attributes, or
/// its frame's. Each section is a collection of `configuration`, which names the entries and learns
/// new ones. An entry that is named "Description" becomes a line of the comments.
///
/// The file of cellsx.tif is the first of cellsx.tif.txt, cellsx.txt and cells.txt.
void ReadSidecarText(StreamState& stream, CHxStreamFilePropInfo& configuration,
                     const api::Image& image);

} // namespace hx::stream
