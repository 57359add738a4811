#pragma once

// Tests of the formats that label the frames of an image.

#include "tests/support/streams.h"

namespace hx::test {

/// What a frame has been given, as in "525 nm, em=525, z=0.5, t=2". The time point is multiplied by
/// `timeScale`, which makes seconds of days.
std::string LabelsOf(const api::Image& image, int frame, double timeScale = 86400);

/// As in "2004-03-05 14:30:00.250".
std::string TimeText(DATE date);

/// As in "64 x 32 x 5, Unsigned Short of 12 bits".
std::string ShapeOf(const api::Stream& stream);

/// As in "0.5 x 0.25 mm"; empty without a calibration.
std::string PixelSizeOf(const api::Image& image);

/// For a format that gives no pixels.
class PropertiesTest : public StreamTest {
protected:
    using StreamTest::StreamTest;

    api::Stream OpenProperties(const std::filesystem::path& file) const
    {
        return Open(file, hxSTREAM_READ_PROPERTIES);
    }

    api::Image ReadProperties(const std::filesystem::path& file) const
    {
        return OpenProperties(file).Read();
    }

    /// Expects every other mode to be refused, and the file to survive that.
    void ExpectOnlyProperties(const std::filesystem::path& file) const;

    hxfmFileMode ReadingMode() const override { return hxSTREAM_READ_PROPERTIES; }
};

} // namespace hx::test
