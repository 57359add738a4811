#pragma once

#include "platform/automation/variant.h"

#include <vector>

namespace hx::cli {

/// A shift in pixels, a turn in radians and a magnification, as the alignment library gives them.
struct Transform {
    double dx = 0;
    double dy = 0;
    double angle = 0;
    double scale = 1;
};

/// A number for a table: a zero without its sign, which would print as -0.
inline double Unsigned0(double value)
{
    return value + 0.0;
}

/// The transforms of an array of records, or of one.
std::vector<Transform> TransformsOf(const Variant& records);

/// An array of the library's transform records.
Variant RecordsOf(const std::vector<Transform>& transforms);

/// Each frame's transform from the reference frame, of the transforms from the frame before:
/// shifts and angles add up and scales multiply, on either side of the reference.
std::vector<Transform> FromReference(const std::vector<Transform>& steps, std::size_t reference);

/// The transforms from the frame before, of those from the reference frame.
std::vector<Transform> StepsOf(const std::vector<Transform>& fromReference);

} // namespace hx::cli
