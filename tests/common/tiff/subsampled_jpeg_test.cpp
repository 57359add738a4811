#include "common/tiff/subsampled_jpeg.h"
#include "platform/base/error.h"

#include <gmock/gmock.h>

#include <vector>

namespace hx::tiff {
namespace {

/// SOI, a table segment, and a baseline frame header of three components with these samplings.
std::vector<std::uint8_t> FrameHeader(std::uint8_t y, std::uint8_t cb, std::uint8_t cr)
{
    return {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x04, 0xC0, 0x11, 0xFF, 0xC0, 0x00, 0x11,
            0x08, 0x02, 0x00, 0x02, 0x00, 0x03, 0x01, y,    0x00, 0x02, cb,   0x01,
            0x03, cr,   0x01, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F};
}

TEST(SubsampledJpeg, TellsSubsampledStreamsByTheirFrameHeader)
{
    EXPECT_TRUE(IsSubsampledJpeg(FrameHeader(0x22, 0x11, 0x11)));
    EXPECT_TRUE(IsSubsampledJpeg(FrameHeader(0x11, 0x12, 0x11)));
    EXPECT_FALSE(IsSubsampledJpeg(FrameHeader(0x11, 0x11, 0x11)));
    // A header cut short, a scan before any frame header, and no stream at all say nothing.
    std::vector<std::uint8_t> cut = FrameHeader(0x22, 0x11, 0x11);
    cut.resize(14);
    EXPECT_FALSE(IsSubsampledJpeg(cut));
    EXPECT_FALSE(IsSubsampledJpeg(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}));
    EXPECT_FALSE(IsSubsampledJpeg({}));
}

TEST(SubsampledJpeg, RefusesAStreamThatDoesNotDecode)
{
    std::vector<std::uint8_t> samples(16);
    EXPECT_THROW(DecodeSubsampledJpeg({}, FrameHeader(0x22, 0x11, 0x11), 3 * 512, 512, samples),
                 Error);
}

} // namespace
} // namespace hx::tiff
