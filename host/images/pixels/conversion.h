#pragma once

#include "host/images/pixels/plane.h"

#include <functional>

namespace hx::host {

/// What becomes of the values when pixels change their format.
struct ValueScaling {
    /// Applied to grey, red, green and blue, never to a hue or a saturation.
    LinearMap map;
    /// The source's white, which is also a full circle of hue. Floats have none of their own.
    double fullScale = 1;

    /// The scaling that takes converted pixels back.
    ValueScaling Inverse() const { return {map.Inverse(), map(fullScale)}; }
};

/// Keeps the values where `target` can hold them, and else scales the source's value range onto
/// all that it can hold. `valueRange` is called only when it matters, as it may read every pixel.
ValueScaling NaturalScaling(const PixelFormat& source, const PixelFormat& target,
                            const std::function<ValueRange()>& valueRange);

/// Whether pixels in one format mean the same in the other.
bool SamePixels(const PixelFormat& a, const PixelFormat& b);

/// Between planes of one size. Integers are rounded and saturate; channels of the target that the
/// source has nothing for, such as a fourth beside red, green and blue, stay as they are. Grey is
/// the luminance of a colour, the magnitude of a complex number, or the mean of other channels.
void ConvertPixels(const Plane& source, const Plane& target, const ValueScaling& scaling = {});

/// The pixels in another format: `source` itself where nothing would change, else a new plane.
Plane InFormat(const Plane& source, const PixelFormat& format, const ValueScaling& scaling = {});

/// The samples of a row as numbers.
void ReadSamples(const Plane& plane, int y, std::span<double> samples);

} // namespace hx::host
