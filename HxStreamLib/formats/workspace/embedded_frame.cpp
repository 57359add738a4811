/*
 * Moves single frames between a workspace's storages and images, by way of a temporary file and an
 * inner TIFF or JPEG stream. The reader keeps its file and stream from frame to frame; the writer
 * makes its file anew for each. Open has to come before the reader's other methods, which ask the
 * inner stream.
 */
#include "HxStreamLib/formats/workspace/embedded_frame.h"

#include "HxStreamLib/core/stream_base.h"
#include "HxStreamLib/formats/workspace/workspace_records.h"
#include "platform/base/scope.h"
#include "platform/files/paths.h"

namespace hx::stream::workspace {
namespace {

api::Stream NewFrameStream(bool isJpeg)
{
    const auto stream =
        api::Stream::Create(isJpeg ? u"HxStreamLib.HxStreamJPG" : u"HxStreamLib.HxStreamTIF");
    stream.SetShowProgressMeter(false);
    return stream;
}

// Reaches the object behind the interface, whose layout and single-frame methods are used here.
ComPtr<StreamBase> BodyOf(const api::Stream& stream)
{
    ComPtr<StreamBase> body = ImplementationOf<StreamBase>(stream.Raw());
    Require(body, kNoHelperClass);
    return body;
}

} // namespace

void EmbeddedFrameReader::Open(const Storage& frame)
{
    // TIFF is tried first. If it is absent the JPEG stream is opened as one that must exist.
    const ByteStream tiff = frame.TryOpenStream(kTiffFrame);
    const ByteStream content = tiff ? tiff : frame.OpenStream(kJpegFrame);
    if (!stream_ || isJpeg_ != !tiff) {
        stream_ = NewFrameStream(!tiff);
        isJpeg_ = !tiff;
    }
    // Lets go of the previous frame's file before it is overwritten.
    stream_.Close();

    // Writing over the frame before spares the system to find new pages for each.
    File file(file_.Path(), File::Mode::Update);
    // Cuts off what is left of a longer frame before: 700 bytes written over 900 leave 700.
    file.Resize(content.CopyTo(file));
    file.Close();
    stream_.Open(PathText(file_.Path()), hxSTREAM_READ);
}

const FileLayout& EmbeddedFrameReader::Layout() const
{
    return BodyOf(stream_)->State().layout;
}

void EmbeddedFrameReader::Read(const FrameTransfer& transfer) const
{
    stream_.SetOriginX(transfer.output.originX);
    stream_.SetOriginY(transfer.output.originY);
    stream_.SetPreviewMode(transfer.output.IsPreview());
    stream_.SetShowProgressMeter(false);
    // Frame 0, because the inner file holds just this frame.
    BodyOf(stream_)->ReadStreamFrameInto(transfer.image, transfer.imageFrame, 0);
}

EmbeddedFrameWriter::EmbeddedFrameWriter(LONG compression)
    : isJpeg_(compression == hxscJPEG), stream_(NewFrameStream(isJpeg_))
{
    if (!isJpeg_)
        stream_.SetCompression(compression);
}

void EmbeddedFrameWriter::Write(const Storage& frame, const api::Image& image,
                                LONG imageFrame) const
{
    const std::filesystem::path path = folder_.Path() / "frame";
    // Some file systems flush a file to the disk when it replaces another.
    const ScopeExit remove([&] { RemoveFile(path); });
    stream_.Open(PathText(path), hxSTREAM_WRITE);
    BodyOf(stream_)->WriteImageFrame(image, imageFrame);
    // Closed before the file is read back, so that the inner stream has finished it.
    stream_.Close();

    File file(path, File::Mode::Read, STG_E_READFAULT);
    file.SetErrorCode(STG_E_READFAULT);
    frame.CreateStream(isJpeg_ ? kJpegFrame : kTiffFrame).CopyFrom(file);
}

} // namespace hx::stream::workspace
