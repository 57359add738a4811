#include "common/deltavision/dv_header.h"

#include "platform/base/byte_reader.h"
#include "platform/base/numeric.h"
#include "platform/text/encoding.h"

#include <algorithm>
#include <cmath>

namespace HXU {
namespace {

constexpr std::size_t kSpacingOffset = 40;
constexpr std::size_t kExtendedHeaderSizeOffset = 92;
constexpr std::size_t kIdentifierOffset = 96;
constexpr std::size_t kSectionRecordShapeOffset = 128;
constexpr std::size_t kTimeCountOffset = 180;
constexpr std::size_t kImageSequenceOffset = 182;
constexpr std::size_t kWaveCountOffset = 196;
constexpr std::size_t kWavelengthsOffset = 198;
constexpr std::size_t kZOriginOffset = 208;
constexpr std::size_t kTitlesOffset = 224;
/// Of the minimum and the maximum of each wavelength.
constexpr std::size_t kRangeOffsets[] = {76, 136, 144, 152, 172};

constexpr std::uint16_t kIdentifier = 0xC0A0;
constexpr std::int32_t kSampleBytesOfMode[] = {1, 2, 4, 4, 8, 2, 2, 4};
constexpr std::int32_t kLargest12BitValue = 4095;

hx::ByteOrder OrderOf(hx::ByteSpan header)
{
    const std::uint16_t identifier = hx::ByteReader(header).Seek(kIdentifierOffset).U16();
    hx::Require(identifier == kIdentifier || identifier == hx::ByteSwapped(kIdentifier),
                E_INVALIDARG, "The file is no DeltaVision file.");
    return identifier == kIdentifier ? hx::ByteOrder::Little : hx::ByteOrder::Big;
}

/// A mode of another kind of file, such as half floats or packed nibbles, read as bytes would
/// give other pixels than the file holds.
DvPixelMode ToPixelMode(std::uint32_t mode)
{
    hx::Require(mode < std::size(kSampleBytesOfMode), E_INVALIDARG,
                "The file stores its pixels in a mode that DeltaVision files do not use.");
    return DvPixelMode(mode);
}

/// Writers leave a count at 0 for a dimension that they do not use.
std::int32_t ToCount(std::int16_t count)
{
    hx::Require(count >= 0, E_INVALIDARG, "The number of times or wavelengths is negative.");
    return std::max<std::int32_t>(count, 1);
}

DvWave ReadWave(hx::ByteReader& in, std::size_t index)
{
    DvWave wave;
    wave.nanometers = in.Seek(kWavelengthsOffset + index * sizeof(std::int16_t)).I16();
    wave.minimum = hx::Saturate(in.Seek(kRangeOffsets[index]).F32());
    wave.maximum = hx::Saturate(in.F32());
    return wave;
}

void ReadTitles(hx::ByteReader& in, DvHeader& header)
{
    in.Seek(kTitlesOffset);
    for (std::string& title : header.titles)
        title = in.FixedText(DvHeader::kTitleWidth);
}

/// A Z step or origin of no number, or an infinite one, is none.
float FiniteOrNone(float value)
{
    return std::isfinite(value) ? value : 0;
}

std::string_view TrimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

} // namespace

std::int32_t DvHeader::SampleBytes() const
{
    return kSampleBytesOfMode[static_cast<std::size_t>(mode)];
}

std::int32_t DvHeader::BitDepth() const
{
    // A wavelength without a range may have samples of all 16 bits, whose high bits a 12-bit
    // image would lose wherever it is stored in fields of 12.
    const auto fits = [](const DvWave& wave) {
        return wave.HasRange() && wave.maximum <= kLargest12BitValue;
    };
    // The header has no room for the range of a sixth wavelength or later.
    const bool everyWaveDescribed = waves.size() == std::size_t(waveCount);
    return SampleBytes() == 2 && !IsSigned() && everyWaveDescribed &&
                   std::ranges::all_of(waves, fits)
               ? 12
               : 8 * SampleBytes();
}

std::uint64_t DvHeader::RowBytes() const
{
    return hx::CheckedProduct<std::uint64_t>(hx::Narrow<std::uint32_t>(width), SampleBytes());
}

std::uint64_t DvHeader::PlaneBytes() const
{
    return hx::CheckedProduct<std::uint64_t>(RowBytes(), hx::Narrow<std::uint32_t>(height));
}

std::uint64_t DvHeader::PlaneOffset(std::int32_t section) const
{
    const auto before =
        hx::CheckedProduct<std::uint64_t>(PlaneBytes(), hx::Narrow<std::uint32_t>(section));
    return hx::CheckedSum<std::uint64_t>(FirstPlaneOffset(), before);
}

DvHeader ParseDvHeader(hx::ByteSpan bytes)
{
    DvHeader header{.byteOrder = OrderOf(bytes)};
    hx::ByteReader in = hx::ByteReader(bytes, header.byteOrder).Sub(DvHeader::kSize);
    header.width = in.I32();
    header.height = in.I32();
    header.sections = in.I32();
    header.mode = ToPixelMode(in.U32());
    header.pixelWidth = in.Seek(kSpacingOffset).F32();
    header.pixelHeight = in.F32();
    header.zStep = FiniteOrNone(in.F32());
    header.zOrigin = FiniteOrNone(in.Seek(kZOriginOffset).F32());
    header.extendedHeaderSize = in.Seek(kExtendedHeaderSizeOffset).U32();
    header.integersPerSection = in.Seek(kSectionRecordShapeOffset).I16();
    header.floatsPerSection = in.I16();
    header.imageSequence = in.Seek(kImageSequenceOffset).I16();
    ReadTitles(in, header);

    header.timeCount = ToCount(in.Seek(kTimeCountOffset).I16());
    header.waveCount = ToCount(in.Seek(kWaveCountOffset).I16());
    hx::Require(header.ZCount() >= 1, E_INVALIDARG,
                "The file has fewer planes than times and wavelengths.");
    const auto described = std::min<std::size_t>(header.waveCount, std::size(kRangeOffsets));
    for (std::size_t i = 0; i < described; ++i)
        header.waves.push_back(ReadWave(in, i));
    return header;
}

std::u16string JoinDvTitles(const DvHeader& header)
{
    std::string joined;
    bool first = true;
    for (const std::string& title : header.titles) {
        if (title.empty())
            continue;
        if (!std::exchange(first, false))
            joined += "\r\n";
        joined += TrimBlanks(title);
    }
    return hx::FromWindows1252(joined);
}

} // namespace HXU
