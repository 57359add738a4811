#pragma once

// Results and arguments that have something for each profile of a selection.

#include "common/values/arrays.h"
#include "common/values/selector.h"
#include "interfaces/host/errors.h"

namespace hx::region {

/// `resultOf(index)` for a single index, and for any other selection an array of those results.
template <class ResultOf>
Variant ResultPerProfile(const HXU::CHxSelector& selection, ResultOf resultOf)
{
    using Result = decltype(resultOf(LONG{}));
    if (selection.IsSingle())
        return resultOf(selection.FirstIndex());
    Variant results = HXU::NewArray<Result>(selection.ValidCount());
    Result* next = results.Elements<Result>().data();
    for (const LONG index : selection)
        *next++ = resultOf(index);
    return results;
}

inline bool IsArrayOfVariants(const VARIANT& value)
{
    return Dereferenced(value).vt == (VT_ARRAY | VT_VARIANT);
}

/// The list for the profile at a position of the selection: an array of VARIANTs has one for each,
/// and any other argument is the list of all.
inline const VARIANT& ListForProfile(const VARIANT& argument, size_t position)
{
    if (!IsArrayOfVariants(argument))
        return argument;
    const std::span<const VARIANT> lists = Elements<const VARIANT>(ArrayOf(argument));
    Require(position < lists.size(), hxheTooFewElements);
    return lists[position];
}

} // namespace hx::region
