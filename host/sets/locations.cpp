#include "host/sets/locations.h"

#include "host/objects/service.h"
#include "host/sets/set_classes.h"
#include "interfaces/host/errors.h"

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

class Locations final : public Service<IHxImageSetLocations> {
public:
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

private:
    std::map<std::size_t, LONG> indices_;
};

class Extents final : public Service<IHxImageSetExtents> {
public:
    HRESULT get_Length(hxSetDimension dimension, LONG* value) override
    {
        return Guarded(kIdLength, [&] { Out(value) = lengths_[SlotOf(dimension)]; });
    }

    HRESULT put_Length(hxSetDimension dimension, LONG value) override
    {
        return Guarded(kIdLength, [&] {
            Require(value >= 1, E_INVALIDARG, "A dimension has at least one index.");
            lengths_[SlotOf(dimension)] = value;
        });
    }

    HRESULT Clear() override
    {
        lengths_ = kOnePlane;
        return S_OK;
    }

private:
    SetVector lengths_ = kOnePlane;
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
    SetVector indices{};
    for (int d = 0; location && d < kSetDimensionCount; ++d)
        indices[d] = location.Index(hxSetDimension(d));
    return indices;
}

SetVector LengthsOf(const api::ImageSetExtents& extents)
{
    SetVector lengths = kOnePlane;
    for (int d = 0; extents && d < kSetDimensionCount; ++d)
        lengths[d] = extents.Length(hxSetDimension(d));
    return lengths;
}

} // namespace hx::host
