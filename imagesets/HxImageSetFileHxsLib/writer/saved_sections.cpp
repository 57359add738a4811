/*
 * Answers, for a save narrowed to a region, whether an index of a dimension is kept and which
 * place it takes among those kept. The constructor copies the region's sections once, and the
 * queries read those copies from then on. A dimension without a section counts as kept whole, so
 * its indices pass through unchanged.
 */
#include "imagesets/HxImageSetFileHxsLib/writer/saved_sections.h"

#include "common/values/arrays.h"
#include "platform/automation/variant.h"

#include <algorithm>

namespace hx::imagesets {

bool SavedSection::Contains(LONG index) const
{
    if (values.empty())
        return index >= location && index - location < extent;
    return std::ranges::find(values, index) != values.end();
}

LONG SavedSection::SavedCount() const
{
    return values.empty() ? extent : LONG(values.size());
}

LONG SavedSection::Remap(LONG index) const
{
    // A run of 3 from 5 sends 6 to 1 and 9 to 2. The inner max keeps the upper bound of the clamp
    // from falling below 0 when the extent is 0.
    if (values.empty())
        return std::clamp(index - location, LONG{0}, std::max(extent - 1, LONG{0}));
    if (!Contains(index))
        return 0;
    // In the list 7, 2, 4 the index 4 becomes 1, as 2 alone is below it; the list need not be
    // sorted.
    return LONG(std::ranges::count_if(values, [&](LONG value) { return value < index; }));
}

std::pair<LONG, LONG> SavedSection::Span() const
{
    if (values.empty())
        return {location, location + std::max(extent, LONG{1}) - 1};
    const auto [low, high] = std::ranges::minmax(values);
    return {low, high};
}

SavedRegion::SavedRegion(const api::SetRegion& region)
{
    const api::RegionSections sections = region.Sections();
    for (int kind = 0; kind < kDimensionKinds; ++kind) {
        const api::RegionSection section = sections.Item(hxSetDimension(kind));
        if (!section)
            continue;
        SavedSection saved{.location = section.Location(), .extent = section.Extent()};
        const Variant values = section.Values();
        const HXU::ArrayArgument<LONG> list(values);
        saved.values.assign(list.begin(), list.end());
        sections_[std::size_t(kind)] = std::move(saved);
    }
}

const SavedSection* SavedRegion::Of(int kind) const
{
    const auto& section = sections_[std::size_t(kind)];
    return section ? &*section : nullptr;
}

bool SavedRegion::Contains(int kind, LONG index) const
{
    const SavedSection* section = Of(kind);
    return !section || section->Contains(index);
}

LONG SavedRegion::Remap(int kind, LONG index) const
{
    const SavedSection* section = Of(kind);
    return section ? section->Remap(index) : index;
}

} // namespace hx::imagesets
