#pragma once

#include "common/values/point_rect.h"
#include "host/overlays/appearance.h"
#include "host/overlays/shape_kind.h"
#include "platform/base/byte_order.h"

#include <vector>

namespace hx::host {

using ShapePoint = HXU::tCHxPoint<float>;

/// The pixels of a bitmap object, in rows padded to four bytes.
struct ShapeBitmap {
    static std::uint64_t RowBytes(std::uint64_t width) { return (width + 31) / 32 * 4; }

    LONG width = 0;
    LONG height = 0;
    Bytes bits;
};

/// All that a graphic object or a template is, as plain data.
struct GraphShape {
    static constexpr LONG kTemplateMark = -1;

    /// A shape with all its handles at the origin.
    GraphShape(ShapeKind kind, LONG id, LONG templateId);

    bool IsTemplate() const { return id == kTemplateMark; }

    /// Both throw hxheIndexOutOfRange for a handle that the shape lacks.
    ShapePoint Handle(LONG handle) const;
    void SetHandle(LONG handle, ShapePoint position);

    /// Moves the shape so that its first handle lies there.
    void MoveTo(ShapePoint position);

    ShapeKind kind;
    LONG id;
    LONG templateId;
    bool selected = false;
    Appearance appearance;
    /// Opposite corners of a box; otherwise one for each handle. Only a polygon's number varies.
    std::vector<ShapePoint> points;
    double angle = 0;
    ShapePoint roundness;
    ShapeBitmap bitmap;
};

} // namespace hx::host
