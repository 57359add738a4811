/*
 * Writes an image as a workspace: first the streams that describe it as a whole, then the frames,
 * each with its own colors if it has them. The image record and the number of frames settle the
 * version, which decides what streams are written and whether a frame lies in the root or in a
 * storage of its own. JPEG compression leaves out the range streams. Nothing is committed here;
 * that is up to the caller.
 */
#include "HxStreamLib/formats/workspace/workspace_writer.h"

#include "HxStreamLib/core/frame_rate.h"
#include "HxStreamLib/formats/workspace/embedded_frame.h"
#include "HxStreamLib/formats/workspace/workspace_records.h"
#include "common/values/arrays.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/pseudo_color.h"
#include "platform/base/numeric.h"
#include "platform/base/scope.h"
#include "platform/storage/persist.h"

namespace hx::stream::workspace {
namespace {

ImageRecord RecordOf(const WriteSource& source)
{
    const api::Image& image = source.Image();
    const FileLayout& pixels = source.Layout();
    // A negative resolution becomes 0; cast as it is, -1 would turn into 4294967295.
    return {
        .width = std::uint32_t(image.Width()),
        .height = std::uint32_t(image.Height()),
        .typeCode = image.TypeCode(),
        .bitsPerChannel = std::uint32_t(pixels.bitDepth),
        .colorClass = std::uint32_t(pixels.colorClass),
        .channels = std::uint32_t(pixels.channels),
        .dotsPerInchX = std::uint32_t(std::max(image.DotsPerInchX(), 0)),
        .dotsPerInchY = std::uint32_t(std::max(image.DotsPerInchY(), 0)),
    };
}

void WriteResponses(const Storage& root, const api::Image& image)
{
    const api::DisplayChannels channels = image.DisplayChannels();
    ByteWriter out;
    // The records follow each other in channel order without a count, so three channels make 3 *
    // 874 = 2622 bytes.
    for (LONG i = 0; i < image.Channels(); ++i) {
        const api::DisplayRange channel = channels.Item(i);
        WriteResponse(out, {channel.Brightness(), channel.Contrast(), channel.Gamma()},
                      HXU::ToVector<SHORT>(channel.ResponseCurve()),
                      HXU::ToVector<BYTE>(channel.LookupTable()));
    }
    root.WriteStream(kResponses, out.Data());
}

void WriteRanges(const Storage& root, const api::Image& image)
{
    const ValueRange values{image.RangeMinimum(), image.RangeMaximum()};
    const api::DisplayRange shown = image.DisplayRange();
    // Written only if the display cuts something off the values: with values from 0 to 4095, black
    // at 100 does, black at 0 with white at 4095 does not. Both ends are limited to 16 bits, so a
    // white of 70000 is stored as 65535.
    if (shown.Black() > values.minimum || shown.White() < values.maximum) {
        ByteWriter out;
        out.U16(Saturate<std::uint16_t>(shown.Black())).U16(Saturate<std::uint16_t>(shown.White()));
        root.WriteStream(kDisplayRange, out.Zeros(6).U16(UINT8_MAX).Data());
    }
    if (image.BitsPerChannel() > 8)
        root.WriteStream(kValueRange, ByteWriter().F64(values.minimum).F64(values.maximum).Data());
}

void WriteColorTable(const Storage& root, const api::PseudoColor& colors)
{
    constexpr std::size_t kEntryBytes = 4;
    constexpr std::size_t kIsUsed = 3;
    root.WriteStream(kPseudoColorMarker, ByteWriter().U32(1).Data());
    const Bytes entries = HXU::ToVector<BYTE>(colors.ColorTable());
    // The marker is already written and stays, even when a table that is not 1024 bytes long is
    // left out.
    if (entries.size() != kEntryBytes * kLevelCount)
        return;

    ByteWriter planes;
    for (std::size_t plane = 0; plane < 3; ++plane) {
        for (std::size_t level = 0; level < kLevelCount; ++level) {
            const std::uint8_t* entry = &entries[level * kEntryBytes];
            // The four-byte entries become three planes of 256 bytes. An unused level gets its own
            // number in each plane, which makes it gray: level 100 becomes 100, 100, 100.
            planes.U8(entry[kIsUsed] ? entry[plane] : level);
        }
    }
    root.WriteStream(kColorTable, planes.Data());
}

/// Returns the version of the file.
Version WriteImageStreams(const Storage& root, const WriteSource& source, bool withRanges)
{
    const api::Image& image = source.Image();
    const LONG frames = source.Layout().frames;
    const ImageRecord record = RecordOf(source);
    const Version version = VersionFor(record, frames);

    root.WriteStream(kContents, EncodeContents({version, frames}));
    const ImageTexts texts{image.Title(), image.Artist(), image.Description()};
    root.WriteStream(kImageInfo, EncodeImageInfo(record, texts, version));
    if (version == Version::Sequence)
        root.WriteStream(kFrameInfo, EncodeFrameInfo(record));
    if (record.colorClass != hxpcPalette)
        WriteResponses(root, image);
    if (withRanges)
        WriteRanges(root, image);
    if (const api::PseudoColor colors = image.PseudoColor(); colors && version != Version::Extended)
        WriteColorTable(root, colors);
    if (const double rate = FrameRateOf(image); rate > 0 && frames > 1)
        root.WriteStream(kFrameRate, ByteWriter().I32(Saturate(rate)).Data());
    return version;
}

void WriteFramePseudoColor(const Storage& storage, const api::Frame& frame)
{
    if (const api::PseudoColor colors = frame.PseudoColor()) {
        const Storage saved = storage.CreateStorage(kFramePseudoColor);
        // The false tells the colors that this is not the storage they were loaded from.
        Check(colors.As<IPersistStorage>()->Save(saved.Get(), false));
    }
}

} // namespace

void WriteWorkspace(const Storage& root, WriteSource& source, LONG compression, LONG& currentFrame)
{
    const api::Image& image = source.Image();
    const FileLayout& pixels = source.Layout();
    const bool jpegFrames = compression == hxscJPEG;
    // Both checks come before the first stream, so a refused image leaves the root untouched.
    Require(pixels.dataType != DataType::Double, kNotSupported,
            "The frames of a workspace cannot have 64-bit samples.");
    Require(!jpegFrames || pixels.colorModel != hxcmPalette, kNotSupported,
            "JPEG compression would change the indices of a palette image.");
    const Version version = WriteImageStreams(root, source, !jpegFrames);

    // The JPEG stream takes the image for saved once it has written one frame.
    const ScopeExit keepModified(
        [&, modified = image.Modified()] { image.Raw()->put_Modified(ToVariantBool(modified)); });
    const EmbeddedFrameWriter embedded(compression);
    for (LONG position = 0; position < pixels.frames; ++position) {
        currentFrame = position;
        // The position numbers the frames in the file, while the returned number is the one to use
        // with the image. Storage names need the first, access to the image the second.
        const LONG frame = source.SelectFrame(position);
        // Only version 1.0 uses the root itself; a single frame in version 2.0 still gets its own
        // storage.
        const Storage storage =
            version == Version::SingleFrame ? root : root.CreateStorage(FrameStorageName(position));
        embedded.Write(storage, image, frame);
        WriteFramePseudoColor(storage, image.Frame(frame));
        // The embedded writer is given the image and not the source, so the source has to be moved
        // past the rows of this frame separately.
        source.SkipRows();
    }
}

} // namespace hx::stream::workspace
