/*
 * Keeps a map from stream frames to image frames, together with a cursor, current_, that holds a
 * stream frame. Because the map is sorted by stream frame, first, last and next follow the file's
 * order, whatever the image frames are. Changes to the pairs may leave the cursor on a frame that
 * is gone; CurrentStreamFrame repairs that when asked, whereas NextStreamFrame does not. Calling
 * the former first therefore gives a walk a valid start.
 */
#include "HxStreamLib/core/stream_frame_util.h"

#include "common/values/arrays.h"

#include <algorithm>
#include <ranges>
#include <set>

namespace {

using FramePairs = std::map<LONG, LONG>;
using FrameOfPair = LONG (*)(const FramePairs::value_type&);

LONG StreamFrameOf(const FramePairs::value_type& pair)
{
    return pair.first;
}

LONG ImageFrameOf(const FramePairs::value_type& pair)
{
    return pair.second;
}

hx::Variant ListFrames(const FramePairs& pairs, FrameOfPair frameOf)
{
    if (pairs.empty())
        return {};
    return hx::SafeArray::From(pairs | std::views::transform(frameOf));
}

// Checks the whole list before it erases anything, so a refusal leaves the pairs intact. With
// frames 0, 1 and 2 mapped to themselves, the list 2, 0, 2 keeps 0 and 2, since repeats and order
// do not matter; the list 0, 7 is refused. An empty list removes every pair and succeeds.
bool KeepListed(FramePairs& pairs, const VARIANT& list, FrameOfPair frameOf)
{
    const std::vector<LONG> frames = HXU::ToVector<LONG>(list);
    const std::set<LONG> wanted(frames.begin(), frames.end());
    std::set<LONG> missing = wanted;
    for (const auto& pair : pairs)
        missing.erase(frameOf(pair));
    if (!missing.empty())
        return false;
    std::erase_if(pairs, [&](const auto& pair) { return !wanted.contains(frameOf(pair)); });
    return true;
}

} // namespace

CHxStreamFrameUtil::CHxStreamFrameUtil(LONG frames)
{
    StreamFrames(std::max(frames, 1));
}

CHxStreamFrameUtil::CHxStreamFrameUtil(const CHxStreamFrameUtil& other) = default;
CHxStreamFrameUtil& CHxStreamFrameUtil::operator=(const CHxStreamFrameUtil& other) = default;
CHxStreamFrameUtil::~CHxStreamFrameUtil() = default;

LONG CHxStreamFrameUtil::CurrentStreamFrame()
{
    // Catches a cursor that was never set as well as one whose pair has been erased since.
    if (current_ == kNoFrame || !pairs_.contains(current_))
        current_ = FirstStreamFrame();
    return current_;
}

LONG CHxStreamFrameUtil::CurrentImageFrame()
{
    // The empty map is ruled out first, since at() would throw on it. Otherwise CurrentStreamFrame
    // returns a key that exists.
    return pairs_.empty() ? kNoFrame : pairs_.at(CurrentStreamFrame());
}

bool CHxStreamFrameUtil::CurrentStreamFrame(LONG streamFrame)
{
    if (!pairs_.contains(streamFrame))
        return false;
    current_ = streamFrame;
    return true;
}

bool CHxStreamFrameUtil::CurrentImageFrame(LONG imageFrame)
{
    // Several stream frames may share an image frame; the search takes the lowest of them.
    const auto pair = std::ranges::find(pairs_, imageFrame, ImageFrameOf);
    return pair != pairs_.end() && CurrentStreamFrame(pair->first);
}

LONG CHxStreamFrameUtil::FirstStreamFrame() const
{
    return pairs_.empty() ? kNoFrame : pairs_.begin()->first;
}

LONG CHxStreamFrameUtil::FirstImageFrame() const
{
    return pairs_.empty() ? kNoFrame : pairs_.begin()->second;
}

LONG CHxStreamFrameUtil::LastStreamFrame() const
{
    return pairs_.empty() ? kNoFrame : pairs_.rbegin()->first;
}

