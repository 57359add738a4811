#pragma once

// What the manifest of the sample files says about each: the findings of independent readers.

#include "interfaces/host/image.h"
#include "platform/base/byte_order.h"
#include "tests/support/folders.h"

#include <string>
#include <vector>

namespace hx::test {

struct SampleFacts {
    int width = 0;
    int height = 0;
    int frames = 0;
    int channels = 0;
    /// Of the samples as stored: little-endian, frame by frame, top row first, alpha included.
    std::string pixelSha256;
    /// numpy's name of the stored samples' type, such as "uint8" or "int16".
    std::string dtype;
};

/// `name` is relative to the folder of samples. Throws for a file that the manifest lacks.
SampleFacts FactsOf(std::string_view name);

/// Every file that the manifest lists, relative to the folder of samples.
std::vector<std::string> SampleNames();

/// In lower-case hexadecimal digits.
std::string Sha256(ByteSpan bytes);

/// Of the red, green and blue that the pixels of a palette image stand for.
std::string ColorSha256(const api::Image& image);

/// The values that the image's intensity calibration gives its samples, as the manifest's signed
/// `dtype` ("int8", "int16" or "int32") stores them.
Bytes SignedValueBytes(const api::Image& image, std::string_view dtype, int frame = hxiiAllFrames);

/// Compares the image's size with the manifest, and its pixels with `pixelSha256`. That is the
/// manifest's unless one is given, for a file whose samples are not delivered as stored. Signed
/// samples, which readers raise by half their range, are compared as the image's intensity
/// calibration gives them back.
testing::AssertionResult MatchesSample(const api::Image& image, std::string_view name,
                                       std::string_view pixelSha256 = {});

} // namespace hx::test
