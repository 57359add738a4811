/*
 * Gives callers COM objects through which they read and change the sections of an image set in
 * place. A Region hands out Sections, which hands out a Section for one dimension; they hold
 * references into the same SetSections and copy nothing, so a change through one shows through the
 * others. SectionsOf goes the other way and copies a region into plain values.
 */
#include "host/sets/set_region.h"

#include "common/values/arrays.h"
#include "host/objects/service.h"
#include "interfaces/host/errors.h"

namespace hx::host {
namespace {

class Section final : public Service<IHxRegionSection> {
public:
    Section(api::ImageSet set, hxSetDimension dimension, SetSection& section)
        : set_(std::move(set)), dimension_(dimension), section_(section)
    {
    }

    HRESULT get_Dimension(hxSetDimension* value) override
    {
        return Guarded(kIdDimension, [&] { Out(value) = dimension_; });
    }

    HRESULT get_Location(LONG* value) override
    {
        return Guarded(kIdLocation, [&] { Out(value) = section_.location; });
    }

    HRESULT put_Location(LONG value) override
    {
        return Guarded(kIdLocation, [&] {
            Require(value >= 0, hxheIndexOutOfRange);
            section_.location = value;
        });
    }

    HRESULT get_Extent(LONG* value) override
    {
        return Guarded(kIdExtent, [&] {
            // Without an extent of its own, a section runs to the end of its dimension, worked out
            // anew at each call. With length 10 and location 4 that is 6; with location 12 it is
            // 0, not -2.
            const LONG rest = std::max(set_.Length(dimension_) - section_.location, 0);
            Out(value) = section_.extent.value_or(rest);
        });
    }

    HRESULT put_Extent(LONG value) override
    {
        return Guarded(kIdExtent, [&] {
            Require(value >= 0, hxheIndexOutOfRange);
            section_.extent = value;
        });
    }

    HRESULT get_Values(VARIANT* value) override
    {
        return Guarded(kIdValues, [&] {
            // No values are given as an empty VARIANT rather than an array without elements.
            Out(value) = section_.values.empty() ? Variant() : HXU::MakeArray(section_.values);
        });
    }

    HRESULT put_Values(VARIANT value) override
    {
        return Guarded(kIdValues, [&] { section_.values = HXU::ToVector<LONG>(value); });
    }

private:
    api::ImageSet set_;
    hxSetDimension dimension_;
    // Refers to storage inside the set, which set_ keeps alive; that storage must stay where it is
    // while this object lives.
    SetSection& section_;
};

class Sections final : public Service<IHxRegionSections> {
public:
    Sections(api::ImageSet set, SetSections& sections) : set_(std::move(set)), sections_(sections)
    {
    }

    HRESULT get_Item(hxSetDimension dimension, IHxRegionSection** section) override
    {
        return Guarded(kIdItem, [&] {
            // Asking twice for a dimension gives two objects over one section, so compare what
            // they hold, not their pointers.
            Make<Section>(set_, dimension, sections_[SlotOf(dimension)]).CopyTo(section);
        });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = kSetDimensionCount; });
    }

    HRESULT Clear() override
    {
        sections_ = {};
        return S_OK;
    }

    HRESULT Set(hxSetDimension dimension, LONG location, LONG extent) override
    {
        return Guarded(kIdSet, [&] {
            SetSection& section = sections_[SlotOf(dimension)];
            // Checked before the assignment, so a refused call leaves the section as it was.
            Require(location >= 0 && extent >= 0, hxheIndexOutOfRange);
            // Replaces the whole section: values put earlier are dropped, and the extent is now
            // fixed and no longer follows the length.
            section = {location, extent, {}};
        });
    }

private:
    api::ImageSet set_;
    SetSections& sections_;
};

class Region final : public Service<IHxSetRegion> {
public:
    Region(api::ImageSet set, SetSections& sections) : set_(std::move(set)), sections_(sections) {}

    HRESULT get_ImageSet(IHxImageSet** value) override
    {
        return Guarded(kIdImageSet, [&] { set_.CopyTo(value); });
    }

    HRESULT get_Sections(IHxRegionSections** value) override
    {
        return Guarded(kIdSections, [&] { Make<Sections>(set_, sections_).CopyTo(value); });
    }

private:
    api::ImageSet set_;
    SetSections& sections_;
};

} // namespace

ComPtr<IHxSetRegion> MakeSetRegion(api::ImageSet set, SetSections& sections)
{
    return Make<Region>(std::move(set), sections);
}

SetSections SectionsOf(const api::SetRegion& region)
{
    SetSections sections;
    // A null region ends the loop at once and leaves the sections as they are by default.
    for (int d = 0; region && d < kSetDimensionCount; ++d) {
        const api::RegionSection section = region.Sections().Item(hxSetDimension(d));
        // Extent() always gives a number, so an open extent becomes fixed in the copy: 6 for
        // length 10 and location 4, even if the set grows later.
        sections[d] = {section.Location(), section.Extent(), HXU::ToVector<LONG>(section.Values())};
    }
    return sections;
}

} // namespace hx::host
