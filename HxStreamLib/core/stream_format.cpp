/*
 * Supplies the default behaviour of a format and the steps that its hooks share. A frame passes
 * from ReadFrame, which opens the image's memory, through ReadFrameData to ReadLine, and the base
 * ReadLine and WriteFrameData throw. The stages rely on the layout in state_, so DescribeFile has
 * to run before a frame is read. RethrowHookFailure settles which errors leave a hook unchanged.
 */
#include "HxStreamLib/core/stream_format.h"

#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/sem_key_file.h"
#include "interfaces/host/image_data.h"
#include "platform/files/paths.h"

namespace hx::stream {
namespace {

api::ImageData OpenFrame(const FrameTransfer& frame, const FileLayout& layout)
{
    const api::PixelType type = FileViewType(frame.image);
    // Rows are delivered as bytes, so size and kind must both agree. A four-byte integer image and
    // a four-byte float file pass the size test, and only the second test refuses them.
    Require(type.BytesPerSample() == layout.SampleBytes() &&
                (type.SampleClass() == hxpsFloat) == IsFloatingPoint(layout.dataType),
            kReadFailed, "The image has samples of another type than the file.");
    return frame.image.CreateDataAccess(type, hxiiAllChannels, frame.imageFrame);
}

bool IsOutOfMemory(HRESULT code)
{
    return HXU::ReportedCode(code) == HXU::ReportedCode(E_OUTOFMEMORY);
}

} // namespace

void StreamFormat::SeekFrame(LONG) {}

void StreamFormat::ReadFrame(const FrameTransfer& frame)
{
    const api::ImageData data = OpenFrame(frame, Layout());
    const MutableByteSpan pixels(static_cast<std::uint8_t*>(data.RowPointer(0, hxdaWrite)),
                                 data.RowStride() * data.Height());
    FrameTarget target(Layout(), frame.output, pixels, frame.rowObserver);
    ReadFrameData(target);
    // Reached only if the decoding returned; an exception leaves the frame uncommitted.
    data.Commit();
}

void StreamFormat::ReadFrameData(FrameTarget& target)
{
    target.ReadLines([this](LONG row, MutableByteSpan line) { return ReadLine(row, line); });
}

bool StreamFormat::ReadLine(LONG, MutableByteSpan)
{
    Throw(kReadFailed, "The pixels of this format cannot be read.");
}

void StreamFormat::ReadFrameProperties(const FrameTransfer&) {}

void StreamFormat::ReadImageProperties(const api::Image&) {}

bool StreamFormat::IsLoadComplete() const
{
    const auto& [output, startFrame, endFrame] = state_.extent;
    const FileLayout& file = Layout();
    const auto isAll = [](LONG taken, LONG all) {
        return taken == OutputGeometry::kFromFile || taken == all;
    };
    // A size is whole if it is left to the file or equals the file's. For a file 512 wide,
    // kFromFile and 512 pass, while 256 does not.
    const bool allPixels = output.originX == 0 && output.originY == 0 && !file.packRgbx &&
                           isAll(output.width, file.width) && isAll(output.height, file.height) &&
                           isAll(output.channels, file.channels);
    // Frames count from 0: of 5 frames, an endFrame of 4 or more takes all.
    const bool allFrames =
        startFrame == 0 && (endFrame == ReadExtent::kLastFrame || endFrame >= file.frames - 1);
    return allPixels && allFrames && !traits_.readOnly && !state_.metadata.dataAltered;
}

std::optional<FileStatus> StreamFormat::OpenedFileStatus() const
{
    return std::nullopt;
}

std::vector<std::filesystem::path> StreamFormat::OtherFilesRead() const
{
    return {};
}

bool StreamFormat::IsLossy()
{
    return false;
}

void StreamFormat::WriteFrameData(WriteSource&)
{
    Throw(kInvalidDestination, "This format cannot be written.");
}

bool StreamFormat::IsImageTypeSupported(hxPixelTypeCode) const
{
    return false;
}

LONG StreamFormat::GetCompression()
{
    return state_.settings.compression;
}

void StreamFormat::SetCompression(LONG compression)
{
    state_.settings.compression = compression;
}

std::vector<HXU::tCHxPoint<LONG>> StreamFormat::GetNativeThumbnailSizes(LONG)
{
    return {};
}

api::Image StreamFormat::GetThumbnailImage(LONG, LONG&, LONG&, hxsgtControlFlags)
{
    return nullptr;
}

void StreamFormat::ReplacePath(const std::filesystem::path& path)
{
    state_.fullPathName = PathText(path);
    state_.openedPath = path;
}

void StreamFormat::DescribeFile(FileLayout layout)
{
    // Completed runs before the exchange, so if it throws, the old layout stays. From here on
    // Layout() gives the new one, which the comparison relies on.
    const FileLayout previous = std::exchange(state_.layout, Completed(std::move(layout)));
    // A size that was taken from frames of another shape must not crop these.
    if (previous.width != Layout().width || previous.height != Layout().height ||
        previous.channels != Layout().channels)
        state_.extent.output = state_.settings.extent.output;
}

void StreamFormat::ReadSemMetadata()
{
    const std::optional<SemKeyFile> keys = ReadSemKeyFile(Path());
    // One size serves both axes. Without a key file, or without a size in it, the calibration
    // stays as it was.
    if (keys && keys->pixelSizeInMicrometers) {
        const double size = *keys->pixelSizeInMicrometers;
        Calibrations().SetPixelSize(size, size, hxluMicrometer);
    }
}

void RethrowHookFailure(HRESULT general)
{
    // Throwing again lets the clauses sort the failure by type. SpecificError must come before its
    // base Error, or it would be converted. An exception that is no Error matches neither clause
    // and leaves as it is.
    try {
        throw;
    } catch (const SpecificError&) {
        throw;
    } catch (const Error& error) {
        const HRESULT code = error.Code();
        // A code that already has the message of `general` is thrown anew with its detail, like
        // any code outside the second line's list.
        if (HXU::MessageIdOf(code) != HXU::MessageIdOf(general) &&
            (HXU::HasOwnFacility(code) || IsOutOfMemory(code) || code == E_ABORT))
            throw;
        Throw(general, error.Detail().empty() ? SystemMessage(code) : error.Detail());
    }
}

} // namespace hx::stream
