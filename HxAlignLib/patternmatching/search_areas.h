#pragma once

#include "HxAlignLib/frame/image_views.h"

namespace hx::align {

/// The areas that a pattern search correlates: each image's area cut to an even width and height,
/// and the working size, the smallest power of two in each direction that holds both.
struct SearchAreas {
    PixelArea search;
    bool searchTrimmed = false;
    PixelArea pattern;
    bool patternTrimmed = false;
    LONG width = 0;
    LONG height = 0;
};

/// E_INVALIDARG when either area is under 2 pixels wide or high.
HRESULT PrepareSearchAreas(const PixelArea& search, const PixelArea& pattern, SearchAreas& areas);

} // namespace hx::align
