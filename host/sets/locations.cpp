/*
 * Holds the two collections that describe a block of a set, the indices where it starts and the
 * lengths it spans, and turns them into the plain vectors of a SetBlock. Each collection stores
 * one number for every dimension and, beside it, which dimensions a caller has given, so reading a
 * dimension that was not given yields a default. The conversions at the end first ask whether an
 * object is of the class defined here and then copy its members. Any other implementation of the
 * interface is read through its calls, dimension by dimension.
 */
#include "host/sets/locations.h"

#include "host/objects/service.h"
#include "host/sets/set_classes.h"
#include "interfaces/host/errors.h"
#include "platform/automation/enum_variant.h"

#include <bit>

namespace hx::host {
namespace {

// A copy of one dimension and its index, taken when it is made: a later put_Index or Clear on the
// collection does not change it.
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

// Bit n of given_ says whether slot n was given. An index of 0 that was put counts and is listed,
// while one never put reads as 0 but is not listed.
class Locations final : public Service<IHxImageSetLocations, Implementation<Locations>> {
public:
    static constexpr IID kImplementationIid = Guid("8E1B3C52-6F0A-4D27-B9C4-2A5D7E913F60");

    Locations() = default;

    // Marks each dimension as given, even where its index is 0, so the count is the full number of
    // dimensions.
    explicit Locations(const SetVector& indices) : indices_(indices), given_(kEveryDimension) {}

    // The position counts only the given dimensions, by ascending slot and not in the order they
    // were put. With slots 0 and 2 given, position 1 passes slot 0, skips slot 1 and stops at slot
    // 2.
    HRESULT get_Item(LONG position, IHxLocationCoordinate** coordinate) override
    {
        return Guarded(kIdItem, [&] {
            Require(position >= 0 && position < std::popcount(given_), hxheIndexOutOfRange);
            std::size_t slot = 0;
            // The loop has no bound of its own: it ends because the check above ensures that more
            // than `position` bits are set.
            for (LONG passed = -1;; ++slot) {
                if (IsGiven(slot) && ++passed == position)
                    break;
            }
            Make<Coordinate>(hxSetDimension(slot), indices_[slot]).CopyTo(coordinate);
        });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = LONG(std::popcount(given_)); });
    }

    HRESULT get_Index(hxSetDimension dimension, LONG* value) override
    {
        return Guarded(kIdIndex, [&] { Out(value) = indices_[SlotOf(dimension)]; });
    }

    HRESULT put_Index(hxSetDimension dimension, LONG value) override
    {
        return Guarded(kIdIndex, [&] {
            Require(value >= 0, hxheIndexOutOfRange);
            // The slot is found before anything is written, so if that throws, the index and its
            // bit both stay as they were.
            const std::size_t slot = SlotOf(dimension);
            indices_[slot] = value;
            given_ |= std::uint8_t(1u << slot);
        });
    }

    HRESULT Clear() override
    {
        indices_ = {};
        given_ = 0;
        return S_OK;
    }

    /// The origin where no index was given.
    SetVector Indices() const { return indices_; }

private:
    static constexpr std::uint8_t kEveryDimension = (1u << kSetDimensionCount) - 1;
    // The mask has one bit for each dimension and must fit the eight bits of given_; a wider set
    // needs a wider type there and in kEveryDimension.
    static_assert(kSetDimensionCount <= 8);

    bool IsGiven(std::size_t slot) const { return (given_ >> slot & 1u) != 0; }

    /// 0 where none was given. A location is made for every block that a library lays, and one
    /// word says which dimensions were given, in the order of the dimensions.
    SetVector indices_{};
    std::uint8_t given_ = 0;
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

// The order in which dimensions were first given matters here, so it is kept as a list rather than
// as bits. A dimension missing from the list has its length from kOnePlane.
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
            // A dimension given again keeps its first place and only its length changes: putting
            // Z, channel and then Z leaves the order Z, channel.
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

    // Unlike the item of the locations, this is looked up by dimension, not by position. A
    // dimension that was not given still yields an extent, with its default length.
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
            // The extents are built before the enumerator is handed out, so later changes to the
            // collection do not alter what it yields.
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
    // Null is tested in the loop condition, so the indices then stay 0.
    for (int d = 0; location && d < kSetDimensionCount; ++d)
        indices[d] = location.Index(hxSetDimension(d));
    return indices;
}

SetVector LengthsOf(const api::ImageSetExtents& extents)
{
    if (const ComPtr<Extents> own = ImplementationOf<Extents>(extents.Raw()))
        return own->Lengths();
    // Null leaves these lengths as they are; otherwise each one is overwritten by what the object
    // reports.
    SetVector lengths = kOnePlane;
    for (int d = 0; extents && d < kSetDimensionCount; ++d)
        lengths[d] = extents.Length(hxSetDimension(d));
    return lengths;
}

} // namespace hx::host

namespace hx::host {

// The lengths cover every dimension, but the order names only those that were given. Null extents
// make a block of one plane with an empty order.
SetBlock BlockOf(const api::ImageSetExtents& extents, const api::ImageSetLocations& locations)
{
    SetBlock block{.origin = IndicesOf(locations)};
    // The host's own extents give their order without an enumerator and an object for each.
    if (const ComPtr<Extents> own = ImplementationOf<Extents>(extents.Raw())) {
        block.extents = own->Lengths();
        // Copied, so the block keeps its order when the extents are changed or cleared afterwards.
        block.order = own->Given();
        return block;
    }
    block.extents = LengthsOf(extents);
    if (extents) {
        // A library's own extents may name any number, which the set has no place for.
        for (const Variant& item : Enumerate(extents.Get())) {
            const hxSetDimension dimension = api::ImageSetExtent::Query(item).Dimension();
            block.order.push_back(hxSetDimension(SlotOf(dimension)));
        }
    }
    return block;
}

} // namespace hx::host
