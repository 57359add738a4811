/*
 * Reads a workspace, a compound storage with records about the image and an embedded file for each
 * frame. The constructor reads the contents first, since the version found there decides how the
 * other records are read, then the layout, texts and display state. ReadFrame and
 * ReadFramePseudoColor serve single frames, and ApplyDisplayState afterwards gives the image what
 * was kept for it. Frames go through one embedded reader, which holds one frame at a time.
 */
#include "HxStreamLib/formats/workspace/workspace_reader.h"

#include "common/values/arrays.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_classes.h"
#include "platform/base/numeric.h"
#include "platform/storage/persist.h"

namespace hx::stream::workspace {
namespace {

constexpr std::size_t kDisplayRangeBytes = 12;
constexpr std::size_t kValueRangeBytes = 16;

// 12-bit samples lie in 16-bit ones. 32 bits count as floats at first, which DescribePixels
// corrects when the first frame proves to hold integers.
DataType DataTypeOf(std::uint32_t bitsPerChannel)
{
    switch (bitsPerChannel) {
    case 8:
        return DataType::UnsignedChar;
    case 12:
    case 16:
        return DataType::UnsignedShort;
    case 32:
        return DataType::Float;
    case 64:
        return DataType::Double;
    default:
        Throw(E_FAIL, "The workspace has samples of an unknown depth.");
    }
}

ValueRange ReadDisplayRange(const ByteStream& stream)
{
    const Bytes record = stream.Read(kDisplayRangeBytes);
    ByteReader in(record);
    // Braces evaluate from left to right, so the minimum is read first. Of the 12 bytes just these
    // 4 are used.
    return {.minimum = double(in.U16()), .maximum = double(in.U16())};
}

ValueRange ReadValueRange(const ByteStream& stream, bool isFloat)
{
    const Bytes record = stream.Read(kValueRangeBytes);
    ByteReader in(record);
    const ValueRange stored{.minimum = in.F64(), .maximum = in.F64()};
    // For integer samples the stored minimum is passed over and the range starts at 0.
    return {isFloat ? stored.minimum : 0, stored.maximum};
}

/// The file has all reds, then all greens, then all blues.
Bytes ReadColorTable(const ByteStream& stream)
{
    const Bytes planes = stream.Read(3 * kLevelCount);
    Bytes triples(planes.size());
    // Turns the planes into red, green and blue triples. Byte 4 is the green of level 1: 4 % 3
    // picks the second plane and 4 / 3 its entry 1.
    for (std::size_t i = 0; i < planes.size(); ++i)
        triples[i] = planes[i % 3 * kLevelCount + i / 3];
    return triples;
}

std::optional<double> ReadFrameRate(const Storage& root)
{
    const ByteStream stream = root.TryOpenStream(kFrameRate);
    std::uint8_t rate[4];
    // A record of fewer than four bytes counts as none.
    if (!stream || stream.ReadSome(rate) != sizeof rate)
        return std::nullopt;
    return ByteReader(rate).I32();
}

} // namespace

WorkspaceReader::WorkspaceReader(Storage root, StreamMetadata& metadata)
    : root_(std::move(root)), contents_(ReadContents(RecordReader(root_.ReadStream(kContents))))
{
    // Each frame beyond a single one has a storage under the root, so a count above the number of
    // elements cannot be true.
    Require(contents_.frames >= 1 && std::cmp_less_equal(contents_.frames, root_.Elements().size()),
            STG_E_READFAULT, "The workspace does not have the frames that it claims.");
    Bytes info = root_.ReadStream(kImageInfo);
    ByteReader in(info);
    const ImageRecord record = ReadImageRecord(in, contents_.version);
    DescribePixels(record);
    metadata.dotsPerInchX = Saturate<LONG>(record.dotsPerInchX);
    metadata.dotsPerInchY = Saturate<LONG>(record.dotsPerInchY);
    metadata.framesPerSecond = ReadFrameRate(root_);

    // A record that is missing or damaged costs only itself and those that follow it.
    ToHResult([&] {
        if (contents_.version == Version::Extended && root_.TryOpenStream(kExtendedImageInfo)) {
            info = root_.ReadStream(kExtendedImageInfo);
            in = ByteReader(info);
            // Read just to get past the record to the texts behind it; the layout stays as the
            // first record gave it.
            ReadImageRecord(in, contents_.version);
        }
        ImageTexts texts = ReadImageTexts(in);
        metadata.title = std::move(texts.title);
        metadata.artist = std::move(texts.artist);
        metadata.comments = std::move(texts.description);
        ReadDisplayState(metadata);
    });
}

LONG WorkspaceReader::ReadFrame(const FrameTransfer& frame)
{
    const EmbeddedFrameReader& embedded = OpenFrame(frame.streamFrame);
    // Some files record only an area of their frames, but none rightly records more.
    const FileLayout& stored = embedded.Layout();
    // Checked before any pixels are read. A workspace of 512 x 512 may hold frames of 1024 x 1024,
    // but not the other way round.
    Require(layout_.width <= stored.width && layout_.height <= stored.height &&
                layout_.channels <= stored.channels,
            kReadFailed, "A frame is smaller than the workspace says.");
    embedded.Read(frame);
    return embedded.Compression();
}

void WorkspaceReader::ReadFramePseudoColor(const FrameTransfer& frame)
{
    // Forgets the colours of an earlier read, which would otherwise count as this one's.
    if (frame.isFirst)
        frameColors_ = nullptr;
    const Storage saved = FrameStorage(frame.streamFrame).TryOpenStorage(kFramePseudoColor);
    if (!saved)
        return;
    // What a pseudo-colour saves is its host's affair, so another host's may well fail to load.
    const auto colors = api::PseudoColor::Create(CLSID_HxPseudoColor);
    if (FAILED(colors.As<IPersistStorage>()->Load(saved.Get())))
        return;
    // Frames with equal colours in a row share one object.
    if (!frameColors_ || !frameColors_.Equals(colors))
        frameColors_ = colors;
    frame.image.Frame(frame.imageFrame).SetPseudoColor(frameColors_);
}

// Belongs after the pseudo-colours of the frames, because it asks whether any were found and then
// forgets them.
void WorkspaceReader::ApplyDisplayState(const api::Image& image)
{
    const api::DisplayChannels channels = image.DisplayChannels();
    // The image may have fewer channels than the file has responses, and palette images have none
    // at all.
    const LONG count = std::min(channels.Count(), static_cast<LONG>(responses_.size()));
    for (LONG i = 0; i < count; ++i) {
        const api::DisplayRange channel = channels.Item(i);
        channel.SetBrightness(responses_[i].brightness);
        channel.SetContrast(responses_[i].contrast);
        if (responses_[i].gamma)
            channel.SetGamma(*responses_[i].gamma);
    }
    channels.Refresh();

    // With the marker, the table only stands in for colours that the frames could not give.
    const bool framesHaveColors = std::exchange(frameColors_, nullptr) != nullptr;
    // Without the marker the table is applied even if the frames have colours of their own.
    if (colorTable_.empty() || (framesHaveColors && root_.TryOpenStream(kPseudoColorMarker)))
        return;
    const auto colors = api::PseudoColor::Create(CLSID_HxPseudoColor);
    colors.SetColorTable(HXU::MakeArray(colorTable_));
    colors.SetActive(true);
    image.SetPseudoColor(colors);
}

void WorkspaceReader::DescribePixels(const ImageRecord& record)
{
    Require(record.colorClass != hxpcBGR, E_INVALIDARG, "A workspace has no blue-first images.");
    layout_ = {
        .width = Narrow<LONG>(record.width, E_FAIL),
        .height = Narrow<LONG>(record.height, E_FAIL),
        .channels = Narrow<LONG>(record.channels, E_FAIL),
        .frames = contents_.frames,
        .dataType = DataTypeOf(record.bitsPerChannel),
        .bitDepth = static_cast<LONG>(record.bitsPerChannel),
        .colorModel = record.colorClass == hxpcGray      ? hxcmMinIsBlack
                      : record.colorClass == hxpcPalette ? hxcmPalette
                                                         : hxcmRGB,
        .colorClass = record.colorClass <= hxpcComplexPolar ? LONG(record.colorClass) : hxpcAny,
    };

    // Only the frames themselves have a palette, and tell integers from floats.
    if (layout_.colorModel == hxcmPalette)
        layout_.palette = OpenFrame(0).Layout().palette;
    // Both kinds have 32 bits, so the record cannot tell them apart. The first frame is opened
    // only where the question arises.
    if (contents_.version == Version::Extended && layout_.dataType == DataType::Float &&
        !IsFloatingPoint(OpenFrame(0).Layout().dataType))
        layout_.dataType = DataType::UnsignedLong;

    // Signed samples come raised, and the image takes the calibration that gives them back. A
    // frame that cannot be opened fails its read.
    ToHResult([&] {
        const FileLayout& first = OpenFrame(0).Layout();
        // The depths must agree too, so a signed 16-bit frame in a workspace of 12 bits is not
        // taken as raised.
        layout_.raisedSigned =
            (IsSigned(first.dataType) || first.raisedSigned) && first.bitDepth == layout_.bitDepth;
    });
}

void WorkspaceReader::ReadDisplayState(StreamMetadata& metadata)
{
    // Palette images skip the responses, so responses_ stays empty for them.
    if (layout_.colorClass != hxpcPalette) {
        const Bytes records = root_.ReadStream(kResponses);
        ByteReader in = RecordReader(records);
        for (LONG channel = 0; channel < layout_.channels; ++channel)
            responses_.push_back(ReadResponse(in));
    }
    if (const ByteStream stream = root_.TryOpenStream(kDisplayRange))
        metadata.displayRange = ReadDisplayRange(stream);
    const bool isFloat = IsFloatingPoint(layout_.dataType);
    // Here the range must exist. If it is missing, the constructor goes on without it, but the
    // colour table below is not read either.
    if (isFloat || contents_.version == Version::Extended)
        metadata.valueRange = ReadValueRange(root_.OpenStream(kValueRange), isFloat);
    if (const ByteStream stream = root_.TryOpenStream(kColorTable))
        colorTable_ = ReadColorTable(stream);
}

Storage WorkspaceReader::FrameStorage(LONG frame) const
{
    // A single-frame workspace keeps its frame in the root itself.
    return contents_.version == Version::SingleFrame ? root_
                                                     : root_.OpenStorage(FrameStorageName(frame));
}

// The reference is to the one shared reader, so asking for another frame changes what it shows.
// Asking for the same frame again costs nothing.
const EmbeddedFrameReader& WorkspaceReader::OpenFrame(LONG frame)
{
    if (embedded_ && openFrame_ == frame)
        return *embedded_;
    if (!embedded_)
        embedded_.emplace();
    // Cleared before the attempt, so that after a failed opening no number vouches for what the
    // reader holds, and the next call opens anew.
    openFrame_.reset();
    embedded_->Open(FrameStorage(frame));
    openFrame_ = frame;
    return *embedded_;
}

} // namespace hx::stream::workspace
