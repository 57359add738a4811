#pragma once

#include "platform/automation/variant.h"

#include <span>
#include <vector>

namespace HXU {

enum class SelectionKind {
    /// The whole collection, under a negative select constant whose meaning is the caller's.
    Whole,
    Single,
    List,
};

struct SelectorOptions {
    /// An index beyond the last item is hxheIndexOutOfRange. Otherwise ranges are cut to the
    /// collection, and plain lists are not checked.
    bool strict = true;
    /// Negative entries are dropped from a list.
    bool filterNegatives = true;
};

/// The items or frames that an optional argument names: nothing or a negative constant for the
/// whole collection, one index, an array of indices, or range records, which may run downwards and
/// in which a negative end is the last item. It keeps nothing of the argument.
///
///     for (LONG index : CHxSelector(selector, featureCount)) ...
class CHxSelector {
public:
    static constexpr LONG kUnknownCount = -1;
    static constexpr LONG kDefaultSelect = -2;

    /// Selects nothing.
    CHxSelector() = default;

    /// `defaultSelect` is the constant that a missing argument stands for.
    CHxSelector(const VARIANT& selector, LONG itemCount, LONG defaultSelect = kDefaultSelect,
                SelectorOptions options = {});

    /// A failure leaves the object cleared.
    void Set(const VARIANT& selector, LONG itemCount, LONG defaultSelect = kDefaultSelect,
             SelectorOptions options = {});
    void Clear() { *this = {}; }

    SelectionKind Kind() const { return kind_; }
    bool IsWhole() const { return kind_ == SelectionKind::Whole; }
    bool IsSingle() const { return kind_ == SelectionKind::Single; }
    bool IsList() const { return kind_ == SelectionKind::List; }

    /// The number of selected items. The whole of a collection of unknown size counts as one.
    LONG ValidCount() const { return validCount_; }
    /// The same before negative entries were dropped.
    LONG ParsedCount() const { return parsedCount_; }
    LONG ItemCount() const { return itemCount_; }

    /// The first index; the select constant for the whole collection; -1 for an empty list.
    LONG FirstIndex() const { return firstIndex_; }
    /// The indices in the caller's order; none for the whole collection.
    std::span<const LONG> ValidList() const { return indices_; }

    /// The index of the item at a position of the selection. Past its end that is E_INVALIDARG, or
    /// -1 with `raise` off; a negative position always fails.
    LONG ItemIndex(LONG position, bool raise = true) const;

    /// A list as a vector of VT_I4; otherwise FirstIndex.
    hx::Variant SelectionAsVariant() const;

    class Iterator {
    public:
        using value_type = LONG;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Iterator(const CHxSelector& selector, LONG position)
            : selector_(&selector), position_(position)
        {
        }

        LONG operator*() const
        {
            return selector_->IsWhole() ? position_ : selector_->indices_[position_];
        }

        Iterator& operator++()
        {
            ++position_;
            return *this;
        }

        Iterator operator++(int) { return {*selector_, position_++}; }
        bool operator==(const Iterator&) const = default;

    private:
        const CHxSelector* selector_ = nullptr;
        LONG position_ = 0;
    };

    /// Walks the selected indices; for the whole collection, all of them.
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, validCount_}; }

private:
    void SelectWhole(LONG constant);
    void ParseSelectorVariant(const VARIANT& selector, bool strict);
    void ParseRanges(const VARIANT& selector, bool strict);
    void BuildValidIndexList(bool filterNegatives);

    SelectionKind kind_ = SelectionKind::Whole;
    std::vector<LONG> indices_;
    LONG parsedCount_ = 0;
    LONG validCount_ = 0;
    LONG firstIndex_ = -1;
    LONG itemCount_ = kUnknownCount;
};

} // namespace HXU
