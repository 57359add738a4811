#pragma once

#include "HxRegionLib/profiles/colocalization/pair_scan.h"
#include "common/sequence/sequence_access.h"

namespace hx::region {

/// One channel of an image.
struct ImageChannel {
    api::Image image;
    LONG index = 0;
};

/// An 8-bit image with a frame for each frame of a scan, and where it lies on those.
struct ColocMask {
    api::Image image;
    CHxRect bounds;
};

/// The two channels whose pixels are compared, over the frames of a source.
class ChannelPair {
public:
    /// `source` is an argument as CHxSequenceAccess takes it. Channels that it lacks are replaced
    /// by its first and its last; if it has only one, `secondImage` supplies the other.
    ChannelPair(const VARIANT& source, HXU::SequenceMode frames, std::array<LONG, 2> channels,
                const api::Image& secondImage);

    /// False for a single channel without a second image of the same size and length.
    bool IsComplete() const { return static_cast<bool>(second_.image); }

    const ImageChannel& First() const { return first_; }
    const ImageChannel& Second() const { return second_; }
    LONG FrameCount() const { return sequence_.FrameCount(); }

    /// Adds what each area has within the frames to the sums of the same index. The user may
    /// cancel between two frames, which gives false.
    [[nodiscard]] bool Scan(const PairScan& scan, std::span<const RunRows> areas,
                            std::span<ColocSums> sums, const ColocMask* mask = nullptr);

private:
    void ScanFrame(const PairScan& scan, std::span<const RunRows> areas, std::span<ColocSums> sums,
                   const ColocMask* mask);

    HXU::CHxSequenceAccess sequence_;
    ImageChannel first_;
    ImageChannel second_;
    bool usesSecondImage_ = false;
};

} // namespace hx::region
