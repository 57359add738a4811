#pragma once

#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_image_record.h"
#include "imagesets/common/set_storage.h"

#include <memory>
#include <vector>

namespace hx::dm3 {

/// How the values of a DM image become those of its host image.
enum class PixelConversion : std::uint8_t {
    None,
    /// Signed integers raised by half their range, so that they start at 0.
    Signed8,
    Signed16,
    Signed32,
    /// Four bytes B, G, R, A a pixel, of which the host keeps the first three.
    RgbaToBgr,
};

/// What the frames of a record are read by: its image in the file and how its planes run, without
/// the names and positions that the sets show.
struct DmRecordPlanes {
    std::uint32_t imageIndex = 0;
    LONG width = 1;
    LONG height = 1;
    LONG zPlanes = 1;
    LONG channels = 1;
    LONG planeCount = 1;
    /// Of a set of several files only.
    std::shared_ptr<const DmSetFrames> setFrames;

    LONG FramesPerChannel() const { return planeCount / channels; }
};

/// Reads the frames of one record's channel images from its DM file, which it holds open. A
/// frame is numbered Z fastest, then time; in the stored data planes run Z fastest, then channel,
/// then time. A record of a set made of several files reads each frame from the plane of the file
/// that the set names, which must hold an image of the record's size and type.
class DmFrameReader final : public imagesets::SetFrameReader {
public:
    DmFrameReader(std::shared_ptr<DmSourceFile> file, const DmImageRecord& record,
                  PixelConversion conversion);
    DmFrameReader(const DmFrameReader&) = delete;
    DmFrameReader& operator=(const DmFrameReader&) = delete;
    ~DmFrameReader();

    /// When the reader goes, which is when the last storage that shares it has closed, the
    /// plug-in of `hold` lets the file go too, unless it holds another by then.
    void ReleaseWith(std::weak_ptr<DmFileHold> hold) { hold_ = std::move(hold); }

    void ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames) override;

private:
    void ReadFrame(LONG channel, LONG frame, MutableByteSpan destination);
    /// The file of a frame of a set of several files, kept open for the frames after it.
    DmSourceFile& FileOf(const std::u16string& path);
    /// A plane of the stored data into the host's plane.
    void ReadPlane(DmSourceFile& file, std::uint32_t image, std::uint64_t plane,
                   MutableByteSpan destination);

    std::shared_ptr<DmSourceFile> file_;
    std::shared_ptr<DmSourceFile> other_;
    DmRecordPlanes record_;
    PixelConversion conversion_;
    std::uint64_t fileBytesPerPixel_;
    std::weak_ptr<DmFileHold> hold_;
};

} // namespace hx::dm3
