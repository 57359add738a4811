#pragma once

#include "host/images/frame_attributes.h"
#include "interfaces/host/pseudo_color.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace hx::host {

/// What is known about one frame of an image.
struct FrameInfo {
    DATE time = 0;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> z;
    FrameAttributes attributes;
    api::PseudoColor pseudoColor;
};

/// What is known about the frames of an image, kept only for the frames that something is known
/// about. Libraries describe frames one after the other from the first, and an image may have
/// millions, so those are kept in a row rather than one node each; frames described out of that
/// order are kept by number.
class FrameInfos {
public:
    FrameInfos() = default;
    // A copy would not reserve its runs, and so could move frames that are referred to.
    FrameInfos(const FrameInfos&) = delete;
    FrameInfos& operator=(const FrameInfos&) = delete;
    FrameInfos(FrameInfos&&) noexcept = default;
    FrameInfos& operator=(FrameInfos&&) noexcept = default;

    /// Makes what is known about `frame` if nothing is. The reference stays valid as long as the
    /// infos.
    FrameInfo& At(int frame);
    /// Null for a frame that nothing is known about.
    const FrameInfo* Find(int frame) const;

private:
    /// Frames 0 to leadingCount_ - 1. Run k holds 2^k frames, from frame 2^k - 1, in memory that
    /// was reserved for all of them, so that nothing moves as frames are added.
    std::vector<std::vector<FrameInfo>> runs_;
    int leadingCount_ = 0;
    std::unordered_map<int, FrameInfo> others_;
};

} // namespace hx::host
