#pragma once

#include "platform/base/types.h"

#include <vector>

class CHxStreamFrameUtil;

namespace hx::stream {

/// The frames that one read moves, in the order of the file.
class FramePlan {
public:
    struct Pair {
        LONG streamFrame;
        LONG imageFrame;
    };

    /// Successive frames, into image frames from 0. However many a header claims, this is small.
    FramePlan(LONG firstStreamFrame, LONG count) : first_(firstStreamFrame), count_(count) {}

    /// The pairs of a map. No pair, a negative frame, or one that the file lacks is E_INVALIDARG.
    FramePlan(const CHxStreamFrameUtil& map, LONG framesInFile);

    LONG Count() const { return count_; }
    /// Whether the pairs come from a map, in any order, rather than as successive frames.
    bool IsListed() const { return !listed_.empty(); }
    Pair At(LONG position) const;
    Pair First() const { return At(0); }
    Pair Last() const { return At(count_ - 1); }
    LONG HighestImageFrame() const;

    /// Drops all pairs but the first.
    void KeepFirst();

private:
    std::vector<Pair> listed_;
    LONG first_ = 0;
    LONG count_ = 0;
};

} // namespace hx::stream
