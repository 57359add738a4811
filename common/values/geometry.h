#pragma once

// Arithmetic on points and rectangles, and the mapping between the pixels of an image and those of
// a reduced resolution level. A scale of 2 means that one level pixel covers two of the image's.

#include "common/values/point_rect.h"
#include "platform/base/types.h"

#include <cmath>
#include <concepts>

namespace HXU {

// Arithmetic goes component by component.

template <class T>
constexpr tCHxPoint<T> operator*(tCHxPoint<T> a, tCHxPoint<T> b)
{
    return {a.x * b.x, a.y * b.y};
}

template <std::floating_point T>
constexpr tCHxPoint<T> operator/(tCHxPoint<T> a, tCHxPoint<T> b)
{
    return {a.x / b.x, a.y / b.y};
}

template <class T>
constexpr tCHxPoint<T>& operator-=(tCHxPoint<T>& a, tCHxPoint<T> b)
{
    return a = a - b;
}

template <class T>
constexpr tCHxPoint<T>& operator*=(tCHxPoint<T>& a, tCHxPoint<T> b)
{
    return a = a * b;
}

template <std::floating_point T>
constexpr tCHxPoint<T>& operator/=(tCHxPoint<T>& a, tCHxPoint<T> b)
{
    return a = a / b;
}

constexpr tCHxRect<double> operator+(const tCHxRect<double>& a, const tCHxRect<double>& b)
{
    return {a.left + b.left, a.top + b.top, a.right + b.right, a.bottom + b.bottom};
}

constexpr tCHxRect<double> operator-(const tCHxRect<double>& a, const tCHxRect<double>& b)
{
    return {a.left - b.left, a.top - b.top, a.right - b.right, a.bottom - b.bottom};
}

constexpr tCHxRect<double> operator*(const tCHxRect<double>& a, const tCHxRect<double>& b)
{
    return {a.left * b.left, a.top * b.top, a.right * b.right, a.bottom * b.bottom};
}

constexpr tCHxRect<double> operator/(const tCHxRect<double>& a, const tCHxRect<double>& b)
{
    return {a.left / b.left, a.top / b.top, a.right / b.right, a.bottom / b.bottom};
}

constexpr tCHxRect<double>& operator+=(tCHxRect<double>& a, const tCHxRect<double>& b)
{
    return a = a + b;
}

constexpr tCHxRect<double>& operator-=(tCHxRect<double>& a, const tCHxRect<double>& b)
{
    return a = a - b;
}

constexpr tCHxRect<double>& operator*=(tCHxRect<double>& a, const tCHxRect<double>& b)
{
    return a = a * b;
}

constexpr tCHxRect<double>& operator/=(tCHxRect<double>& a, const tCHxRect<double>& b)
{
    return a = a / b;
}

// These hold when they hold for both coordinates. That is no ordering, so they are no operators.

template <class T>
constexpr bool BothLess(tCHxPoint<T> a, tCHxPoint<T> b)
{
    return a.x < b.x && a.y < b.y;
}

template <class T>
constexpr bool BothAtLeast(tCHxPoint<T> a, tCHxPoint<T> b)
{
    return a.x >= b.x && a.y >= b.y;
}

template <class T>
constexpr bool BothGreater(tCHxPoint<T> a, tCHxPoint<T> b)
{
    return BothLess(b, a);
}

template <class T>
constexpr tCHxPoint<double> Widened(tCHxPoint<T> point)
{
    return {static_cast<double>(point.x), static_cast<double>(point.y)};
}

template <class T>
constexpr tCHxRect<double> Widened(const tCHxRect<T>& rect)
{
    return {static_cast<double>(rect.left), static_cast<double>(rect.top),
            static_cast<double>(rect.right), static_cast<double>(rect.bottom)};
}

/// Each edge through hx::Truncate.
tCHxRect<LONG> Truncated(const tCHxRect<double>& rect);

/// A negative size runs leftwards or upwards from the origin.
tCHxRect<LONG> RectFromOriginAndSize(tCHxPoint<LONG> origin, tCHxPoint<LONG> size);

/// Divides the top left corner by a scale and keeps the size.
tCHxRect<double> DivideOrigin(const tCHxRect<double>& rect, tCHxPoint<double> scale);

constexpr bool IsRectEmpty(const tCHxRect<LONG>& rect)
{
    return rect.IsEmpty();
}

/// An empty rectangle is inside nothing.
template <class T>
constexpr bool IsRectInside(const tCHxRect<LONG>& inner, const tCHxRect<T>& outer)
{
    return !inner.IsEmpty() &&
           outer.Contains(tCHxRect<T>{static_cast<T>(inner.left), static_cast<T>(inner.top),
                                      static_cast<T>(inner.right), static_cast<T>(inner.bottom)});
}

/// Tells whether an edge moved. An empty rectangle is left alone.
constexpr bool ClipRect(tCHxRect<LONG>& rect, const tCHxRect<LONG>& limit)
{
    return rect.IntersectWith(limit);
}

/// Unlike std::clamp it is defined for an empty interval, and it leaves NaN alone.
template <class T>
constexpr T ClampValue(T value, std::type_identity_t<T> low, std::type_identity_t<T> high)
{
    return value < low ? low : value > high ? high : value;
}

/// Tells whether the point moved.
bool ClampPointToRect(tCHxPoint<float>& point, const tCHxRect<LONG>& rect);

bool IsRectCorner(tCHxPoint<float> point, const tCHxRect<LONG>& rect);

/// True when the three points share a vertical or a horizontal line, and `point` is not strictly
/// between the other two.
bool IsOutsideSegment(tCHxPoint<float> start, tCHxPoint<float> point, tCHxPoint<float> end);

/// Halves round upwards.
template <std::floating_point T>
void RoundRect(tCHxRect<T>& rect)
{
    for (T* edge : {&rect.left, &rect.top, &rect.right, &rect.bottom})
        *edge = static_cast<T>(std::floor(*edge + 0.5));
}

/// From full-resolution pixels to the level pixels that hold their centres.
tCHxRect<LONG> RectIntToDouble(const tCHxRect<LONG>& full, tCHxPoint<double> scale);

/// From level pixels to the full-resolution pixels at their centres.
tCHxRect<LONG> RectDoubleToInt(const tCHxRect<LONG>& level, tCHxPoint<double> scale);

/// The whole-number scale at or below `scale`; (0, 0) when there is none.
tCHxPoint<double> ScaleRectToLevel(tCHxPoint<double> scale);

/// The scale at or just above `scale` that gives the level a whole number of pixels.
tCHxPoint<double> EffectiveLevelScale(tCHxPoint<double> scale, tCHxPoint<LONG> size);

} // namespace HXU
