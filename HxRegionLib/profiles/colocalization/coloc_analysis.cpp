/*
 * Runs a colocalization analysis over either a whole image or each feature. The thresholds come
 * first, from the caller, the histograms or a search; Run then scans the channel pair once,
 * filling one record of sums per area and, depending on the type of result, a scatter plot or a
 * mask. Statistics and DrawPlot only read what Run has left behind. The flag cancelled_ is shared
 * by the search and Run, so a cancelled search also keeps Run from scanning.
 */
#include "HxRegionLib/profiles/colocalization/coloc_analysis.h"

#include "HxRegionLib/features/features_impl.h"
#include "HxRegionLib/features/host_objects.h"
#include "HxRegionLib/features/model/scan_list_views.h"
#include "HxRegionLib/measures/engine/region_moments.h"
#include "common/host_access/aoi.h"
#include "common/values/arrays.h"
#include "interfaces/host/histogram.h"
#include "interfaces/host/images.h"
#include "interfaces/host/operations.h"
#include "interfaces/host/pixel_type.h"
#include "platform/graphics/color.h"

namespace hx::region {
namespace {

// This test and IsMask compare ranges, so they depend on the numeric order of the enumerators: a
// new one placed between the limits would be taken for a plot or a mask.
bool IsPlot(hxColocResult result)
{
    return result >= hxclFrequency16 && result <= hxclFrequency8;
}

bool IsMask(hxColocResult result)
{
    return result >= hxclPreviewMask && result <= hxclColocMaskMulti;
}

// Only a final result for the whole image runs through all frames. Previews and analyses by
// feature keep to the current ones.
HXU::SequenceMode FramesFor(bool wholeImage, hxColocResult result)
{
    const bool isPreview = result == hxclPreviewMask || result == hxclPreviewMaskMulti;
    return wholeImage && !isPreview ? HXU::SequenceMode::AllFrames
                                    : HXU::SequenceMode::CurrentFrames;
}

hxPixelTypeCode PlotType(hxColocResult result)
{
    if (result == hxclColor)
        return hxptRGB8;
    return result == hxclFrequency16 ? hxptGray16 : hxptGray8;
}

COLORREF ToRgb(OLE_COLOR color)
{
    COLORREF rgb = 0;
    // An OLE_COLOR may name a system color by its index, which has to be resolved before it can be
    // drawn.
    Check(OleTranslateColor(color, nullptr, &rgb));
    return rgb;
}

api::Histogram HistogramOf(const api::Image& image)
{
    const api::Engine engine = RequireHostEngine(image.Get());
    return engine.MemberObject(image, u"HistogramSampled").As<api::Histogram>();
}

/// Where the darkest phase ends.
double HistogramThreshold(const ImageChannel& channel)
{
    const Variant phases = HistogramOf(channel.image).PhaseRanges(channel.index, hxhiAllPhases);
    return HXU::ArrayArgument<double>(phases, 2)[1];
}

const CHxFeaturesData& DataOf(const api::Features& features)
{
    return CHxFeaturesImpl::FromFeaturesObject(features.Get())->Data();
}

} // namespace

// Appends the runs of the area row by row. If the first area covers rows 10 to 12 with 1, 2 and 1
// runs, rowStarts_ becomes 0, 1, 3, 4: the runs of a row lie between its entry and the next.
void ColocAnalysis::Areas::Add(const RunRows& area)
{
    const CHxRect box = area.IsEmpty() ? CHxRect() : area.Bounds();
    // An empty area gets a box as well, so that the index of a record remains the index of its
    // feature.
    boxes_.push_back(box);
    // The bottom row is included; the 64-bit counter can go past it even if it is the highest
    // 32-bit value.
    for (int64_t y = box.top; y <= box.bottom; ++y) {
        rowStarts_.push_back(Narrow<uint32_t>(runs_.size()));
        const RunSpan row = area.Row(static_cast<int32_t>(y));
        runs_.insert(runs_.end(), row.begin(), row.end());
    }
    // The closing entry marks where the last row ends. Rows relies on it when it skips Height() +
    // 1 entries for each box.
    rowStarts_.push_back(Narrow<uint32_t>(runs_.size()));
}

std::vector<RunRows> ColocAnalysis::Areas::Rows() const
{
    std::vector<RunRows> rows;
    rows.reserve(boxes_.size());
    const uint32_t* starts = rowStarts_.data();
    for (const CHxRect& box : boxes_) {
        rows.emplace_back(box, starts, runs_.data());
        starts += box.Height() + 1;
    }
    return rows;
}

// pair_ is built from inputs_, not from the parameter, which has been moved from by then. For this
// inputs_ must stay declared before pair_.
ColocAnalysis::ColocAnalysis(ColocInputs inputs, bool wholeImage, hxColocResult result)
    : inputs_(std::move(inputs)),
      wholeImage_(wholeImage),
      result_(result),
      pair_(inputs_.source, FramesFor(wholeImage, result), inputs_.channels, inputs_.secondImage)
{
    Require(result >= hxclFrequency16 && result <= hxclAutoStatsOnly, E_INVALIDARG,
            "There is no such type of result.");
}

ColocThresholds ColocAnalysis::ThresholdsFromHistogram() const
{
    return {HistogramThreshold(pair_.First()), HistogramThreshold(pair_.Second())};
}

std::optional<ColocThresholds> ColocAnalysis::ThresholdsBySearch()
{
    // The search needs a pair of its own because pair_ may be limited to the current frames.
    ChannelPair pair(inputs_.source, HXU::SequenceMode::AllFrames, inputs_.channels,
                     inputs_.secondImage);
    const Areas areas = WholeImage();
    const std::optional<ScatterRegion> region = MaskRegion();
    const auto statisticsOf = [&](PairScan scan) {
        scan.region = region ? &*region : nullptr;
        ColocSums sums;
        // Once the user has cancelled, no further trial is scanned. The search then ends on empty
        // sums, and its outcome is thrown away below.
        cancelled_ = cancelled_ || !pair.Scan(scan, areas.Rows(), {&sums, 1});
        return ColocFinishStats(sums);
    };
    // The correlation of the pixels that are left when those colocalized at the trial thresholds
    // are skipped. Each call costs a scan of all frames.
    const auto pearsonBelow = [&](ColocThresholds trial) {
        return statisticsOf({.thresholds = trial, .skipColocalized = true})[hxclsiPearson];
    };

    const std::vector<double> range =
        HXU::ToVector<double>(HistogramOf(pair.First().image).Range(pair.First().index), 2);
    const auto whole = [](const ImageChannel& channel) {
        return channel.image.PixelType().SampleClass() != hxpsFloat;
    };
    const ColocThresholds found =
        SearchThresholds(statisticsOf({}), range[0], range[1],
                         {whole(pair.First()), whole(pair.Second())}, pearsonBelow);
    // Leaves cancelled_ set, which Run checks later.
    return cancelled_ ? std::nullopt : std::optional(found);
}

void ColocAnalysis::Run(ColocThresholds thresholds)
{
    const Areas areas = wholeImage_ ? WholeImage() : EachFeature();
    const std::vector<RunRows> rows = areas.Rows();
    // One fresh record for each area, in the same order, since the scan matches them by index.
    sums_.assign(rows.size(), {});
    if (IsPlot(result_))
        plot_.emplace(Grid());
    // The mask is as large as the bounds of the areas, not as the image, so its position is stored
    // with it.
    if (IsMask(result_)) {
        const CHxRect& bounds = areas.bounds;
        mask_ = {Engine().Images().Add(u"ColocMask", Narrow<LONG>(bounds.Width()),
                                       Narrow<LONG>(bounds.Height()), pair_.FrameCount(), hxptGray8,
                                       hxicfTemporary),
                 bounds};
    }

    // The scan holds plain pointers to this region and to the plot, so both must outlive the call
    // of Scan.
    const std::optional<ScatterRegion> region = MaskRegion();
    const PairScan scan = {.thresholds = thresholds,
                           .region = region ? &*region : nullptr,
                           .skipColocalized = result_ == hxclAutoStatsOnly,
                           .plot = plot_ ? &*plot_ : nullptr,
                           .maskShowsClasses =
                               result_ == hxclPreviewMaskMulti || result_ == hxclColocMaskMulti};
    cancelled_ = cancelled_ || !pair_.Scan(scan, rows, sums_, Mask());
}

std::vector<ColocStats> ColocAnalysis::Statistics() const
{
    std::vector<ColocStats> records(sums_.size());
    std::ranges::transform(sums_, records.begin(), ColocFinishStats);
    return records;
}

// Needs the plot that Run creates, so HasPlot must hold. Each row is written in the pixel type
// that PlotType gives for the result.
api::Image ColocAnalysis::DrawPlot(api::Image target, std::array<OLE_COLOR, 2> colors) const
{
    constexpr int kSide = ScatterGrid::kSide;
    const bool isGiven = static_cast<bool>(target);
    if (!isGiven)
        target =
            Engine().Images().Add(u"Coloc", kSide, kSide, 1, PlotType(result_), hxicfTemporary);
    // A mismatch must be refused before drawing, because the loop below writes kSide pixels per
    // row through a raw pointer.
    Require(target.Width() == kSide && target.Height() == kSide &&
                target.TypeCode() == PlotType(result_),
            E_INVALIDARG, "The image is not of the size and the pixel type of the scatter plot.");

    const api::ImageData view = target.CreateDataAccess(Variant::Missing(), hxiiAllChannels, 0);
    // An image from the caller may still show an earlier picture.
    if (isGiven)
        Engine().CreateObject(u"HxOperations").As<api::Operations2>().Fill(0, view);
    for (int y = 0; y < kSide; ++y) {
        void* row = view.RowPointer(y, hxdaWrite);
        // The type of the pointer selects the overload of DrawCounts, so it has to agree with the
        // pixel type checked above.
        if (result_ == hxclColor)
            plot_->DrawColors(y, ToRgb(colors[0]), ToRgb(colors[1]), static_cast<uint8_t*>(row));
        else if (result_ == hxclFrequency16)
            plot_->DrawCounts(y, static_cast<uint16_t*>(row));
        else
            plot_->DrawCounts(y, static_cast<uint8_t*>(row));
    }
    view.Commit();
    return target;
}

ColocAnalysis::Areas ColocAnalysis::WholeImage() const
{
    Areas areas;
    // An area of interest without any region counts as none, and the whole image is used.
    if (inputs_.aoi && inputs_.aoi.Count() > 0) {
        areas.bounds = HXU::GetFeaturesBounds(inputs_.aoi);
        // The scan list may be a temporary; it lasts until the end of this statement, and Add has
        // copied the runs by then.
        areas.Add(DataOf(inputs_.aoi).MaskScanList().Rows());
    } else {
        areas.bounds = HXU::GetImageBounds(pair_.First().image.Get());
        areas.Add(CHxScanList::FromRect(areas.bounds).Rows());
    }
    return areas;
}

ColocAnalysis::Areas ColocAnalysis::EachFeature() const
{
    Require(inputs_.features, E_POINTER, "The object belongs to no features.");
    const CHxFeaturesData& data = DataOf(inputs_.features);
    Areas areas;
    areas.bounds = HXU::GetFeaturesBounds(inputs_.features);
    for (int32_t index = 0; index < data.Count(); ++index) {
        // Points get a scan list made for one index at a time, so that each still has a record of
        // its own.
        if (data.IsPoints())
            areas.Add(MakeFeaturesScanList(data, {&index, 1}, data.Connect8()).Rows());
        else
            areas.Add(RegionRows(data, index));
    }
    return areas;
}

// It is asked for only when needed: the range of a floating-point image may cost a pass of its own.
ScatterGrid ColocAnalysis::Grid() const
{
    // The plot and the mask region both use this grid, scaled by the maximum of the first image,
    // so that a region drawn on the plot selects the pixels counted there.
    return ScatterGrid(pair_.First().image.RangeMaximum());
}

std::optional<ScatterRegion> ColocAnalysis::MaskRegion() const
{
    // Without a region the scan gets a null pointer instead of an empty region.
    if (!inputs_.maskRegion || inputs_.maskRegion.Count() == 0)
        return std::nullopt;
    return ScatterRegion(Grid(), DataOf(inputs_.maskRegion).GetScanList());
}

api::Engine ColocAnalysis::Engine() const
{
    return RequireHostEngine(pair_.First().image.Get());
}

} // namespace hx::region
