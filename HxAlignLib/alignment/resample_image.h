#pragma once

#include "HxAlignLib/alignment/kernels/bilinear.h"
#include "HxAlignLib/frame/image_views.h"

#include <optional>

namespace hx::align {

/// The smallest and largest shift of a sequence: a canvas that holds every shifted frame.
struct ShiftBounds {
    Shift lowest;
    Shift highest;
};

/// Writes every pixel of `target`, of whole bytes, with `source` moved by `placement`, black where
/// nothing lands, so that the target may start as any bytes. A pure shift copies rows: onto a
/// target of the source's size the pixels shifted out are lost; onto the canvas of `bounds` none
/// are. `offset` is where the target's top-left pixel lies on that canvas. The target has the
/// source's type, or for a grey source of 8 or 16 bits may be grey floats of the same numbers.
void ResampleFrame(const api::ImageData& source, const api::ImageData& target,
                   const Placement& placement, const std::optional<ShiftBounds>& bounds,
                   Shift offset = {});

} // namespace hx::align
