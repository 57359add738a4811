#pragma once

#include <cstdint>
#include <string_view>

namespace hx::host {

/// The classes of graphic objects. Saved overlays hold these numbers.
enum class ShapeKind : std::uint8_t {
    /// Only templates are of this kind.
    General,
    Rectangle,
    RoundedRectangle,
    Ellipse,
    Circle,
    Polygon,
    Line,
    Point,
    Text,
    Bitmap,
};

inline constexpr std::size_t kShapeKindCount = std::size_t(ShapeKind::Bitmap) + 1;

std::u16string_view ClassNameOf(ShapeKind kind);

/// Ignores case. Throws E_INVALIDARG for an unknown name.
ShapeKind KindOfClass(std::u16string_view className);

} // namespace hx::host
