/*
 * Turns a request for frames of a channel into reads of whole planes, converted to the host's
 * pixels. ReadFrames cuts the buffer into equal shares, ReadFrame finds the file and plane of
 * each, and ReadPlane reads the bytes and converts them. Frames come from the reader's own file
 * unless the record carries setFrames, in which case FileOf opens the file that is named.
 */
#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_frame_reader.h"

#include "imagesets/common/messages.h"
#include "platform/base/error.h"
#include "platform/base/sign_bits.h"

#include <cstring>

namespace hx::dm3 {
namespace {

constexpr std::uint64_t kRgbaBytes = 4;
constexpr std::uint64_t kBgrBytes = 3;

// A copy, since the plug-in clears its records at a new scan while a reader may live on; the frame
// sources are shared, not copied.
DmRecordPlanes PlanesOf(const DmImageRecord& record)
{
    return {.imageIndex = record.imageIndex,
            .width = record.width,
            .height = record.height,
            .zPlanes = record.zPlanes,
            .channels = record.channels,
            .planeCount = record.planeCount,
            .setFrames = record.setFrames};
}

} // namespace

// The pixel size is taken through file_, which is declared first and so already set; the parameter
// has been moved from by then.
DmFrameReader::DmFrameReader(std::shared_ptr<DmSourceFile> file, const DmImageRecord& record,
                             PixelConversion conversion)
    : file_(std::move(file)),
      record_(PlanesOf(record)),
      conversion_(conversion),
      fileBytesPerPixel_(file_->Description(record.imageIndex).bytesPerElement)
{
}

DmFrameReader::~DmFrameReader()
{
    // The hold may be gone, or have moved on to another file, which must then stay open.
    if (const std::shared_ptr<DmFileHold> held = hold_.lock(); held && held->file == file_)
        held->file.reset();
}

void DmFrameReader::ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames)
{
    if (count < 1)
        return;
    // Subtracting the count, rather than adding it to first, keeps the test from overflowing.
    Require(channel >= 0 && channel < record_.channels && first >= 0 &&
                first <= record_.FramesPerChannel() - count,
            E_INVALIDARG, "No such frame of the image.");
    const std::size_t hostBytes = frames.size() / std::size_t(count);
    for (LONG i = 0; i < count; ++i)
        ReadFrame(channel, first + i, frames.subspan(std::size_t(i) * hostBytes, hostBytes));
}

void DmFrameReader::ReadFrame(LONG channel, LONG frame, MutableByteSpan destination)
{
    if (!record_.setFrames) {
        const auto t = std::uint64_t(frame / record_.zPlanes);
        const auto z = std::uint64_t(frame % record_.zPlanes);
        // With 3 Z planes and 2 channels, frame 4 of channel 1 has t = 1 and z = 1, so its plane
        // is (2 * 1 + 1) * 3 + 1 = 10.
        const std::uint64_t plane = (std::uint64_t(record_.channels) * t + std::uint64_t(channel)) *
                                        std::uint64_t(record_.zPlanes) +
                                    z;
        ReadPlane(*file_, record_.imageIndex, plane, destination);
        return;
    }
    const DmFrameSource& source =
        record_.setFrames->sources[std::size_t(channel) * std::size_t(record_.FramesPerChannel()) +
                                   std::size_t(frame)];
    DmSourceFile& file = FileOf(source.path);
    const DmImageFacts& own = file_->Description(record_.imageIndex);
    const DmImageFacts& given = file.Description(0);
    // A file of two dimensions holds one plane; each further dimension multiplies the count.
    std::uint64_t planes = 1;
    for (std::uint32_t d = 2; d < given.numDimensions; ++d)
        planes *= given.dimensions[d];
    // ReadPlane computes offsets from the record's size and this reader's bytes per pixel, so
    // another file must match them or the wrong bytes would be read.
    Require(
        given.dataTypeCode == own.dataTypeCode && given.bytesPerElement == own.bytesPerElement &&
            given.dimensions[0] == own.dimensions[0] && given.dimensions[1] == own.dimensions[1] &&
            source.fileFrame >= 0 && std::uint64_t(source.fileFrame) < planes,
        imagesets::kCorruptSetData,
        "A file of the set holds no plane of the image's size and type for the frame.");
    ReadPlane(file, 0, std::uint64_t(source.fileFrame), destination);
}

DmSourceFile& DmFrameReader::FileOf(const std::u16string& path)
{
    if (path == file_->Path())
        return *file_;
    // Only one other file is kept, so a change of path replaces it, and a reference returned
    // earlier should not be used after that.
    if (!other_ || other_->Path() != path)
        other_ = DmSourceFile::Open(path);
    return *other_;
}

void DmFrameReader::ReadPlane(DmSourceFile& file, std::uint32_t image, std::uint64_t plane,
                              MutableByteSpan destination)
{
    const std::uint64_t pixels = std::uint64_t(record_.width) * std::uint64_t(record_.height);
    const std::uint64_t planeBytes = pixels * fileBytesPerPixel_;
    const std::uint64_t offset = plane * planeBytes;
    if (conversion_ == PixelConversion::RgbaToBgr) {
        Require(destination.size() == pixels * kBgrBytes, imagesets::kCorruptSetData,
                "The frame does not fit the image's plane.");
        // The stored plane is larger than the host's, so it needs a buffer of its own: 4 pixels
        // take 16 bytes here and 12 in the destination.
        Bytes rgba(planeBytes);
        file.Read(image, rgba.data(), offset, planeBytes);
        for (std::uint64_t p = 0; p < pixels; ++p)
            std::memcpy(destination.data() + p * kBgrBytes, rgba.data() + p * kRgbaBytes,
                        kBgrBytes);
        return;
    }
    // The read below fills planeBytes through a bare pointer, so the size must match before it.
    Require(destination.size() == planeBytes, imagesets::kCorruptSetData,
            "The frame does not fit the image's plane.");
    file.Read(image, destination.data(), offset, planeBytes);
    // Samples are raised in place, the number being their width in bytes: a signed 8-bit -128
    // becomes 0 and 127 becomes 255. Without a signed conversion the bytes stay as read.
    switch (conversion_) {
    case PixelConversion::Signed8:
        RaiseSignedSamples(destination, 1);
        break;
    case PixelConversion::Signed16:
        RaiseSignedSamples(destination, 2);
        break;
    case PixelConversion::Signed32:
        RaiseSignedSamples(destination, 4);
        break;
    default:
        break;
    }
}

} // namespace hx::dm3
