/*
 * Carries a stream's file through its states: Open takes a path or an image and has the format
 * open the file, Read, ReadFrames or Write work on it, and Close ends that. fileMode_ says how the
 * format has the file open and isOpen_ whether the stream is open; they part when a storage holds
 * the file past Close. Layout, metadata and extent live in the StreamState shared with the format,
 * and OpenFile sets them afresh. A failed write is remembered in written_, and Close then removes
 * the file if it may.
 */
#include "HxStreamLib/core/stream_session.h"

#include "HxStreamLib/core/file_names.h"
#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/image_reader.h"
#include "HxStreamLib/core/write_source.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_storage.h"
#include "platform/base/flags.h"
#include "platform/base/scope.h"
#include "platform/files/paths.h"

namespace hx::stream {
namespace {

constexpr LONG kOnDemandFlags = hxicfFramesOnDemand | hxicfNeverLoadWhole;

/// A failed write has always been reported as the bare message, and callers compare the code.
constexpr HRESULT kWriteRefused = HXU::MessageIdOf(kInvalidDestination);

HRESULT OpenFailure(hxfmFileMode mode)
{
    const bool reads =
        mode == hxSTREAM_READ || mode == hxSTREAM_READ_WRITE || mode == hxSTREAM_READ_PROPERTIES;
    return reads ? kInvalidSource : kInvalidDestination;
}

// Runs before the format writes, as WriteSource::HasOwnValueRange compares the display range
// stored here with the limits of the pixel type.
void TakeRanges(StreamMetadata& metadata, const api::Image& image)
{
    const api::DisplayRange display = image.DisplayRange();
    metadata.displayRange = {display.Black(), display.White()};
    metadata.rangeIsSigned = display.IsSigned();
    metadata.valueRange = {image.RangeMinimum(), image.RangeMaximum()};
}

} // namespace

void StreamSession::Open(const VARIANT& value, hxfmFileMode mode)
{
    Require(!heldOpen_, kResourceInUse, "An image still takes its frames from this stream.");
    const Variant given = Variant::ValueOf(value);
    if (isOpen_)
        Close();
    image_ = nullptr;
    stream_.settings.readWriteMode = mode;
    TakeSource(given, OpenFailure(mode));

    // Without a path there is only the image: no file is opened, fileMode_ stays empty, and both
    // RequireReadable and WriteFrames refuse later calls.
    if (stream_.fullPathName.empty()) {
        Require(image_, E_POINTER);
        stream_.layout = {image_.Width(), image_.Height(), image_.Channels()};
        stream_.settings.compression = hxscNone;
    } else if (mode == hxSTREAM_WRITE && !given.IsObject()) {
        // Only this branch lets Close remove a broken file, since OpenNewFile alone sets
        // createdFile_; a file reached through an object is left in place.
        OpenNewFile();
    } else {
        OpenFile(mode);
    }
    isOpen_ = true;
}

void StreamSession::Close() noexcept
{
    isOpen_ = false;
    // While a storage holds the file, fileMode_ stays set and frames can still be read;
    // ReleaseFile drops the hold and calls Close again to finish.
    if (!heldOpen_)
        CloseFile();
    image_ = nullptr;
    openedOnImage_ = false;
    frameMap_.reset();
    source.Clear();
    destination.Clear();
    stream_.calibrations.Clear();

    if (written_ == Written::Broken)
        RemoveBrokenFile();
    createdFile_.clear();
    written_ = Written::Nothing;
}

void StreamSession::Reset()
{
    Require(!heldOpen_, kResourceInUse, "An image still takes its frames from this stream.");
    Close();
    OutputGeometry& requested = stream_.settings.extent.output;
    // The right side is built from the old origin before the assignment, so the origin survives
    // and the rest of the geometry returns to its defaults.
    requested = {.originX = requested.originX, .originY = requested.originY};
    OpenFile(hxSTREAM_READ);
    isOpen_ = true;
}

void StreamSession::ReleaseFile() noexcept
{
    if (std::exchange(heldOpen_, false))
        Close();
}

api::Image StreamSession::Read(LONG creationFlags)
{
    RequireReadable();
    api::Image existing = AttachedImage(stream_.controllingUnknown);
    if (!existing && openedOnImage_)
        existing = image_;
    // The image is returned and not kept, so Image() is null after a Read, and a second Read makes
    // a new image unless AttachedImage finds one.
    image_ = nullptr;
    openedOnImage_ = false;

    const bool deferred = !existing && DefersFrames(creationFlags);
    const bool propertiesOnly = fileMode_ == hxSTREAM_READ_PROPERTIES;
    const bool withPixels =
        !deferred && !(propertiesOnly && !format_.Traits().propertiesNeedPixels);
    ImageReader reader(format_, PlanFrames(), existing,
                       withPixels ? ImageReader::Content::PixelsAndProperties
                                  : ImageReader::Content::Properties);

    // A new image starts hidden and is shown only after ReadImage has returned, so a read that
    // throws does not leave a half-filled image on display.
    const LONG flags = creationFlags | hxicfFromFile | hxicfHidden;
    const api::Image image =
        reader.PrepareImage(deferred ? flags | hxicfFramesOnDemand : flags & ~kOnDemandFlags);
    if (deferred)
        image.As<api::ImageEx>().AttachStorage(Query<IHxImageStorage>(stream_.controllingUnknown));
    reader.ReadImage(stream_.settings.bestFitMode != VARIANT_FALSE && stream_.layout.bitDepth > 8 &&
                     !propertiesOnly);

    const bool canSave =
        !stream_.metadata.contentLost && !format_.IsLossy() && !format_.Traits().readOnly;
    SetFlags(stream_.settings.flags, hxsfCanSave, canSave);
    SetFlags(stream_.settings.flags, hxsfWasLoaded);
    if (!HasAny(creationFlags, hxicfHidden))
        image.SetVisible(true);
    destination.Clear();
    return image;
}

api::Image StreamSession::ReadFrames(const CHxStreamFrameUtil& map, const api::Image& image)
{
    RequireReadable();
    const FramePlan frames(map, stream_.layout.frames);
    frameMap_ = map;
    stream_.extent.startFrame = frames.First().streamFrame;
    stream_.extent.endFrame = frames.Last().streamFrame;

    ImageReader reader(format_, frames, image, ImageReader::Content::PixelsAndProperties);
    const api::Image filled = reader.PrepareImage(hxicfFromFile);
    reader.ReadFrames();
    filled.SetCurrentFrame(frames.First().imageFrame);
    openedOnImage_ = false;
    return image_ = filled;
}

// Writes the clamped extent back to the stream. With 10 frames, start 3 and end -1 give frames 3
// to 9, a plan of 7; start 5 and end 2 give frame 5 alone.
FramePlan StreamSession::PlanFrames()
{
    auto& [output, start, end] = stream_.extent;
    const LONG last = stream_.layout.frames - 1;
    start = std::clamp(start, 0, last);
    end = end < 0 ? last : std::clamp(end, start, last);
    if (!frameMap_)
        return {start, end - start + 1};
    // A copy is narrowed, so the choice made by ReadFrames stays whole for later reads with
    // another extent.
    CHxStreamFrameUtil map = *frameMap_;
    map.ImageStartEnd(start, end);
    return {map, stream_.layout.frames};
}

void StreamSession::Write(const VARIANT& value)
{
    // What Open was given becomes the destination, and the image to write becomes the source.
    destination = std::exchange(source, Variant::ValueOf(value));
    // A missing argument after an Open on an image keeps that image. Otherwise the argument
    // decides, and if it yields no image, WriteFrames refuses the null.
    if (!source.IsMissing() || !openedOnImage_)
        image_ = api::Image::TryQuery(source);
    const bool complete = WriteFrames(std::nullopt);
    if (IsFileOfImage(stream_.controllingUnknown))
        MarkSaved(complete && !format_.IsLossy());
}

void StreamSession::WriteImageFrame(const api::Image& image, LONG frame)
{
    Require(image && frame >= 0 && frame < image.FrameCount(), E_INVALIDARG);
    image_ = image;
    WriteFrames(frame);
}

LONG StreamSession::TotalFrames() const
{
    return frameMap_ ? frameMap_->TotalFrames() : stream_.layout.frames;
}

std::optional<std::uint64_t> StreamSession::StorageSize()
{
    // A size of 0 counts as not yet known, so a file that was empty when measured is measured
    // again.
    if (storageSize_.value_or(0) == 0)
        RecordStatus(StatusOfFile(stream_.Path()));
    return storageSize_;
}

void StreamSession::RecordStatus(const std::optional<FileStatus>& status)
{
    storageSize_ = status ? std::optional(status->size) : std::nullopt;
    stream_.metadata.fileWritten = status ? std::optional(status->lastWrite) : std::nullopt;
}

std::optional<StreamSession::FileStamp> StreamSession::StampOf(const std::filesystem::path& file)
{
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(file, failure);
    // An empty file counts as no file, so a failed write may remove it.
    if (failure || size == 0)
        return std::nullopt;
    return FileStamp(size, std::filesystem::last_write_time(file, failure));
}

void StreamSession::OpenNewFile()
{
    const std::optional<FileStamp> before = StampOf(stream_.Path());
    OpenFile(hxSTREAM_WRITE);
    createdFile_ = stream_.Path();
    // Tells whether opening has touched the old file. If 5000 bytes stood there and opening
    // empties the file, the stamps differ, earlierFile_ stays empty and a broken write removes the
    // file; if they agree, it is removed only once its stamp has changed.
    earlierFile_ = StampOf(createdFile_) == before ? before : std::nullopt;
}

void StreamSession::RemoveBrokenFile() noexcept
{
    // A format that writes a draft has not harmed the file that it was going to replace.
    if (!createdFile_.empty() && (!earlierFile_ || StampOf(createdFile_) != earlierFile_))
        RemoveFile(createdFile_);
}

void StreamSession::TakeSource(const VARIANT& value, HRESULT invalid)
{
    if (value.vt == VT_BSTR) {
        stream_.fullPathName = View(value.bstrVal);
        Require(!stream_.fullPathName.empty(), E_INVALIDARG);
        formatKey = Extension(stream_.fullPathName);
    } else {
        Require(value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN, invalid);
        image_ = api::Image::TryQuery(value);
        openedOnImage_ = static_cast<bool>(image_);
    }
    source = value;
    stream_.openedPath = ToPath(stream_.fullPathName);
}

void StreamSession::OpenFile(hxfmFileMode mode)
{
    stream_.layout = {};
    stream_.metadata = {.displayRange = stream_.settings.displayRange};
    // PlanFrames clamps this copy only, so the caller's settings serve the next file unchanged.
    stream_.extent = stream_.settings.extent;
    stream_.currentFrame = stream_.extent.startFrame;
    storageSize_.reset();

    ScopeExit undo([&] { Close(); });
    RunHook(OpenFailure(mode), [&] {
        Require(mode >= hxSTREAM_READ && mode <= hxSTREAM_READ_PROPERTIES, E_INVALIDARG);
        // Set before the format is called, so that the Close in undo reaches format_.CloseFile
        // even when opening fails halfway.
        fileMode_ = mode;
        format_.OpenFile(mode);
        if (IsReadable())
            CheckLayout(stream_.layout);
    });
    undo.Dismiss();
    // It is the size of the file that was opened, whatever gets its name later.
    if (!IsReadable())
        return;
    if (const std::optional<FileStatus> status = format_.OpenedFileStatus())
        RecordStatus(status);
    else
        StorageSize();
}

void StreamSession::CloseFile() noexcept
{
    if (std::exchange(fileMode_, std::nullopt))
        format_.CloseFile();
}

void StreamSession::RequireReadable() const
{
    Require(isOpen_, kNotOpen);
    Require(IsReadable(), kReadFailed, "No file is open for reading.");
}

bool StreamSession::DefersFrames(LONG creationFlags) const
{
    // The storage serves one image at a time.
    if (format_.Traits().storage != StorageSupport::FramesOnDemand || heldOpen_ ||
        stream_.settings.previewMode)
        return false;
    // A single frame is deferred only when the caller forbids loading it whole:
    // hxicfFramesOnDemand alone loads a one-frame file at once.
    return HasAny(creationFlags, hxicfNeverLoadWhole) ||
           (HasAny(creationFlags, hxicfFramesOnDemand) && TotalFrames() > 1);
}

/// Returns whether the file has all of the image.
bool StreamSession::WriteFrames(std::optional<LONG> onlyFrame)
{
    Require(image_, kInvalidSource, "There is no image to write.");
    Require(fileMode_ == hxSTREAM_WRITE || fileMode_ == hxSTREAM_READ_WRITE, kWriteRefused,
            "No file is open for writing.");
    std::optional<WriteSource> pixels;
    RunHook(kInvalidSource, [&] { pixels.emplace(stream_, image_, onlyFrame); });
    TakeRanges(stream_.metadata, image_);

    // A second image that is refused outright leaves the first in the file.
    ScopeExit fail([&] {
        if (written_ == Written::Nothing || pixels->WasUsed())
            written_ = Written::Broken;
    });
    RunHook(kWriteRefused, [&] { format_.WriteFrameData(*pixels); });
    fail.Dismiss();

    written_ = Written::Whole;
    // The old file is gone once a write succeeds, so its stamp no longer guards the name: if a
    // later write breaks, Close removes the file.
    earlierFile_.reset();
    stream_.layout = pixels->Layout();
    stream_.extent = {.endFrame = stream_.layout.frames - 1};
    storageSize_.reset();
    stream_.metadata.fileWritten.reset();
    return pixels->WasTakenWhole();
}

void StreamSession::MarkSaved(bool complete)
{
    hxsfStreamFlags& flags = stream_.settings.flags;
    SetFlags(flags, hxsfCanSave, complete);
    if (!complete)
        return;
    image_.SetFileName(stream_.FileName());
    image_.SetModified(false);
    SetFlags(flags, hxsfWasLoaded, false);
    SetFlags(flags, hxsfWasSaved);
}

} // namespace hx::stream
