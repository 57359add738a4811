#include "common/values/selector.h"

#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/errors.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace HXU {
namespace {

/// An end of a range within a collection; negative when the range must be skipped.
LONG FitRangeEnd(LONG end, LONG itemCount, bool strict)
{
    if (itemCount < 0 || (end >= 0 && end < itemCount))
        return end;
    hx::Require(end < 0 || !strict, hxheIndexOutOfRange);
    return itemCount - 1;
}

LONG CheckedCount(std::uint64_t count)
{
    if (!std::in_range<LONG>(count))
        ThrowOutOfMemory();
    return static_cast<LONG>(count);
}

} // namespace

CHxSelector::CHxSelector(const VARIANT& selector, LONG itemCount, LONG defaultSelect,
                         SelectorOptions options)
    : itemCount_(itemCount)
{
    if (IsVariantEmpty(selector))
        SelectWhole(defaultSelect);
    else if (IsExtendedSizeType(GetVariantElementType(selector, true, false)))
        ParseRanges(selector, options.strict);
    else
        ParseSelectorVariant(selector, options.strict);

    if (!IsWhole())
        BuildValidIndexList(options.filterNegatives);
}

void CHxSelector::Set(const VARIANT& selector, LONG itemCount, LONG defaultSelect,
                      SelectorOptions options)
{
    Clear();
    *this = CHxSelector(selector, itemCount, defaultSelect, options);
}

LONG CHxSelector::ItemIndex(LONG position, bool raise) const
{
    hx::Require(position >= 0, E_INVALIDARG);
    if (position < validCount_ || (IsWhole() && itemCount_ < 0))
        return *Iterator(*this, position);
    hx::Require(!raise, E_INVALIDARG);
    return -1;
}

hx::Variant CHxSelector::SelectionAsVariant() const
{
    return IsList() ? MakeArray(indices_) : hx::Variant(firstIndex_);
}

void CHxSelector::SelectWhole(LONG constant)
{
    kind_ = SelectionKind::Whole;
    firstIndex_ = constant;
    parsedCount_ = validCount_ = itemCount_ < 0 ? 1 : itemCount_;
}

void CHxSelector::ParseSelectorVariant(const VARIANT& selector, bool strict)
{
    const ArrayArgument<LONG> values(selector);
    if (!values.IsArray()) {
        hx::Require(!values.empty(), hxheTooFewElements);
        if (values[0] < 0)
            return SelectWhole(values[0]);
    }
    if (strict && itemCount_ >= 0) {
        const auto inCollection = [&](LONG index) { return index < itemCount_; };
        hx::Require(std::ranges::all_of(values, inCollection), hxheIndexOutOfRange);
    }
    kind_ = values.IsArray() ? SelectionKind::List : SelectionKind::Single;
    indices_.assign(values.begin(), values.end());
}

void CHxSelector::ParseRanges(const VARIANT& selector, bool strict)
{
    std::vector<LONGRANGE> ranges = ToVector<LONGRANGE>(selector);
    if (ranges.size() == 1 && ranges[0].low == 0 && ranges[0].high < 0)
        return SelectWhole(ranges[0].high);

    for (LONGRANGE& range : ranges)
        range = {FitRangeEnd(range.low, itemCount_, strict),
                 FitRangeEnd(range.high, itemCount_, strict)};
    std::erase_if(ranges, [](const LONGRANGE& range) { return range.low < 0 || range.high < 0; });

    std::uint64_t total = 0;
    for (const LONGRANGE& range : ranges)
        total += std::abs(std::int64_t{range.high} - range.low) + 1;
    indices_.reserve(CheckedCount(total));
    for (const auto& [from, to] : ranges) {
        for (LONG index = from; index != to; index += from < to ? 1 : -1)
            indices_.push_back(index);
        indices_.push_back(to);
    }
    kind_ = SelectionKind::List;
}

void CHxSelector::BuildValidIndexList(bool filterNegatives)
{
    parsedCount_ = CheckedCount(indices_.size());
    if (filterNegatives && IsList())
        std::erase_if(indices_, [](LONG index) { return index < 0; });
    validCount_ = static_cast<LONG>(indices_.size());
    firstIndex_ = indices_.empty() ? -1 : indices_.front();
}

} // namespace HXU
