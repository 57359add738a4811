#pragma once

#include "HxStreamLib/core/stream_format.h"
#include "HxStreamLib/file_properties/file_prop_info.h"
#include "HxStreamLib/formats/tiff/private_metadata_reader.h"
#include "common/tiff/foreign_calibration.h"
#include "common/tiff/tiff_file.h"

namespace hx::stream {

/// A TIFF file that a stream reads. If its directories are alike they are the stream's frames;
/// otherwise the stream has one frame, and each directory is a resolution of it.
class TiffSource {
public:
    /// Takes the frame rate and the calibrations, which the first directory holds for all.
    explicit TiffSource(StreamState& stream);
    ~TiffSource() { configuration_.SaveIfChanged(); }

    tiff::TiffReader& File() { return file_; }
    /// The text beside the file that the calibration was taken from, if it was.
    const std::optional<std::filesystem::path>& CalibrationSidecar() const
    {
        return foreign_.sidecar;
    }
    bool HasResolutions() const { return hasResolutions_; }

    /// Makes a directory the one that the stream's properties and tags tell about, takes its texts
    /// and ranges, and returns the layout of the stream's frames.
    FileLayout ReadHeader(std::size_t directory);
    /// The tags of that directory.
    tiff::DirectoryTags& Tags();

    /// Returns a layout if the frame's lines are stored in another way than the stream expects.
    std::optional<FileLayout> SeekFrame(LONG frame);

    /// Of the frame that was sought.
    void ReadPixels(FrameTarget& target);
    /// Also makes that frame the described one, for those who are told that it has been read.
    void ReadFrameProperties(const FrameTransfer& frame);
    /// After the last frame of a read.
    void FinishRead();

private:
    FileLayout Layout() const;
    void ReadDescriptiveTags(const FrameTransfer& frame, bool imageLevel);
    void ReadForeignMetadata(const FrameTransfer& frame);

    StreamState& stream_;
    tiff::TiffReader file_;
    const bool hasResolutions_;
    const bool isOwnFile_;
    tiff::ForeignCalibration foreign_;
    PrivateMetadataReader privateMetadata_;
    CHxStreamFilePropInfo configuration_;

    std::size_t described_ = 0;
    std::size_t sought_ = 0;
    /// Whether the pixels of the frame that was sought have been read.
    bool pixelsRead_ = false;
    /// The directory of the stream's present layout.
    tiff::DirectoryInfo expected_;
};

} // namespace hx::stream
