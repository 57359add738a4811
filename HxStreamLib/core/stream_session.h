#pragma once

#include "HxStreamLib/core/frame_plan.h"
#include "HxStreamLib/core/stream_format.h"
#include "HxStreamLib/core/stream_frame_util.h"

namespace hx::stream {

/// The life of a stream's file, from Open through reads or a write to Close.
class StreamSession {
public:
    explicit StreamSession(StreamFormat& format) : format_(format), stream_(format.State()) {}

    StreamFormat& Format() const { return format_; }

    void Open(const VARIANT& source, hxfmFileMode mode);
    /// Removes what a failed write has left. Closing twice does no harm.
    void Close() noexcept;
    void Reset();

    bool IsOpen() const { return isOpen_; }
    /// Whether the format has the file open for reading, which may outlast Close.
    bool IsReadable() const { return fileMode_ && fileMode_ != hxSTREAM_WRITE; }

    /// Keeps the file open, whatever happens to the stream, for an image that takes frames from it.
    void HoldFileOpen() { heldOpen_ = true; }
    /// Ends that, and closes the stream.
    void ReleaseFile() noexcept;

    api::Image Read(LONG creationFlags);
    /// Reads into `image`, or into a new one if that is null, and returns it.
    api::Image ReadFrames(const CHxStreamFrameUtil& map, const api::Image& image);
    /// The frames from StartFrame to EndFrame, which it brings within the file.
    FramePlan PlanFrames();

    void Write(const VARIANT& image);
    void WriteImageFrame(const api::Image& image, LONG frame);

    /// The frames of the file, or those that ReadFrames has chosen of them.
    LONG TotalFrames() const;
    /// The image that the stream was opened on or has last worked on, if it still has it.
    const api::Image& Image() const { return image_; }
    /// Nothing if there is no file to measure.
    std::optional<std::uint64_t> StorageSize();

    /// The properties of these names.
    Variant source;
    Variant destination;
    std::u16string formatKey;

private:
    /// The size of a file and the time of its last change.
    using FileStamp = std::pair<std::uintmax_t, std::filesystem::file_time_type>;

    static std::optional<FileStamp> StampOf(const std::filesystem::path& file);

    void RecordStatus(const std::optional<FileStatus>& status);
    void OpenNewFile();
    void RemoveBrokenFile() noexcept;
    void TakeSource(const VARIANT& value, HRESULT invalid);
    void OpenFile(hxfmFileMode mode);
    void CloseFile() noexcept;
    void RequireReadable() const;
    bool DefersFrames(LONG creationFlags) const;
    bool WriteFrames(std::optional<LONG> onlyFrame);
    void MarkSaved(bool complete);

    StreamFormat& format_;
    StreamState& stream_;

    bool isOpen_ = false;
    /// How the format has the file open, if it has.
    std::optional<hxfmFileMode> fileMode_;
    bool heldOpen_ = false;

    api::Image image_;
    /// Whether the image is the source of Open, and so the one that the next Read fills.
    bool openedOnImage_ = false;
    /// What ReadFrames has chosen; later reads choose from it.
    std::optional<CHxStreamFrameUtil> frameMap_;
    std::optional<std::uint64_t> storageSize_;

    /// The file of an Open for writing by name: the only one that is ever removed.
    std::filesystem::path createdFile_;
    /// What was there under that name, if the format has left it alone so far.
    std::optional<FileStamp> earlierFile_;
    enum class Written { Nothing, Whole, Broken } written_ = Written::Nothing;
};

} // namespace hx::stream
