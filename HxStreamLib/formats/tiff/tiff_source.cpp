/*
 * Presents a TIFF file as a source of frames with their metadata. ReadHeader must come before
 * SeekFrame, which compares each frame with `expected_`, and SeekFrame before ReadPixels and
 * ReadFrameProperties, which work on `sought_`. All share one reader with a single selected
 * directory, so they select their own before using it; `described_` is the one that Tags answers
 * for.
 */
#include "HxStreamLib/formats/tiff/tiff_source.h"

#include "HxStreamLib/formats/tiff/tiff_header.h"
#include "HxStreamLib/formats/tiff/tiff_pixels.h"
#include "HxStreamLib/metadata/iptc.h"
#include "common/tiff/date_time.h"
#include "common/tiff/private_tags.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/frame.h"
#include "platform/base/numeric.h"
#include "platform/base/scope.h"
#include "platform/text/encoding.h"

namespace hx::stream {
namespace {

// Used when the file's tags give no frame rate.
constexpr double kDefaultFramesPerSecond = 15;

void CopyText(const tiff::DirectoryTags& tags, std::uint32_t tag, const api::Image& image,
              std::u16string_view attribute)
{
    if (const std::optional<tiff::TiffTagEntry> text = tags.Get(tag))
        image.Attributes().SetValue(attribute, u"", FromWindows1252(*text->Text()));
}

} // namespace

TiffSource::TiffSource(StreamState& stream)
    : stream_(stream),
      file_(stream.Path()),
      hasResolutions_(!file_.IsSequence()),
      isOwnFile_(tiff::HasOwnFileMarker(file_.Tags()))
{
    configuration_.LocateConfigFile();
    const tiff::DirectoryTags& tags = file_.Tags();
    stream.metadata.framesPerSecond =
        tiff::ReadFrameRate(tags, isOwnFile_).value_or(kDefaultFramesPerSecond);
    // A preview gets its frame rate but no calibrations, and `foreign_` stays as it was
    // initialised.
    if (stream.settings.previewMode)
        return;
    if (isOwnFile_)
        ReadOwnCalibrations(tags, stream.calibrations);
    else
        foreign_ = tiff::ReadForeignCalibration(tags, stream.Path());
    if (foreign_.pixelSize)
        ApplyPixelSize(*foreign_.pixelSize, stream.calibrations);
}

FileLayout TiffSource::ReadHeader(std::size_t directory)
{
    file_.SelectFrame(directory);
    FileLayout layout = Completed(Layout());
    described_ = directory;
    expected_ = file_.Current();

    ReadTiffMetadata(file_.Tags(), layout, stream_.metadata);
    CalibrateFromResolution(file_.Tags(), stream_.calibrations);
    return layout;
}

// Selects again each time, because reading may have left another directory selected.
tiff::DirectoryTags& TiffSource::Tags()
{
    file_.SelectFrame(described_);
    return file_.Tags();
}

std::optional<FileLayout> TiffSource::SeekFrame(LONG frame)
{
    // The directories of a file that is no sequence are resolutions, so the frame number is
    // ignored and the one from ReadHeader stays.
    sought_ = hasResolutions_ ? described_ : frame;
    pixelsRead_ = false;
    file_.SelectFrame(sought_);
    const tiff::DirectoryInfo found = file_.Current();
    Require(found.HasPixelsLike(expected_), kReadFailed, "A frame is unlike the first.");
    // A new layout is returned only when the arrangement of planes changes. If frame 5 is the
    // first with separate planes, it returns one; frame 6, now compared with frame 5, does not.
    if (found.HasSeparatePlanes() == expected_.HasSeparatePlanes())
        return std::nullopt;
    FileLayout layout = Layout();
    expected_ = found;
    return layout;
}

void TiffSource::ReadPixels(FrameTarget& target)
{
    // Whoever follows the progress may ask for a tag, which must not select another directory.
    const ScopedValue described(described_, sought_);
    file_.SelectFrame(sought_);
    ReadTiffPixels(file_, target);
    // Not reached if reading throws, so the flag then stays false.
    pixelsRead_ = true;
}

void TiffSource::ReadFrameProperties(const FrameTransfer& frame)
{
    described_ = sought_;
    file_.SelectFrame(sought_);
    // With pixels read, only directory 0 supplies image-wide values, so a read that starts at
    // frame 3 sets none. Without pixels, the first frame transferred supplies them.
    const bool imageLevel = pixelsRead_ ? sought_ == 0 : frame.isFirst;
    if (frame.isFirst)
        privateMetadata_ = {};

    // Values that the host refuses are no reason to withhold the pixels.
    ToHResult([&] { ReadDescriptiveTags(frame, imageLevel); });
    if (isOwnFile_)
        ToHResult([&] {
            privateMetadata_.Read(file_.Tags(), frame.image, frame.imageFrame, imageLevel);
        });
    else
        ReadForeignMetadata(frame);
}

// After a sequence, Tags answers for the first directory again; otherwise it keeps the chosen
// resolution.
void TiffSource::FinishRead()
{
    privateMetadata_.Finish();
    if (!hasResolutions_)
        described_ = 0;
}

FileLayout TiffSource::Layout() const
{
    FileLayout layout = TiffLayout(file_);
    layout.frames = hasResolutions_ ? 1 : Narrow<std::int32_t>(file_.FrameCount());
    return layout;
}

void TiffSource::ReadDescriptiveTags(const FrameTransfer& frame, bool imageLevel)
{
    const tiff::DirectoryTags& tags = file_.Tags();
    if (imageLevel) {
        CopyText(tags, TIFFTAG_MAKE, frame.image, u"Make");
        CopyText(tags, TIFFTAG_MODEL, frame.image, u"Model");
    }
    // Zero stands for no date: the frame's own comes first, then the acquisition date, and with
    // neither the frame's date is left alone.
    const DATE own = tiff::TiffDateTimeToDate(tags.Text(TIFFTAG_DATETIME));
    if (const DATE time = own != 0 ? own : stream_.metadata.acquisitionDate; time != 0)
        frame.image.SetDate(frame.imageFrame, time);
}

void TiffSource::ReadForeignMetadata(const FrameTransfer& frame)
{
    if (const std::optional<tiff::TiffTagEntry> resources = file_.Tags().Get(TIFFTAG_PHOTOSHOP))
        ReadIptc(resources->data, configuration_, frame.image, frame.imageFrame);
    // Two zero offsets leave the frame's position untouched; if either differs from zero, both are
    // set.
    if (foreign_.offsetX == 0 && foreign_.offsetY == 0)
        return;
    const api::Frame target = frame.image.Frame(frame.imageFrame);
    target.SetX(foreign_.offsetX);
    target.SetY(foreign_.offsetY);
}

} // namespace hx::stream
