#pragma once

#include "common/tiff/colour_map.h"
#include "common/tiff/tiff_file.h"
#include "common/values/point_rect.h"

#include <array>
#include <filesystem>
#include <memory>

namespace hx::imagesets {

/// The frame of a set that a frame file must hold: what a set file says of it.
struct FrameShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t samplesPerPixel = 1;
    std::int32_t bytesPerSample = 1;
    /// Colours that the frame holds blue first, which a frame file, as TIFF does, holds red first.
    bool blueFirst = false;

    std::size_t Bytes() const
    {
        return std::size_t(width) * std::size_t(height) * std::size_t(samplesPerPixel) *
               std::size_t(bytesPerSample);
    }
};

/// What a set file says of a frame, as a frame file tells it: the host's codes of its samples.
struct FrameFileInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t dataType = 0;
    std::int32_t interpretation = 0;
    std::int32_t bitDepth = 0;
};

/// The frame files of a set, one open at a time. 1-bit samples are read as bytes of 0 or 255,
/// 12-bit ones as 16-bit words, JPEG's YCbCr as RGB, and the indices of a palette as the colours of
/// its map unless those are grey or of one hue. Signed samples are raised by half their range, as
/// every reader gives them. The file stays open while reads name it, so that
/// the frames of one large file are found without reading its directories again.
///
/// Failures throw the set messages: 52014 for a file that does not open, 52008 for a frame that it
/// lacks, 52009 for a frame of another shape than the set's, 52019 for samples or colours that
/// no frame of a set has, and 52003 for pixels that cannot be decoded.
class FrameFileReader {
public:
    FrameFileReader();
    ~FrameFileReader();

    void Open(const std::filesystem::path& path);
    void Close();
    /// Whether the file of that path is open.
    bool IsOpen(const std::filesystem::path& path) const { return file_ && path == path_; }

    /// The shape of a frame of the open file.
    FrameShape ShapeOf(std::int32_t frame);
    /// What a set file says of a frame; 52019 for a depth that no set file has.
    FrameFileInfo InfoOf(std::int32_t frame);
    /// The tags of a frame, with its private ones where the file is one of ours: other files'
    /// tags of those numbers mean something else.
    const tiff::DirectoryTags* OwnTagsOf(std::int32_t frame);
    /// The tags of a frame, whatever wrote the file.
    const tiff::DirectoryTags& TagsOf(std::int32_t frame);
    /// Whether the open file is one of ours, as its first directory says.
    bool IsOwnFile();
    /// The bits of the signed samples of a frame, which are read raised by half their range; 0
    /// for samples of any other kind.
    int SignedBitsOf(std::int32_t frame);
    const std::filesystem::path& Path() const { return path_; }
    /// Fills `destination`, which holds one frame of `shape`, with pixels interleaved.
    void ReadFrame(std::int32_t frame, const FrameShape& shape, MutableByteSpan destination);
    /// Copies the pixels of `area`, an inclusive rectangle inside the frame, to the lines of
    /// `destination` that lie `pitch` bytes apart; a line holds the area's width.
    void ReadFrameArea(std::int32_t frame, const FrameShape& shape,
                       const HXU::tCHxRect<std::int32_t>& area, MutableByteSpan destination,
                       std::size_t pitch);

private:
    class RowLayout;

    void Select(std::int32_t frame);
    /// The shape of the selected frame; keeps the colours of its palette where it has them.
    FrameShape ShapeOfSelected();
    /// Selects a frame that must have `shape`; 52009 before anything is written otherwise.
    void SelectShaped(std::int32_t frame, const FrameShape& shape);

    std::unique_ptr<tiff::TiffReader> file_;
    std::filesystem::path path_;
    std::optional<bool> ownFile_;
    /// The colours that the indices of the frame selected last stand for; empty where its samples
    /// are its values.
    tiff::ColourMap colours_;
    /// A band of stored rows, and of rows as the frame holds them.
    Bytes stored_;
    Bytes band_;
};

/// The frame files read last, held open: opening a file reads all of its directories, so that
/// frames that take turns between a few files of many pages would read them again for each frame.
class OpenFrameFiles {
public:
    /// The reader of the file, opened now where none holds it open.
    FrameFileReader& Open(const std::filesystem::path& path);
    /// The file opened last.
    FrameFileReader& Last() { return files_[last_]; }
    void Close();

private:
    static constexpr std::size_t kFiles = 4;
    std::array<FrameFileReader, kFiles> files_;
    std::array<std::uint64_t, kFiles> used_{};
    std::uint64_t opens_ = 0;
    std::size_t last_ = 0;
};

/// The bits of a directory's signed samples; 0 for samples of any other kind.
int SignedBitsOf(const tiff::DirectoryInfo& info);

/// The file of a frame: its path, else the file of its name beside the set file, each tried
/// exactly and then without regard to case. Empty when there is none.
std::filesystem::path ResolveFramePath(const std::filesystem::path& path,
                                       const std::filesystem::path& folder);
/// As ResolveFramePath, but where there is none, fails with the path that the set file gives.
std::filesystem::path FindFramePath(const std::filesystem::path& path,
                                    const std::filesystem::path& folder);

} // namespace hx::imagesets
