#pragma once

// What the engine takes from the host, as plain numbers and memory.

#include "HxRegionLib/geometry/scan_list.h"
#include "HxRegionLib/measures/engine/fourier_descriptor.h"
#include "HxRegionLib/measures/engine/intensity_measures.h"
#include "HxRegionLib/measures/engine/pixel_calibration.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/fft.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"

namespace hx::region {

/// The calibration may be null.
PixelCalibration ReadCalibration(const api::SpatialCalib& calibration);
IntensityTable ReadIntensityTable(const api::Image& image);
ImageRange ReadImageRange(const api::Image& image);

/// Pixels of one of the host's images, which stay in place for as long as this lives.
struct OpenedArea {
    api::ImageData view;
    ImageArea area;
};

/// The pixels of a view, which are taken to lie at `bounds`.
OpenedArea AreaOf(const api::ImageData& view, const CHxRect& bounds);

/// The part of the current frame that lies within the bounds, which may be nothing.
OpenedArea OpenImageArea(const api::Image& image, const CHxRect& bounds);

/// For each pixel within the bounds, its distance from the nearest one that is outside them or not
/// in the list, at kDistancePerPixel. `owner` is any object of the host.
OpenedArea MapDistances(const CHxScanList& pixels, const CHxRect& bounds, IUnknown* owner);

/// An image on which pixels are marked, to find out which of them lie in clumps.
class ClumpFinder {
public:
    ClumpFinder(const CHxRect& bounds, IUnknown* owner);

    void Mark(int32_t x, int32_t y)
    {
        marks_[(y - bounds_.top) * stride_ + x - bounds_.left] = 255;
    }

    /// An 8-bit image of the marked pixels that have only marked neighbours. It ends the marking.
    OpenedArea FindClumps() &&;

private:
    CHxRect bounds_;
    api::Image image_;
    api::ImageData view_;
    uint8_t* marks_;
    std::ptrdiff_t stride_;
};

/// The part of an image that its regions were looked for in.
struct SearchedArea {
    double pixelCount = 0;
    CHxRect bounds;
};

/// The area of interest, or without one the whole image.
SearchedArea ReadSearchedArea(const api::Image& image);

api::FFT OpenFourierTransform(IUnknown* owner);
std::vector<Complex> Transform(const api::FFT& fft, std::span<const Complex> samples);

} // namespace hx::region
