#pragma once

// Each frame of a workspace is a whole TIFF or JPEG file. The streams of those formats work on
// files, so a frame passes through a temporary one.

#include "HxStreamLib/core/stream_format.h"
#include "interfaces/HxStreamLib/stream.h"
#include "platform/files/temporary.h"
#include "platform/storage/compound_storage.h"

namespace hx::stream::workspace {

class EmbeddedFrameReader {
public:
    /// Opens the frame that lies in this storage, of whichever kind it is.
    void Open(const Storage& frame);

    const FileLayout& Layout() const;
    LONG Compression() const { return stream_.Compression(); }
    void Read(const FrameTransfer& transfer) const;

private:
    const TemporaryFile file_{"HxS"};
    api::Stream stream_;
    bool isJpeg_ = false;
};

class EmbeddedFrameWriter {
public:
    /// hxscJPEG makes JPEG files, and any other compression TIFF files.
    explicit EmbeddedFrameWriter(LONG compression);

    void Write(const Storage& frame, const api::Image& image, LONG imageFrame) const;

private:
    const TemporaryFolder folder_{"HxS"};
    const bool isJpeg_;
    const api::Stream stream_;
};

} // namespace hx::stream::workspace
