/*
 * Checks what a script returned against the type and shape it declared, and throws on a mismatch.
 * Features are tested by querying for the matching collection. Numbers are first detached from
 * their source, then compared extent by extent; CheckUserNumbers calls itself for rows kept as
 * VARIANTs and may replace parts of the value, which is why it takes a reference it can change.
 */
#include "HxRegionLib/measures/user_value.h"

#include "HxRegionLib/frame/messages.h"
#include "common/values/safe_array.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/item.h"

#include <algorithm>

namespace hx::region {
namespace {

Variant EmptyArray(VARTYPE type, std::span<const LONG> shape)
{
    // Only the first extent may vary, and it must.
    Require(!shape.empty() && shape[0] == 0 && std::ranges::count(shape, 0) == 1,
            kResultShapeMismatch);
    Shape extents;
    for (const LONG extent : shape)
        extents.Append(extent);
    return HXU::CreateArray(type, extents);
}

// An extent of 0 stands for "any length" and is accepted in first place only. With a shape of {0,
// 2}, an array of 5 by 2 fits and one of 5 by 3 does not.
bool Fits(const Shape& actual, std::span<const LONG> shape)
{
    // A lower rank passes, since the remaining extents may be found within the elements.
    if (actual.Rank() > shape.size())
        return false;
    for (std::size_t i = 0; i < actual.Rank(); ++i) {
        if (shape[i] == 0 ? i != 0 : std::cmp_not_equal(shape[i], actual[i]))
            return false;
    }
    return true;
}

} // namespace

void CheckUserFeatures(const Variant& value, hxMeasurementResultType type)
{
    const bool matches = (type == hxmrtHxPoints && api::Points::TryQuery(value)) ||
                         (type == hxmrtHxLines && api::Lines::TryQuery(value)) ||
                         (type == hxmrtHxRegions && api::Regions::TryQuery(value));
    Require(matches, kResultTypeMismatch);
}

void CheckUserNumbers(Variant& value, VARTYPE type, std::span<const LONG> shape)
{
    // Neither a variable of the script's nor an item of the host may change the value later.
    if (HXU::GetObjMgrItem(value) || (value.vt & VT_BYREF) != 0)
        value = Variant::ValueOf(HXU::StoredValueOf(value));
    // A missing result becomes an empty array only if the shape starts with its one varying
    // extent; for {3} or {3, 0} EmptyArray throws.
    if (value.IsMissing()) {
        value = EmptyArray(type, shape);
        return;
    }

    const bool holdsVariants = value.vt == (VT_ARRAY | VT_VARIANT);
    Require(holdsVariants ||
                HXU::CHxSafeArray::CountConvertible(value, type, {.regroup = false}) == 1,
            kResultTypeMismatch);
    const Shape actual = value.Shape();
    Require(Fits(actual, shape), kResultShapeMismatch);

    // With a shape of {3, 0}, an array of 3 VARIANTs has rank 1 and leaves {0}, against which each
    // element is then checked as a row of its own.
    const std::span<const LONG> inner = shape.subspan(actual.Rank());
    if (inner.empty())
        return;
    Require(holdsVariants && inner[0] == 0, kResultShapeMismatch);
    for (Variant& element : value.Elements<Variant>())
        CheckUserNumbers(element, type, inner);
}

} // namespace hx::region
