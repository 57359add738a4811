#pragma once

#include "host/images/frame_attributes.h"
#include "interfaces/host/pseudo_color.h"

#include <optional>

#include <unordered_map>
#include <vector>

namespace hx::host {

/// One coordinate of where a frame was taken, where it was given.
using FrameCoordinate = std::optional<double>;

/// One kind of value for the frames of an image, kept only for the frames that were given one.
/// Libraries describe frames one after the other from the first, and an image may have millions,
/// so those are kept in a row rather than one node each; frames given a value out of that order
/// are kept by number.
template <class Value>
class FrameColumn {
public:
    FrameColumn() = default;
    // A copy would not reserve its runs, and so could move values that are referred to.
    FrameColumn(const FrameColumn&) = delete;
    FrameColumn& operator=(const FrameColumn&) = delete;
    FrameColumn(FrameColumn&&) noexcept = default;
    FrameColumn& operator=(FrameColumn&&) noexcept = default;

    /// The value of `frame`, made as the default if it has none. The reference stays valid as
    /// long as the column.
    Value& At(int frame);
    /// Null for a frame that was given no value.
    const Value* Find(int frame) const;

private:
    /// Frames 0 to leadingCount_ - 1. Run k holds 2^k frames, from frame 2^k - 1, in memory that
    /// was reserved for all of them, so that nothing moves as frames are added.
    std::vector<std::vector<Value>> runs_;
    int leadingCount_ = 0;
    std::unordered_map<int, Value> others_;
};

/// What is known about the frames of an image, one column for each kind of value: most images
/// give their frames one kind or none, a time, a position or an attribute, and a frame costs only
/// what it was given.
struct FrameInfos {
    FrameColumn<DATE> times;
    /// A coordinate each, since a stack gives millions of frames their Z and nothing else.
    FrameColumn<FrameCoordinate> xs;
    FrameColumn<FrameCoordinate> ys;
    FrameColumn<FrameCoordinate> zs;
    FrameColumn<FrameAttributes> attributes;
    FrameColumn<api::PseudoColor> pseudoColors;
};

/// One kind of value of a frame, or the default for a frame that was given none; reading it keeps
/// nothing. `infos` may be null.
template <class Value>
const Value& KnownOr(const FrameInfos* infos, FrameColumn<Value> FrameInfos::*kind, int frame)
{
    static const Value kNothing{};
    const Value* known = infos ? (infos->*kind).Find(frame) : nullptr;
    return known ? *known : kNothing;
}

/// Gives frame `to` of `target` one kind of value of frame `from` of `source`, or takes that kind
/// from it where `source` has none. A frame that has none on either side is left so.
template <class Value>
void CopyFrameValue(const FrameInfos* source, int from, FrameInfos& target, int to,
                    FrameColumn<Value> FrameInfos::*kind)
{
    FrameColumn<Value>& into = target.*kind;
    if (const Value* known = source ? (source->*kind).Find(from) : nullptr)
        into.At(to) = *known;
    else if (into.Find(to))
        into.At(to) = Value{};
}

/// CopyFrameValue for every kind.
void CopyFrameDetails(const FrameInfos* source, int from, FrameInfos& target, int to);

extern template class FrameColumn<DATE>;
extern template class FrameColumn<FrameCoordinate>;
extern template class FrameColumn<FrameAttributes>;
extern template class FrameColumn<api::PseudoColor>;

} // namespace hx::host
