/*
 * Keeps the pairs either as a checked list from a map or, while that list is empty, as a start and
 * a count from which they are computed.
 */
#include "HxStreamLib/core/frame_plan.h"

#include "HxStreamLib/core/stream_frame_util.h"

#include <algorithm>

namespace hx::stream {

FramePlan::FramePlan(const CHxStreamFrameUtil& map, LONG framesInFile) : count_(map.TotalFrames())
{
    Require(count_ > 0, E_INVALIDARG, "No frame is selected.");
    for (const auto& [streamFrame, imageFrame] : map.Pairs()) {
        Require(streamFrame >= 0 && streamFrame < framesInFile, E_INVALIDARG,
                "The file has no such frame.");
        Require(imageFrame >= 0, E_INVALIDARG, "An image frame is negative.");
        listed_.push_back({streamFrame, imageFrame});
    }
}

FramePlan::Pair FramePlan::At(LONG position) const
{
    // With first_ at 5, position 2 gives file frame 7 and image frame 2.
    return listed_.empty() ? Pair{first_ + position, position} : listed_[position];
}

LONG FramePlan::HighestImageFrame() const
{
    return listed_.empty() ? count_ - 1
                           : std::ranges::max(listed_, {}, &Pair::imageFrame).imageFrame;
}

void FramePlan::KeepFirst()
{
    // Count and list shrink together, since Last() indexes the list by the count.
    count_ = 1;
    if (!listed_.empty())
        listed_.resize(1);
}

} // namespace hx::stream
