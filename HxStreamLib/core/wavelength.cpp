/*
 * Blends a wavelength into a colour by straight ramps between fixed points, one channel changing
 * in each stretch.
 */
#include "HxStreamLib/core/wavelength.h"

#include <algorithm>

namespace hx::stream {

COLORREF HxWavelengthToRgb(LONG nanometers)
{
    const LONG w = std::clamp(nanometers, 300, 800);
    // Works in either direction, as two negative differences cancel: ramp(440, 380) at 410 is -30
    // * 255 / -60, cut to 127.
    const auto ramp = [w](LONG dark, LONG bright) { return (w - dark) * 255 / (bright - dark); };
    const auto rgb = [](LONG red, LONG green, LONG blue) {
        return static_cast<COLORREF>(red | green << 8 | blue << 16);
    };
    if (w <= 380)
        return rgb(255, 0, ramp(300, 380));
    if (w <= 440)
        return rgb(ramp(440, 380), 0, 255);
    if (w <= 490)
        return rgb(0, ramp(440, 490), 255);
    if (w <= 510)
        return rgb(0, 255, ramp(510, 490));
    if (w <= 580)
        return rgb(ramp(510, 580), 255, 0);
    if (w <= 645)
        return rgb(255, ramp(645, 580), 0);
    return rgb(255, 0, ramp(645, 800));
}

} // namespace hx::stream
