#pragma once

// The contract between a file format and the stream that drives it. docs/formats.md walks through
// an example.

#include "HxStreamLib/core/frame_target.h"
#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/stream_state.h"
#include "common/values/point_rect.h"
#include "interfaces/host/image.h"
#include "platform/files/paths.h"

namespace hx::stream {

class WriteSource;

/// Whether the host may take a file's frames from the stream after Read has returned.
enum class StorageSupport {
    None,
    /// IHxImageStorage opens and tells the size, but offers no regions.
    SizeOnly,
    /// Read can leave the frames in the file, which then stays open until the image goes.
    FramesOnDemand,
};

/// What is constant about a format.
struct FormatTraits {
    hxsCapabilitiesFlags capabilities =
        hxsPixelDataCanBeRead | hxsFormatCanBeWritten | hxsCanGenerateThumbnails;
    hxsfFormatCharacteristics characteristics = hxsfcNoFlags;
    /// The ReadOnly property.
    bool readOnly = false;
    /// Whether the stream answers IHxStreamInfo.
    bool hasStreamInfo = true;
    /// Whether the properties come only with the pixels, so that a read of the properties reads
    /// the pixels too. Otherwise it reads none, and the image takes memory for a frame only when
    /// the frame is first used, so that a header may claim any size.
    bool propertiesNeedPixels = false;
    StorageSupport storage = StorageSupport::None;
};

/// A frame of the file, and the frame of the image that it is read into.
struct FrameTransfer {
    LONG streamFrame = 0;
    api::Image image;
    LONG imageFrame = 0;
    /// Whether this is the first frame of the read.
    bool isFirst = true;
    OutputGeometry output;
    FrameTarget::RowObserver rowObserver;
};

/// A failure whose code the caller is to see even though it is none of the system's messages.
class SpecificError : public Error {
public:
    using Error::Error;
};

/// The hooks of a format, and what the stream offers them.
///
/// A hook fails by throwing. The system's own messages, a lack of memory, a cancellation and a
/// SpecificError reach the caller as they are. Any other failure becomes kInvalidSource,
/// kReadFailed or kInvalidDestination, as fits the operation, and keeps its detail. So a codec need
/// not know what its errors are called here.
class StreamFormat {
public:
    // The file.

    /// Opens Path(), or refuses the mode. Unless the mode is hxSTREAM_WRITE it reads the header,
    /// calls DescribeFile, and fills in Metadata() and Calibrations().
    virtual void OpenFile(hxfmFileMode mode) = 0;
    /// Lets go of the file. It follows every OpenFile once, also one that failed.
    virtual void CloseFile() noexcept = 0;
    /// The size and date of the file that OpenFile has just opened for reading, if the format
    /// kept them, which spares the stream a look at the path. Nothing by default.
    virtual std::optional<FileStatus> OpenedFileStatus() const;
    /// The files besides the one that was opened that its frames or properties are read from, such
    /// as a file of each plane that it names. None by default.
    virtual std::vector<std::filesystem::path> OtherFilesRead() const;

    // Reading. For each frame the stream calls SeekFrame, ReadFrame and ReadFrameProperties. Each
    // of ReadFrame, ReadFrameData and ReadLine is built on the next: override the last that will
    // do.

    /// Prepares to read a frame from its start, which may be the frame that was read last.
    virtual void SeekFrame(LONG frame);
    /// For a format that passes the image on to another stream.
    virtual void ReadFrame(const FrameTransfer& frame);
    /// For a decoder that decides itself in which order, and how many at a time, rows come.
    virtual void ReadFrameData(FrameTarget& target);
    /// Delivers a row of CurrentFrame(), counted from the top. Rows are asked for in the order of
    /// the file, and some may be left out. False says that the file has ended, which a preview
    /// forgives.
    virtual bool ReadLine(LONG row, MutableByteSpan line);

    /// Gives a frame of the image what the file knows about it. A preview does without.
    virtual void ReadFrameProperties(const FrameTransfer& frame);
    /// Gives the image what the file knows about it as a whole, after its last frame.
    virtual void ReadImageProperties(const api::Image& image);

    /// For LoadStatus: whether a read with the present settings gives all that the file has.
    virtual bool IsLoadComplete() const;
    virtual bool IsLossy();

    // Writing.

    /// Writes and finishes the file, or refuses the image. The stream removes a file that failed.
    virtual void WriteFrameData(WriteSource& source);
    virtual bool IsImageTypeSupported(hxPixelTypeCode type) const;
    /// An hxscCompression, or a code of the format's own.
    virtual LONG GetCompression();
    virtual void SetCompression(LONG compression);

    // Thumbnails that the file stores.

    virtual std::vector<HXU::tCHxPoint<LONG>> GetNativeThumbnailSizes(LONG frame);
    /// Null if there is none; the stream then makes one of the frame.
    virtual api::Image GetThumbnailImage(LONG frame, LONG& width, LONG& height,
                                         hxsgtControlFlags flags);

    const FormatTraits& Traits() const { return traits_; }
    /// For the parts of the stream that drive the hooks. A format has the members below.
    StreamState& State() { return state_; }

protected:
    explicit StreamFormat(const FormatTraits& traits) : traits_(traits) {}
    ~StreamFormat() = default;

    std::filesystem::path Path() const { return state_.Path(); }
    /// For a format whose OpenFile finds that the file to be named is a companion of the given one.
    void ReplacePath(const std::filesystem::path& path);

    /// Checks the header's claims, and makes them the stream's. SeekFrame may call it again for a
    /// frame whose lines are stored in another way.
    void DescribeFile(FileLayout layout);
    const FileLayout& Layout() const { return state_.layout; }

    StreamMetadata& Metadata() { return state_.metadata; }
    StreamCalibrations& Calibrations() { return state_.calibrations; }
    /// Takes the pixel size from an electron microscope's key file beside the image, if any.
    void ReadSemMetadata();

    const StreamSettings& Settings() const { return state_.settings; }
    /// The frame of the file that SeekFrame was last given.
    LONG CurrentFrame() const { return state_.currentFrame; }

private:
    const FormatTraits traits_;
    StreamState state_;
};

/// Rethrows the failure of a hook, as `general` unless it is one that the caller is to see.
/// Call it only inside a catch block.
[[noreturn]] void RethrowHookFailure(HRESULT general);

template <class Hook>
void RunHook(HRESULT general, Hook&& hook)
{
    try {
        hook();
    } catch (...) {
        RethrowHookFailure(general);
    }
}

} // namespace hx::stream
