/*
 * Keeps per-frame values in runs of doubling size for frames that arrive in order, and in a hash
 * map for the rest. At and Find try the runs first, through RunOf, and CopyFrameDetails copies a
 * frame column by column.
 */
#include "host/images/frame_infos.h"

#include <bit>

namespace hx::host {
namespace {

/// The run that holds frame `frame` of the leading ones, and the frame's place in it.
std::pair<std::size_t, std::size_t> RunOf(int frame)
{
    // Frame 5 has ordinal 6, whose bit width is 3, so it is in run 2 at place 6 - 4 = 2; frame 0
    // is place 0 of run 0.
    const auto ordinal = std::size_t(frame) + 1;
    const auto run = std::size_t(std::bit_width(ordinal) - 1);
    return {run, ordinal - (std::size_t(1) << run)};
}

} // namespace

template <class Value>
Value& FrameColumn<Value>::At(int frame)
{
    if (frame >= 0 && frame < leadingCount_) {
        const auto [run, place] = RunOf(frame);
        return runs_[run][place];
    }
    // Frames given a value out of order are few, and mostly none are.
    if (frame != leadingCount_ || (!others_.empty() && others_.contains(frame)))
        return others_[frame];

    // A frame that is in others_ already does not get here, as moving its value would break
    // references to it. With frame 2 given first and then 0 and 1, leadingCount_ stops at 2, and
    // frame 3 joins 2 in others_.
    const std::size_t run = RunOf(frame).first;
    if (run == runs_.size()) {
        runs_.emplace_back();
        runs_.back().reserve(std::size_t(1) << run);
    }
    Value& value = runs_[run].emplace_back();
    ++leadingCount_;
    return value;
}

template <class Value>
const Value* FrameColumn<Value>::Find(int frame) const
{
    if (frame >= 0 && frame < leadingCount_) {
        const auto [run, place] = RunOf(frame);
        return &runs_[run][place];
    }
    const auto found = others_.find(frame);
    return found == others_.end() ? nullptr : &found->second;
}

void CopyFrameDetails(const FrameInfos* source, int from, FrameInfos& target, int to)
{
    CopyFrameValue(source, from, target, to, &FrameInfos::times);
    CopyFrameValue(source, from, target, to, &FrameInfos::xs);
    CopyFrameValue(source, from, target, to, &FrameInfos::ys);
    CopyFrameValue(source, from, target, to, &FrameInfos::zs);
    CopyFrameValue(source, from, target, to, &FrameInfos::attributes);
    CopyFrameValue(source, from, target, to, &FrameInfos::pseudoColors);
}

template class FrameColumn<DATE>;
template class FrameColumn<FrameCoordinate>;
template class FrameColumn<FrameAttributes>;
template class FrameColumn<api::PseudoColor>;

} // namespace hx::host
