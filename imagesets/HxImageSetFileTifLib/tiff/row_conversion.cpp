/*
 * Turns one decoded TIFF row into the row of a host frame. Colour-mapped rows are looked up in the
 * palette and bilevel rows are scaled while they are unpacked. 12-bit rows are first widened to 16
 * bits, then join the other depths in a strided copy that puts each pixel's samples in place.
 * Nothing is kept between calls, as intermediate rows live in local buffers.
 */
#include "imagesets/HxImageSetFileTifLib/tiff/row_conversion.h"

#include "common/pixels/sample_packing.h"

#include <cstring>

namespace hx::tifset {
namespace {

constexpr int kBilevelBits = 1;
constexpr int kPackedBits = 12;

/// Copies `count` samples of each pixel from rows of `sourceStride` samples a pixel to rows of
/// `targetStride`, starting at `targetFirst`.
template <class Sample>
void PickSamples(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels,
                 std::size_t sourceStride, std::size_t targetStride, std::size_t targetFirst,
                 std::size_t count)
{
    constexpr std::size_t kSize = sizeof(Sample);
    for (std::size_t x = 0; x < pixels; ++x) {
        // For plane 1 of a three-channel 8-bit frame, the pixel at x = 2 goes from source byte 2
        // to target byte 2 * 3 + 1 = 7. The bytes of the other planes stay as they are, so three
        // calls on one target build up the row.
        std::memcpy(target + (x * targetStride + targetFirst) * kSize,
                    source + x * sourceStride * kSize, count * kSize);
    }
}

void PickSamples(std::size_t sampleBytes, ByteSpan source, MutableByteSpan target,
                 std::size_t pixels, std::size_t sourceStride, std::size_t targetStride,
                 std::size_t targetFirst, std::size_t count)
{
    // Any width other than 1 or 2 bytes is copied as 4-byte samples.
    const auto pick = sampleBytes == 1   ? PickSamples<std::uint8_t>
                      : sampleBytes == 2 ? PickSamples<std::uint16_t>
                                         : PickSamples<std::uint32_t>;
    pick(source.data(), target.data(), pixels, sourceStride, targetStride, targetFirst, count);
}

/// Colour-mapped rows: the high bytes of the entries for 8-bit frames, else the entries. The index
/// is each pixel's first sample; extra samples are passed over.
void MapColours(const PlaneLayout& layout, ByteSpan source, MutableByteSpan target)
{
    const std::size_t stride = layout.planarSeparate ? 1 : layout.samplesPerPixel;
    Bytes indices;
    const bool bilevel = layout.fileBitsPerSample == kBilevelBits;
    if (bilevel) {
        indices.resize(layout.width * stride);
        // The indices stay unscaled, at 0 or 1, because they are subscripts into the palette.
        UnpackSamples(indices, source, indices.size(), kBilevelBits, SampleMode::Unscaled);
        source = indices;
    }
    const bool wideIndices = layout.fileBitsPerSample > 8;
    const bool wideOutput = layout.outputBitsPerSample > 8;
    for (std::size_t x = 0; x < layout.width; ++x) {
        const std::size_t at = x * stride;
        const std::size_t index = wideIndices ? Load<std::uint16_t>(&source[2 * at]) : source[at];
        const std::uint16_t rgb[] = {layout.red[index], layout.green[index], layout.blue[index]};
        for (std::size_t c = 0; c < 3; ++c) {
            // An entry of 0xABCD gives 0xAB in an 8-bit frame and is stored whole in a wider one.
            if (wideOutput)
                Store(&target[(3 * x + c) * 2], rgb[c]);
            else
                target[3 * x + c] = std::uint8_t(rgb[c] >> 8);
        }
    }
}

} // namespace

bool IsDirectLayout(const PlaneLayout& layout)
{
    const int bits = layout.fileBitsPerSample;
    // An RGBA directory shown as three channels fails the last test, since its fourth sample must
    // be dropped from each pixel.
    return (bits == 8 || bits == 16 || bits == 32) && !layout.isPalette && !layout.planarSeparate &&
           layout.samplesPerPixel == layout.channels;
}

void ConvertRow(const PlaneLayout& layout, std::uint16_t plane, ByteSpan source,
                MutableByteSpan target)
{
    if (layout.isPalette)
        return MapColours(layout, source, target);
    if (layout.fileBitsPerSample == kBilevelBits)
        return UnpackSamples(target, source, layout.width, kBilevelBits, SampleMode::Scaled);

    const std::size_t samplesInRow = layout.planarSeparate ? 1 : layout.samplesPerPixel;
    // Declared outside the branch because `source` may view it until the samples are picked.
    Bytes unpacked;
    if (layout.fileBitsPerSample == kPackedBits) {
        const std::size_t count = layout.width * samplesInRow;
        unpacked.resize(count * 2);
        UnpackSamples(unpacked, source, count, kPackedBits, SampleMode::Unscaled);
        source = unpacked;
    }
    if (layout.planarSeparate)
        PickSamples(layout.BytesPerSample(), source, target, layout.width, 1, layout.channels,
                    plane, 1);
    else
        PickSamples(layout.BytesPerSample(), source, target, layout.width, samplesInRow,
                    layout.channels, 0, layout.channels);
}

void InvertSamples(const PlaneLayout& layout, MutableByteSpan samples)
{
    switch (layout.BytesPerSample()) {
    case 1:
        for (std::uint8_t& sample : samples)
            sample = std::uint8_t(~sample);
        return;
    case 2: {
        // 12-bit samples sit in 16-bit words, so a plain complement would leave their range: 100
        // must become 3995, not 65435.
        const std::uint16_t largest = layout.outputBitsPerSample == kPackedBits ? 4095 : 65535;
        for (std::size_t i = 0; i + 2 <= samples.size(); i += 2)
            Store(&samples[i], std::uint16_t(largest - Load<std::uint16_t>(&samples[i])));
        return;
    }
    default:
        for (std::size_t i = 0; i + 4 <= samples.size(); i += 4)
            Store(&samples[i], std::uint32_t(~Load<std::uint32_t>(&samples[i])));
    }
}

} // namespace hx::tifset
