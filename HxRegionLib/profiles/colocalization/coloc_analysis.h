#pragma once

#include "HxRegionLib/profiles/colocalization/channel_pair.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/engine.h"

namespace hx::region {

/// What an analysis works on. The objects may be null.
struct ColocInputs {
    /// An argument as CHxSequenceAccess takes it.
    Variant source;
    api::Image secondImage;
    std::array<LONG, 2> channels;
    api::Features features;
    api::Regions aoi;
    api::RegionsBase maskRegion;
};

/// One computation for a pair of channels, from the thresholds to the resulting image.
class ColocAnalysis {
public:
    /// With `wholeImage` there is one record of statistics, and otherwise one for each feature.
    ColocAnalysis(ColocInputs inputs, bool wholeImage, hxColocResult result);

    /// Nothing else may be called without them.
    bool HasTwoChannels() const { return pair_.IsComplete(); }

    ColocThresholds ThresholdsFromHistogram() const;
    /// Always over the whole image. When the user cancels there are none, and Run does nothing.
    std::optional<ColocThresholds> ThresholdsBySearch();

    void Run(ColocThresholds thresholds);
    /// The results then cover the frames that were done.
    bool WasCancelled() const { return cancelled_; }

    std::vector<ColocStats> Statistics() const;
    /// Null unless the result is a mask.
    const ColocMask* Mask() const { return mask_ ? &*mask_ : nullptr; }
    bool HasPlot() const { return plot_.has_value(); }
    /// Draws into `target` or, when that is null, into a new image.
    api::Image DrawPlot(api::Image target, std::array<OLE_COLOR, 2> colors) const;

private:
    /// The pixels of each record. They are copies, since whoever observes the progress may edit
    /// the features between two frames.
    class Areas {
    public:
        void Add(const RunRows& area);
        /// Valid until the next Add.
        std::vector<RunRows> Rows() const;

        CHxRect bounds;

    private:
        std::vector<CHxRect> boxes_;
        /// For each row of each box and one beyond, its first index in `runs_`.
        std::vector<uint32_t> rowStarts_;
        std::vector<hx::region::Run> runs_;
    };

    Areas WholeImage() const;
    Areas EachFeature() const;
    ScatterGrid Grid() const;
    std::optional<ScatterRegion> MaskRegion() const;
    api::Engine Engine() const;

    ColocInputs inputs_;
    bool wholeImage_;
    hxColocResult result_;
    ChannelPair pair_;

    std::vector<ColocSums> sums_;
    std::optional<ScatterPlot> plot_;
    std::optional<ColocMask> mask_;
    bool cancelled_ = false;
};

} // namespace hx::region
