/*
 * Checks and completes the description of a file's pixels before a format reads by it. Completed
 * fills in what the header left open and ends with CheckLayout, which bounds the sizes so that
 * later products do not overflow. CheckFileHolds and FramesHeld then compare the layout with the
 * bytes that are there.
 */
#include "HxStreamLib/core/file_layout.h"

#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/raster_codec.h"
#include "common/pixels/sample_packing.h"
#include "platform/base/numeric.h"

#include <fmt/format.h>

namespace hx::stream {
namespace {

constexpr std::int32_t kMostChannels = 0xFFFF;

bool IsGreyRamp(const std::vector<COLORREF>& palette)
{
    return palette.size() == 256 && IsIdentityPalette(palette);
}

/// With a comma between thousands, as sizes of many digits are easier read.
std::string Grouped(std::int64_t number)
{
    std::string digits = fmt::format("{}", number);
    // Works from the right, so that earlier commas do not shift later places: 1234567 gets one at
    // 4, then at 1. The limit of 1 for negative numbers prevents "-,123".
    for (auto place = std::ssize(digits) - 3; place > (number < 0 ? 1 : 0); place -= 3)
        digits.insert(static_cast<std::size_t>(place), 1, ',');
    return digits;
}

// A packed sample must unpack into the smallest type that holds it: 12 bits need a 2-byte sample,
// and 4 bits in one are refused.
bool CanUnpack(const FileLayout& layout)
{
    return layout.bitDepth >= 1 && layout.bitDepth <= 16 &&
           PackedSize(1, layout.bitDepth) == std::size_t(layout.SampleBytes());
}

} // namespace

std::int64_t FileLayout::LineBytes() const
{
    // Four samples of 12 bits take 6 bytes packed, but 8 unpacked.
    return packed ? std::int64_t(PackedSize(LineSamples(), bitDepth))
                  : LineSamples() * SampleBytes();
}

void CheckLayout(const FileLayout& layout)
{
    const auto fail = [&] {
        Throw(E_INVALIDARG,
              fmt::format("The header claims {} frames of {} x {} pixels with {} channels.",
                          layout.frames, layout.width, layout.height, layout.channels));
    };
    if (std::min({layout.width, layout.height, layout.channels, layout.frames}) < 1 ||
        layout.channels > kMostChannels)
        fail();

    // Counts unpacked bytes even for packed files. The line must fit 32 bits first, which keeps
    // its product with the height within 64; dividing by the frames, at least 1 by now, avoids a
    // third product that could overflow.
    const std::int64_t lineBytes = layout.LineSamples() * layout.SampleBytes();
    if (!std::in_range<std::int32_t>(lineBytes) ||
        lineBytes * layout.height > std::numeric_limits<std::int64_t>::max() / layout.frames)
        fail();

    Require(!layout.packed || CanUnpack(layout), kNotSupported);
    Require(!layout.packRgbx || layout.channels == 3, kNotSupported);
}

void CheckFileHolds(const FileLayout& layout, std::int32_t frame)
{
    // Frames count from 0, so frame 2 needs the bytes of three.
    const auto needed = CheckedProduct(layout.FrameBytes(), std::int64_t{frame} + 1);
    if (needed <= layout.availableBytes)
        return;
    if (layout.storedPlain)
        Throw(kInvalidSource,
              fmt::format("The header claims {} bytes of pixels; the file holds {}.",
                          Grouped(needed), Grouped(layout.availableBytes)));
    Throw(kReadFailed, fmt::format("The file is too short for {} bytes of pixels.", needed));
}

std::int32_t FramesHeld(const FileLayout& layout)
{
    const std::int64_t held =
        layout.availableBytes / std::max<std::int64_t>(layout.FrameBytes(), 1);
    // With 1000 bytes a frame, 2500 bytes hold 2 of 5 claimed frames. The result is at least 1
    // even for a file too short for that. Needs a checked layout, whose frames are not below 1.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(held, 1, layout.frames));
}

std::int64_t BytesAfter(std::uint64_t fileSize, std::uint64_t headerBytes)
{
    constexpr std::uint64_t kMost = std::numeric_limits<std::int64_t>::max();
    // Compared before subtracting, as the unsigned difference would wrap if the header went past
    // the end.
    return fileSize > headerBytes ? std::int64_t(std::min(fileSize - headerBytes, kMost)) : 0;
}

// The order matters: the image's bits depend on the completed depth, and the palette is examined
// before it is cleared.
FileLayout Completed(FileLayout layout)
{
    const std::int32_t sampleBits = 8 * layout.SampleBytes();
    if (layout.bitDepth == 0)
        layout.bitDepth = sampleBits;
    // 12 bits in a 16-bit sample stay 12; 10 bits become 16.
    if (layout.imageBits == 0)
        layout.imageBits = layout.bitDepth == 12 && sampleBits == 16 ? 12 : sampleBits;
    // Indices into a full grey ramp are already grey values, so the palette can go.
    if (layout.colorModel == hxcmPalette && IsGreyRamp(layout.palette))
        layout.colorModel = hxcmMinIsBlack;
    if (layout.colorModel != hxcmPalette)
        layout.palette.clear();
    CheckLayout(layout);
    return layout;
}

std::u16string_view ColorModelName(hxColorModel model)
{
    switch (model) {
    case hxcmMinIsWhite:
    case hxcmMinIsBlack:
        return u"GrayScale";
    case hxcmRGB:
        return u"RGB";
    case hxcmPalette:
        return u"Palette";
    case hxcmMask:
        return u"Colormask";
    case hxcmSeparated:
        return u"Separated";
    case hxcmYCbCr:
        return u"YCbCr";
    case hxcmCIELab:
        return u"CIELab";
    case hxcmMono:
        return u"Monochrome";
    case hxcmCMYK:
        return u"CMYK";
    case hxcmLOGL:
        return u"LOGL";
    case hxcmLOGLUV:
        return u"Yuv";
    }
    // Also the answer for a value outside the enumeration.
    return u"Not Set";
}

} // namespace hx::stream
