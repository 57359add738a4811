#pragma once

// From values to the levels and colours that a viewer shows.

#include "host/images/pixels/plane.h"

#include <optional>

namespace hx::host {

/// The shape of the way from black to white. The default is a straight line.
struct Response {
    static constexpr double kNeutral = 50;

    double brightness = kNeutral;
    double contrast = kNeutral;
    double gamma = 1;

    /// From 0 (black) to 1 (white) on both sides; what lies beyond is clipped.
    double operator()(double fraction) const;
};

/// How one channel is shown.
struct ToneCurve {
    /// The values shown as black and as white.
    ValueRange ends;
    Response response;

    BYTE Level(double value) const;
};

/// Shows `source`, which is grey or RGB, in `target`, which is as large and 8-bit grey or RGB.
/// There is a curve for each channel of the source. With `colors`, the level of grey (or the
/// luminance of the three levels) picks a colour.
void Render(const Plane& source, std::span<const ToneCurve> curves,
            const std::optional<Palette>& colors, const Plane& target);

} // namespace hx::host
