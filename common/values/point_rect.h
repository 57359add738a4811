#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace HXU {

/// A position or a size. In images y grows downwards.
template <class T>
struct tCHxPoint {
    T x = 0;
    T y = 0;

    friend constexpr bool operator==(const tCHxPoint&, const tCHxPoint&) = default;

    friend constexpr tCHxPoint operator+(tCHxPoint a, tCHxPoint b)
    {
        return {a.x + b.x, a.y + b.y};
    }
    friend constexpr tCHxPoint operator-(tCHxPoint a, tCHxPoint b)
    {
        return {a.x - b.x, a.y - b.y};
    }
};

/// A rectangle whose edges belong to it: left == right covers one column.
///
/// The default value is the "empty marker", which stands for a rectangle that was never set. Union
/// and intersection take the other operand whole in its place.
template <class T>
struct tCHxRect {
    T left = 0;
    T top = 0;
    T right = -1;
    T bottom = -1;

    friend constexpr bool operator==(const tCHxRect&, const tCHxRect&) = default;

    static constexpr tCHxRect AtPoint(tCHxPoint<T> p) { return {p.x, p.y, p.x, p.y}; }

    constexpr bool IsEmpty() const { return left > right || top > bottom; }
    constexpr bool IsEmptyMarker() const { return *this == tCHxRect{}; }

    /// The number of columns of an integer rectangle, wide enough for any pair of edges.
    constexpr int64_t Width() const requires std::is_integral_v<T>
    {
        return int64_t{right} - left + 1;
    }

    constexpr int64_t Height() const requires std::is_integral_v<T>
    {
        return int64_t{bottom} - top + 1;
    }

    constexpr tCHxPoint<T> Center() const requires std::is_floating_point_v<T>
    {
        return {(right - left) * T{0.5} + left, (bottom - top) * T{0.5} + top};
    }

    constexpr bool Contains(tCHxPoint<T> p) const
    {
        return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
    }

    /// An empty rectangle is inside nothing.
    constexpr bool Contains(const tCHxRect& inner) const
    {
        return !inner.IsEmpty() && inner.left >= left && inner.top >= top && inner.right <= right &&
               inner.bottom <= bottom;
    }

    /// Whether the two rectangles have a point in common.
    constexpr bool Meets(const tCHxRect& other) const { return !ClippedTo(other).IsEmpty(); }

    /// The common part, with no regard for the empty marker.
    constexpr tCHxRect ClippedTo(const tCHxRect& other) const
    {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }

    constexpr void Offset(T dx, T dy) { *this = {left + dx, top + dy, right + dx, bottom + dy}; }
    constexpr void Inflate(T dx, T dy) { *this = {left - dx, top - dy, right + dx, bottom + dy}; }

    /// Narrows to the common part and tells whether there is one. An empty `other` changes nothing.
    constexpr bool Intersect(const tCHxRect& other)
    {
        if (other.IsEmpty())
            return false;
        *this = IsEmptyMarker() ? other : ClippedTo(other);
        if (IsEmptyMarker())
            right -= 1; // "Nothing in common" must not read as "never set".
        return !IsEmpty();
    }

    /// Clips a rectangle that is not empty and tells whether a side moved.
    constexpr bool IntersectWith(const tCHxRect& limit)
    {
        if (IsEmpty())
            return false;
        const tCHxRect before = *this;
        *this = ClippedTo(limit);
        return *this != before;
    }

    constexpr void UnionWith(const tCHxRect& other)
    {
        if (other.IsEmpty())
            return;
        if (IsEmptyMarker()) {
            *this = other;
            return;
        }
        *this = {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                 std::max(bottom, other.bottom)};
    }

    /// Grows to hold the point; an empty rectangle becomes that point.
    constexpr void Include(tCHxPoint<T> p)
    {
        if (IsEmpty())
            *this = AtPoint(p);
        else
            UnionWith(AtPoint(p));
    }
};

} // namespace HXU
