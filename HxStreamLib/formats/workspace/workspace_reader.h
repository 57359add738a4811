#pragma once

#include "HxStreamLib/formats/workspace/embedded_frame.h"
#include "HxStreamLib/formats/workspace/workspace_records.h"
#include "interfaces/host/pseudo_color.h"

namespace hx::stream::workspace {

/// An open workspace. Its frames must be sound; of its display state it gives what it can.
class WorkspaceReader {
public:
    /// Describes the image in `metadata`.
    WorkspaceReader(Storage root, StreamMetadata& metadata);

    const FileLayout& Layout() const { return layout_; }

    /// Returns the compression of the frame.
    LONG ReadFrame(const FrameTransfer& frame);
    void ReadFramePseudoColor(const FrameTransfer& frame);
    /// After the frames.
    void ApplyDisplayState(const api::Image& image);

private:
    void DescribePixels(const ImageRecord& record);
    void ReadDisplayState(StreamMetadata& metadata);
    Storage FrameStorage(LONG frame) const;
    const EmbeddedFrameReader& OpenFrame(LONG frame);

    const Storage root_;
    const Contents contents_;
    FileLayout layout_;
    std::vector<Response> responses_;
    /// 256 triples of red, green and blue, or nothing.
    Bytes colorTable_;

    std::optional<EmbeddedFrameReader> embedded_;
    /// That the embedded reader has open.
    std::optional<LONG> openFrame_;
    /// The last that a frame has brought in this read.
    api::PseudoColor frameColors_;
};

} // namespace hx::stream::workspace
