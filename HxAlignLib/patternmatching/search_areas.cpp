/*
 * Cuts the search and pattern areas to even sides and finds the power-of-two size that holds both.
 */
#include "HxAlignLib/patternmatching/search_areas.h"

#include <algorithm>

namespace hx::align {
namespace {

/// Halves are taken of both sides in the frequency domain, so an odd side loses its last pixel.
bool TrimToEven(const PixelArea& given, PixelArea& area, bool& trimmed)
{
    area = given;
    // Edges are inclusive, so equal edges mean one pixel, which trimming would leave empty.
    if (area.right <= area.left || area.bottom <= area.top)
        return false;
    if (area.Width() % 2 != 0)
        --area.right, trimmed = true;
    if (area.Height() % 2 != 0)
        --area.bottom, trimmed = true;
    return true;
}

// A power of two is kept: 256 gives 256, while 258 gives 512.
LONG SmallestPowerOfTwoFrom(LONG size)
{
    std::int64_t power = 1;
    while (power < size)
        power *= 2;
    return LONG(power);
}

} // namespace

HRESULT PrepareSearchAreas(const PixelArea& search, const PixelArea& pattern, SearchAreas& areas)
{
    if (!TrimToEven(search, areas.search, areas.searchTrimmed) ||
        !TrimToEven(pattern, areas.pattern, areas.patternTrimmed)) {
        return E_INVALIDARG;
    }
    // Taken after trimming: a width of 257 becomes 256 and needs no 512.
    areas.width = SmallestPowerOfTwoFrom(std::max(areas.search.Width(), areas.pattern.Width()));
    areas.height = SmallestPowerOfTwoFrom(std::max(areas.search.Height(), areas.pattern.Height()));
    return S_OK;
}

} // namespace hx::align
