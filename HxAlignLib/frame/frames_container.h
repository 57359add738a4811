#pragma once

#include "HxAlignLib/frame/image_views.h"
#include "HxAlignLib/frame/operator_context.h"
#include "common/sequence/sequence_access.h"
#include "interfaces/host/frame.h"

#include <memory>

namespace hx::align {

/// The frames of an operation's source, handed out in one size and one pixel type that holds them
/// all: the size of the first frame, and the least type of the greatest depth and channel count.
/// A frame that the source cannot give so is copied into a new image of that size and type, whose
/// top-left part holds the frame.
class FramesContainer {
public:
    /// Takes the source; the count of its frames.
    LONG SetSource(std::unique_ptr<HXU::CHxSequenceAccess> source);
    void ReleaseSource();
    HXU::CHxSequenceAccess* Source() const { return source_.get(); }

    LONG FrameCount() const;
    LONG Width() const { return width_; }
    LONG Height() const { return height_; }
    LONG CompatibleType() const { return compatibleType_; }
    /// The most channels of a frame of the source.
    LONG Channels() const { return channels_; }

    /// Null for an index outside the frames, or a frame without data when none is converted.
    api::ImageData GetFrame(LONG index, bool convertType, bool keepSize);
    api::ImageData GetFirstFrame();
    /// The image of the first frame, for naming results.
    api::Image GetParentImage();

    /// The host's object of a frame of the source, or null outside its frames.
    api::Frame GetSourceFrameObject(LONG index);

    /// Frame 0 stands for the last, for an operation that walks a stack from the top.
    void SetReverseOrder(bool reverse) { reverse_ = reverse; }
    /// Where copies of frames are made.
    void SetContext(const OperatorContext* context) { context_ = context; }

private:
    struct CompatibleImage {
        api::Image source;
        LONG frame;
        api::Image copy;
    };

    void DetermineFormat(const api::ImageData& first);
    api::ImageData CurrentFrameData(LONG type);
    api::ImageData MakeCompatible(const api::ImageData& frame);

    LONG width_ = -1;
    LONG height_ = -1;
    LONG channels_ = 0;
    LONG compatibleType_ = hxptNone;
    bool reverse_ = false;
    const OperatorContext* context_ = nullptr;
    std::vector<CompatibleImage> cache_;
    std::unique_ptr<HXU::CHxSequenceAccess> source_;
};

} // namespace hx::align