LONG CHxStreamFrameUtil::LastImageFrame() const
{
    return pairs_.empty() ? kNoFrame : pairs_.rbegin()->second;
}

LONG CHxStreamFrameUtil::NextStreamFrame()
{
    // A cursor that is not mapped gives kNoFrame too, rather than starting at the first pair.
    auto pair = pairs_.find(current_);
    if (pair == pairs_.end() || ++pair == pairs_.end())
        return kNoFrame;
    current_ = std::max(pair->first, kNoFrame);
    return current_;
}

LONG CHxStreamFrameUtil::NextImageFrame()
{
    return NextStreamFrame() == kNoFrame ? kNoFrame : pairs_.at(current_);
}

LONG CHxStreamFrameUtil::TotalFrames() const
{
    return static_cast<LONG>(pairs_.size());
}

void CHxStreamFrameUtil::ResetMap()
{
    pairs_.clear();
    current_ = kNoFrame;
}

bool CHxStreamFrameUtil::ImageStreamMap(LONG streamFrame, LONG imageFrame)
{
    // An existing pair is left alone, and the result is true in either case.
    pairs_.emplace(streamFrame, imageFrame);
    return true;
}

bool CHxStreamFrameUtil::ImageStreamArrayMap(hx::Variant streamFrames, hx::Variant imageFrames)
{
    // Both arrays are converted before the reset, so a conversion that throws leaves the old
    // pairs. Where a stream frame is repeated, its first entry counts: 0, 0, 1 with 5, 6, 7 gives
    // 0 to 5 and 1 to 7.
    const std::vector<LONG> keys = HXU::ToVector<LONG>(streamFrames);
    const std::vector<LONG> values = HXU::ToVector<LONG>(imageFrames);
    ResetMap();
    for (std::size_t i = 0; i < std::min(keys.size(), values.size()); ++i)
        ImageStreamMap(keys[i], values[i]);
    return true;
}

bool CHxStreamFrameUtil::ImageStartEnd(LONG first, LONG last)
{
    // A single pair is moved to the frame asked for: 0 to 0 becomes 4 to 0 for a range of 4 to 4.
    // Otherwise the search for 4 below would reach the end and empty the map.
    if (first == last && first > 0 && pairs_.size() == 1)
        pairs_ = {{first, 0}};
    if (first > 0)
        pairs_.erase(pairs_.begin(), pairs_.find(first));
    if (last >= 0 && pairs_.contains(last))
        pairs_.erase(pairs_.upper_bound(last), pairs_.end());

    // Frames 0 to 4 cut to the range 1 to 3 become 1 to 0, 2 to 1 and 3 to 2.
    LONG next = 0;
    for (LONG& imageFrame : pairs_ | std::views::values)
        imageFrame = next++;
    return true;
}

hx::Variant CHxStreamFrameUtil::ImageFrames() const
{
    return ListFrames(pairs_, ImageFrameOf);
}

hx::Variant CHxStreamFrameUtil::StreamFrames() const
{
    return ListFrames(pairs_, StreamFrameOf);
}

void CHxStreamFrameUtil::StreamFrames(LONG count)
{
    // Image frames are carried over by position, not by key. With 2 to 0 and 5 to 1, a count of 3
    // gives 0 to 0, 1 to 1 and 2 to 2, the last being new. Surplus pairs are dropped, and a count
    // of 0 empties the map.
    FramePairs renumbered;
    auto old = pairs_.begin();
    for (LONG frame = 0; frame < count; ++frame)
        renumbered.emplace_hint(renumbered.end(), frame,
                                old != pairs_.end() ? old++->second : frame);
    pairs_ = std::move(renumbered);
}

bool CHxStreamFrameUtil::ImageFrames(hx::Variant list)
{
    return KeepListed(pairs_, list, ImageFrameOf);
}

bool CHxStreamFrameUtil::StreamFrames(hx::Variant list)
{
    return KeepListed(pairs_, list, StreamFrameOf);
}
