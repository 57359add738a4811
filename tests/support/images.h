#pragma once

// Making the host's images and reading them back. A `type` is an hxPixelTypeCode, a pixel type or
// an image. Samples are listed frame by frame, rows top-down and channels adjacent.

#include "interfaces/host/calibration.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/pixel_type.h"
#include "platform/base/byte_order.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace hx::test {

/// For a type that has no code.
api::PixelType MakePixelType(hxSampleClass sampleClass, hxColorClass colorClass, int bitsPerChannel,
                             int channels);

/// Black.
api::Image NewImage(const Variant& type, int width, int height, int frames = 1,
                    LONG creationFlags = hxicfNone);

/// With as many frames as the samples fill.
api::Image MakeImage(const Variant& type, int width, int height,
                     const std::vector<double>& samples);

struct SamplePlace {
    int x;
    int y;
    int channel;
    int frame;
};

/// Each sample is what the function says, rounded for an integer type.
api::Image PaintImage(const Variant& type, int width, int height, int frames,
                      const std::function<double(const SamplePlace&)>& valueAt);

/// Noise over all the bits of an integer type, or from -1000 to 1000: the same at every call, and
/// different in every row, channel and frame, so that any misplaced sample shows.
api::Image NoiseImage(const Variant& type, int width, int height, int frames = 1);

/// Three frames of 8 x 6 of 16-bit noise, calibrated as "objective" at 0.5 by 0.25 um a pixel.
struct CalibratedStack {
    api::Image image;
    api::SpatialCalib calibration;
};
CalibratedStack CalibratedNoiseStack();

/// An 8-bit grey image from rows of text: '#' is 255, a digit its own value, and all else 0.
api::Image DrawImage(const std::vector<std::string_view>& rows);

std::vector<double> Samples(const api::ImageData& view);
/// Of one frame, or by default of all.
std::vector<double> Samples(const api::Image& image, int frame = hxiiAllFrames);

/// The samples as they lie in memory.
Bytes PixelBytes(const api::Image& image, int frame = hxiiAllFrames);

/// The channels of one pixel.
std::vector<double> PixelAt(const api::Image& image, int x, int y, int frame = 0);

/// Compares size, type and samples, and names the first difference. NaN equals NaN.
testing::AssertionResult SameImage(const api::Image& actual, const api::Image& expected,
                                   double tolerance = 0);

} // namespace hx::test
