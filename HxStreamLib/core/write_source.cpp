#include "HxStreamLib/core/write_source.h"

#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/image_reader.h"
#include "common/host_access/object_properties.h"
#include "common/pixels/sample_packing.h"
#include "common/values/arrays.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_storage.h"
#include "platform/automation/safe_array.h"
#include "platform/base/flags.h"

#include <array>
#include <cstring>

namespace hx::stream {
namespace {

/// What an image's storage answers when it cannot read a frame: 0x8003 and the message's
/// identifier.
constexpr bool IsStorageFailure(HRESULT code)
{
    return (ULONG(code) & 0xFFFF0000) == 0x80030000;
}

/// A frame that the image being written fails to read from its storage is the source's failure,
/// told with its own code rather than as the destination's.
template <class Read>
auto FromImage(Read&& read)
{
    try {
        return read();
    } catch (const SpecificError&) {
        throw;
    } catch (const Error& error) {
        if (IsStorageFailure(error.Code()))
            throw SpecificError(error.Code(), error.Detail());
        throw;
    }
}

api::Regions LimitingArea(const StreamSettings& settings, const api::Image& image)
{
    if (settings.notSaveAs || !HasAny(settings.flags, hxsfIsSaveAs))
        return nullptr;
    const auto area = image.FindMember(u"Aoi").TryAs<api::Regions>();
    return area && !area.IsReset() ? area : nullptr;
}

DataType DataTypeOf(const api::PixelType& type)
{
    const LONG bytes = type.BytesPerSample();
    if (type.SampleClass() == hxpsFloat)
        return bytes == sizeof(double) ? DataType::Double : DataType::Float;
    return bytes == 1   ? DataType::UnsignedChar
           : bytes == 2 ? DataType::UnsignedShort
                        : DataType::UnsignedLong;
}

/// The bits that any of the 16-bit words is set in, taken eight bytes at a time, as a row of them
/// begins on an even address.
std::uint16_t SetBitsOfWords(ByteSpan words)
{
    std::uint64_t bits = 0;
    std::size_t at = 0;
    for (; at + sizeof(bits) <= words.size(); at += sizeof(bits)) {
        std::uint64_t chunk;
        std::memcpy(&chunk, &words[at], sizeof(chunk));
        bits |= chunk;
    }
    for (; at + sizeof(std::uint16_t) <= words.size(); at += sizeof(std::uint16_t)) {
        std::uint16_t word;
        std::memcpy(&word, &words[at], sizeof(word));
        bits |= word;
    }
    return std::uint16_t(bits | bits >> 16 | bits >> 32 | bits >> 48);
}

LONG Limited(LONG length, LONG requested)
{
    return requested >= 1 ? std::min(length, requested) : length;
}

/// What a band of a frame that is read by areas holds at most, unless one row of tiles is more.
constexpr std::int64_t kBandBytes = 16 << 20;

/// The rows of a band of an image whose frames are read by areas, and so never held whole: whole
/// rows of its storage's tiles, which each band then reads once. 0 for any other image, whose
/// frame is taken whole.
LONG BandRows(const api::Image& image, const api::PixelType& type)
{
    const auto extended = image.TryAs<api::ImageEx>();
    if (!extended || !HasAny(extended.CreationFlags(), hxicfNeverLoadWhole))
        return 0;
    constexpr std::size_t kTileHeight = 5;
    const std::vector<double> levels =
        HXU::ToVector<double>(extended.DoCommand(hxiscfResolutionLevels, Variant()));
    const auto tileRows = std::max<std::int64_t>(
        levels.size() > kTileHeight ? std::int64_t(levels[kTileHeight]) : 1, 1);
    const std::int64_t rowBytes = std::max<std::int64_t>(
        std::int64_t{image.Width()} * type.Channels() * type.BytesPerSample(), 1);
    const std::int64_t tileBands = std::max<std::int64_t>(kBandBytes / (rowBytes * tileRows), 1);
    return LONG(
        std::clamp<std::int64_t>(tileBands * tileRows, 1, std::max<LONG>(image.Height(), 1)));
}

} // namespace

WriteSource::WriteSource(const StreamState& stream, api::Image image, std::optional<LONG> onlyFrame)
    : stream_(stream),
      image_(std::move(image)),
      type_(FileViewType(image_)),
      area_(LimitingArea(stream.settings, image_)),
      announcesFrames_(!onlyFrame),
      bandRows_(area_ ? 0 : BandRows(image_, type_)),
      meter_(ProgressOf(stream))
{
    Require(HXU::IsInProcess(image_), E_INVALIDARG, "The image belongs to another process.");
    const bool all = stream.settings.notSaveAs;
    frames_.Attach(image_, onlyFrame ? Variant(*onlyFrame) : Variant::Missing(),
                   {all ? HXU::DefaultFrames::AllFrames : HXU::DefaultFrames::AsImageSays});
    Require(frames_.Count() > 0, E_INVALIDARG, "The image has no frame selected.");
    data_ = OpenFrame(frames_.Current(0));
    DescribePixels();

    meter_.BeginProgress(stream.FileName());
    meter_.SetPassCount(layout_.frames);
}

bool WriteSource::HasOwnValueRange() const
{
    const ValueRange& shown = stream_.metadata.displayRange;
    return shown.IsProper() &&
           (shown.minimum != type_.Minimum() || shown.maximum != type_.Maximum());
}

LONG WriteSource::SelectFrame(LONG position)
{
    const LONG frame = frames_.Current(position);
    // The file does not depend on what the listeners make of it.
    if (announcesFrames_)
        ToHResult([&] { NotifyImage(image_, kBeforeFrameIsWritten, stream_.controllingUnknown); });
    if (frame != data_.Frame()) {
        data_ = OpenFrame(frame);
        Require(bandRows_ > 0 ||
                    (data_.Width() >= layout_.width && data_.Height() >= layout_.height),
                E_INVALIDARG, "The area of interest changes from frame to frame.");
    }
    frameLevel_.emplace(meter_, stream_.FileName(), 0, layout_.height);
    framesTaken_ = std::max(framesTaken_, position + 1);
    rowsTaken_ = 0;
    return frame;
}

ByteSpan WriteSource::Row(LONG y)
{
    if (!WasUsed())
        SelectFrame(0);
    meter_.StepOrAbort(++rowsTaken_);
    return RowOfOpenFrame(y);
}

void WriteSource::KeepEverySampleWhole()
{
    // Fields of up to 8 bits hold the bytes that their reader scales them to, which their
    // packing maps back; only words are narrowed.
    if (!layout_.packed || layout_.SampleBytes() != sizeof(std::uint16_t))
        return;
    const auto largest = std::uint16_t((1u << layout_.bitDepth) - 1);
    for (LONG position = 0; position < layout_.frames; ++position) {
        const LONG frame = frames_.IndexAt(frames_.IsSingleFrame() ? 0 : position);
        if (frame != data_.Frame())
            data_ = OpenFrame(frame);
        if (!OpenFrameFits(largest)) {
            layout_.bitDepth = 8 * layout_.SampleBytes();
            layout_.packed = false;
            return;
        }
    }
}

ByteSpan WriteSource::PackedRow(LONG y)
{
    if (!layout_.packed)
        return Row(y);
    packedRow_.resize(layout_.LineBytes());
    PackSamples(packedRow_, Row(y), layout_.LineSamples(), layout_.bitDepth, SampleMode::Unscaled);
    return packedRow_;
}

void WriteSource::SkipRows()
{
    meter_.StepOrAbort(rowsTaken_ = layout_.height);
}

bool WriteSource::WasTakenWhole() const
{
    return !area_ && framesTaken_ == image_.FrameCount() && layout_.width == image_.Width() &&
           layout_.height == image_.Height();
}

api::ImageData WriteSource::OpenFrame(LONG frame)
{
    if (bandRows_ > 0)
        return OpenBand(frame, 0);
    return FromImage([&] {
        return area_ ? area_.AccessMaskedImageData(type_, hxiiAllChannels, frame, image_)
                     : image_.CreateDataAccess(type_, hxiiAllChannels, frame);
    });
}

api::ImageData WriteSource::OpenBand(LONG frame, LONG y)
{
    // The band that is let go of is freed before the next one is read.
    data_ = nullptr;
    bandTop_ = y / bandRows_ * bandRows_;
    const LONG last = std::min(bandTop_ + bandRows_, image_.Height()) - 1;
    const std::array<LONG, 4> area = {0, bandTop_, image_.Width() - 1, last};
    return FromImage([&] {
        return image_.As<api::ImageEx>().CreateScaledDataAccess(
            Variant(type_), hxiiAllChannels, frame, Variant(SafeArray::From(area)), Variant(1.0), 0,
            hxvfReadOnly);
    });
}

ByteSpan WriteSource::RowOfOpenFrame(LONG y)
{
    if (bandRows_ > 0 && (y < bandTop_ || y >= bandTop_ + data_.Height()))
        data_ = OpenBand(data_.Frame(), y);
    const auto* row = FromImage([&] { return data_.RowPointer(y - bandTop_, hxdaRead); });
    return {static_cast<const std::uint8_t*>(row),
            std::size_t(layout_.LineSamples() * layout_.SampleBytes())};
}

bool WriteSource::OpenFrameFits(std::uint16_t largest)
{
    for (LONG y = 0; y < layout_.height; ++y) {
        if ((SetBitsOfWords(RowOfOpenFrame(y)) & ~largest) != 0)
            return false;
    }
    return true;
}

void WriteSource::DescribePixels()
{
    const hxColorClass colorClass = type_.ColorClass();
    const OutputGeometry limit =
        stream_.settings.notSaveAs ? stream_.settings.extent.output : OutputGeometry();
    layout_ = {
        .width = Limited(data_.Width(), limit.width),
        .height = Limited(bandRows_ > 0 ? image_.Height() : data_.Height(), limit.height),
        .channels = type_.Channels(),
        .frames = frames_.Count(),
        .dataType = DataTypeOf(type_),
        .bitDepth = type_.BitsPerChannel(),
        .colorModel = colorClass == hxpcGray      ? hxcmMinIsBlack
                      : colorClass == hxpcPalette ? hxcmPalette
                                                  : hxcmRGB,
        .imageBits = type_.BitsPerChannel(),
        .colorClass = colorClass,
    };
    layout_.packed = layout_.SampleBytes() <= 2 && layout_.bitDepth < 8 * layout_.SampleBytes();
    if (colorClass == hxpcPalette)
        layout_.palette = HXU::ToVector<COLORREF>(type_.Palette());
}

} // namespace hx::stream
