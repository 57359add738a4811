#include "host/sets/locations.h"

#include "host/objects/service.h"
#include "host/sets/set_classes.h"
#include "interfaces/host/errors.h"
#include "platform/automation/enum_variant.h"

namespace hx::host {
namespace {

class Coordinate final : public Service<IHxLocationCoordinate> {
public:
    Coordinate(hxSetDimension dimension, LONG index) : dimension_(dimension), index_(index) {}

    HRESULT get_Dimension(hxSetDimension* value) override
    {
        return Guarded(kIdDimension, [&] { Out(value) = dimension_; });
    }

    HRESULT get_Value(LONG* value) override
    {
        return Guarded(kIdValue, [&] { Out(value) = index_; });
    }

private:
    hxSetDimension dimension_;
    LONG index_;
};

class Locations final : public Service<IHxImageSetLocations, Implementation<Locations>> {
public:
    static constexpr IID kImplementationIid = Guid("8E1B3C52-6F0A-4D27-B9C4-2A5D7E913F60");

    Locations() = default;

    explicit Locations(const SetVector& indices)
    {
        for (std::size_t slot = 0; slot < indices.size(); ++slot)
            indices_[slot] = indices[slot];
    }

    HRESULT get_Item(LONG position, IHxLocationCoordinate** coordinate) override
    {
        return Guarded(kIdItem, [&] {
            Require(position >= 0 && position < std::ssize(indices_), hxheIndexOutOfRange);
            const auto [slot, index] = *std::next(indices_.begin(), position);
            Make<Coordinate>(hxSetDimension(slot), index).CopyTo(coordinate);
        });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = LONG(indices_.size()); });
    }

    HRESULT get_Index(hxSetDimension dimension, LONG* value) override
    {
        return Guarded(kIdIndex, [&] {
            const auto found = indices_.find(SlotOf(dimension));
            Out(value) = found == indices_.end() ? 0 : found->second;
        });
    }

    HRESULT put_Index(hxSetDimension dimension, LONG value) override
    {
        return Guarded(kIdIndex, [&] {
            Require(value >= 0, hxheIndexOutOfRange);
            indices_[SlotOf(dimension)] = value;
        });
    }

    HRESULT Clear() override
    {
        indices_.clear();
        return S_OK;
    }

    /// The origin where no index was given.
    SetVector Indices() const
    {
        SetVector indices{};
        for (const auto& [slot, index] : indices_)
            indices[slot] = index;
        return indices;
    }

private:
    std::map<std::size_t, LONG> indices_;
};

class Extent final : public Service<IHxImageSetExtent> {
public:
    Extent(hxSetDimension dimension, LONG length) : dimension_(dimension), length_(length) {}

    HRESULT get_Dimension(hxSetDimension* value) override
    {
        return Guarded(kIdDimension, [&] { Out(value) = dimension_; });
    }

    HRESULT get_Length(LONG* value) override
    {
        return Guarded(kIdLength, [&] { Out(value) = length_; });
    }

private:
    hxSetDimension dimension_;
    LONG length_;
};

class Extents final : public Service<IHxImageSetExtents, Implementation<Extents>> {
public:
    static constexpr IID kImplementationIid = Guid("3157AD94-0AF8-45B8-9566-562372D98B06");

    /// The dimensions whose lengths were given, in the order given.
    const std::vector<hxSetDimension>& Given() const { return given_; }
    const SetVector& Lengths() const { return lengths_; }

    HRESULT get_Length(hxSetDimension dimension, LONG* value) override
    {
        return Guarded(kIdLength, [&] { Out(value) = lengths_[SlotOf(dimension)]; });
    }

    HRESULT put_Length(hxSetDimension dimension, LONG value) override
    {
        return Guarded(kIdLength, [&] {
            Require(value >= 1, E_INVALIDARG, "A dimension has at least one index.");
            lengths_[SlotOf(dimension)] = value;
            if (std::ranges::find(given_, dimension) == given_.end())
                given_.push_back(dimension);
        });
    }

    HRESULT Clear() override
    {
        lengths_ = kOnePlane;
        given_.clear();
        return S_OK;
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = LONG(given_.size()); });
    }

    HRESULT get_Item(VARIANT dimension, IHxImageSetExtent** extent) override
    {
        return Guarded(kIdItem, [&] {
            const auto d = hxSetDimension(As<LONG>(dimension));
            ExtentOf(d).CopyTo(extent);
        });
    }

    HRESULT get__NewEnum(IUnknown** extents) override
    {
        return Guarded(kIdNewEnum, [&] {
            std::vector<Variant> items;
            for (const hxSetDimension d : given_)
                items.emplace_back(ExtentOf(d).Get());
            MakeEnumerator(std::move(items)).CopyTo(extents);
        });
    }

private:
    ComPtr<IHxImageSetExtent> ExtentOf(hxSetDimension dimension) const
    {
        return Make<Extent>(dimension, lengths_[SlotOf(dimension)]);
    }

    SetVector lengths_ = kOnePlane;
    std::vector<hxSetDimension> given_;
};

} // namespace

const HXU::ClassEntry kImageSetLocationsClass{
    CLSID_HxImageSetLocations, u"HxImageSetLib.HxImageSetLocations", Allocate<Locations>};

const HXU::ClassEntry kImageSetExtentsClass{CLSID_HxImageSetExtents,
                                            u"HxImageSetLib.HxImageSetExtents", Allocate<Extents>};

ComPtr<IHxImageSetLocations> MakeLocation(const SetVector& indices)
{
    return Make<Locations>(indices);
}

SetVector IndicesOf(const api::ImageSetLocations& location)
{
    // The host's own locations, which libraries make for each block, are read without a call for
    // each dimension.
    if (const ComPtr<Locations> own = ImplementationOf<Locations>(location.Raw()))
        return own->Indices();
    SetVector indices{};
    for (int d = 0; location && d < kSetDimensionCount; ++d)
        indices[d] = location.Index(hxSetDimension(d));
    return indices;
}

SetVector LengthsOf(const api::ImageSetExtents& extents)
{
    if (const ComPtr<Extents> own = ImplementationOf<Extents>(extents.Raw()))
        return own->Lengths();
    SetVector lengths = kOnePlane;
    for (int d = 0; extents && d < kSetDimensionCount; ++d)
        lengths[d] = extents.Length(hxSetDimension(d));
    return lengths;
}

} // namespace hx::host

namespace hx::host {

SetBlock BlockOf(const api::ImageSetExtents& extents, const api::ImageSetLocations& locations)
{
    SetBlock block{.origin = IndicesOf(locations)};
    // The host's own extents give their order without an enumerator and an object for each.
    if (const ComPtr<Extents> own = ImplementationOf<Extents>(extents.Raw())) {
        block.extents = own->Lengths();
        block.order = own->Given();
        return block;
    }
    block.extents = LengthsOf(extents);
    if (extents) {
        for (const Variant& item : Enumerate(extents.Get()))
            block.order.push_back(api::ImageSetExtent::Query(item).Dimension());
    }
    return block;
}

} // namespace hx::host
