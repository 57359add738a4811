/*
 * Turns the settings of a two-channel analysis into runs of ColocAnalysis, either for one call of
 * Compute or for the statistics that measurements read through ValuesForMeasure. Both ways first
 * pass InputsOf, which checks the pair and gathers the inputs, and then Run, which settles the
 * thresholds before the pass over the pixels. The statistics per region stay in regionStats_
 * beside the revision of the features they belong to, and are computed again when the revision or
 * the number of values no longer fits. Setters whose setting affects measured values go through
 * Change, which marks the measurements stale.
 */
#include "HxRegionLib/profiles/colocalization/colocalization.h"

#include "HxRegionLib/features/features_impl.h"
#include "HxRegionLib/measures/measures.h"
#include "HxRegionLib/profiles/classes.h"
#include "HxRegionLib/profiles/colocalization/coloc_analysis.h"
#include "common/values/arrays.h"
#include "interfaces/host/data_factory.h"
#include "interfaces/host/errors.h"

namespace hx::region {
namespace {

constexpr DISPID kComputeHelp = 0;
/// As a first threshold; any other negative one asks for the search.
constexpr double kFromHistogram = -1;

// The records lie end to end: with N statistics in a ColocStats, statistic s of record r is at r *
// N + s.
Variant FlatArray(const std::vector<ColocStats>& records)
{
    Variant array = HXU::NewArray<double>(records.size() * std::tuple_size_v<ColocStats>);
    double* next = array.Elements<double>().data();
    for (const ColocStats& record : records)
        next = std::ranges::copy(record, next).out;
    return array;
}

/// Null for a missing argument, for which scripts also pass 0 or a null object.
api::Image OptionalImage(const VARIANT& argument)
{
    // An object argument counts as none only if its pointer is null, any other only if it is
    // missing or 0. What is neither none nor an image is refused below instead of being ignored.
    const bool isNone =
        HXU::IsObjectVariant(argument) ? !ObjectOf(argument) : ValueOr(argument, 0.0) == 0;
    const auto image = api::Image::TryQuery(argument);
    Require(image || isNone, E_POINTER, "The scatter plot can only be drawn into an image.");
    return image;
}

} // namespace

const HXU::ClassEntry kColocalizationClass{CLSID_HxColocalization, u"HxRegionLib.HxColocalization",
                                           Allocate<CHxColocalization>};

template <class Setting>
void CHxColocalization::Change(Setting& setting, Setting value)
{
    // Setting the same value again must not make the measurements compute anew.
    if (setting == value)
        return;
    setting = std::move(value);
    if (!FeaturesItem())
        return;
    // This marks the measured values only. The statistics in regionStats_ go when a measurement
    // calls ClearRegionStats.
    if (const ComPtr<CHxMeasures> measures = CHxMeasures::Of(FeaturesItem()))
        measures->SetValuesStale(hxmdfImage3Color);
}

void CHxColocalization::ValuesForMeasure(hxColocStatsInd statistic, std::span<double> values)
{
    // A client may edit the regions while their notifications are switched off.
    const auto regions = CHxFeaturesImpl::FromFeaturesObject(InputFeatures().Get());
    const uint64_t revision = regions->Data().Revision();
    // The exchange stands first so that the new revision is stored whichever test asks for the
    // computation. After a failure regionStats_ is empty, so the size test makes the next call
    // with any values try again.
    if (std::exchange(statsRevision_, revision) != revision ||
        regionStats_.size() != values.size()) {
        ClearRegionStats();
        bool cancelled = false;
        // The result is dropped on purpose: a failure in here shows as an empty regionStats_,
        // which becomes missing values below. Cancelling has to be told apart from that, so it
        // leaves through a flag and is raised outside.
        ToHResult([&] {
            ColocAnalysis analysis(InputsOf(0, Variant::Missing()), false, hxclStatsOnly);
            Require(analysis.HasTwoChannels(), E_INVALIDARG);
            Run(analysis, 0);
            cancelled = analysis.WasCancelled();
            if (!cancelled)
                regionStats_ = analysis.Statistics();
        });
        // The statistics of no pixels are zeros, which would pass for results.
        Require(!cancelled, hxheCancelled);
    }

    // Reached after a failed run, or when the analysis gave another number of records than there
    // are values to fill.
    if (regionStats_.size() != values.size()) {
        std::ranges::fill(values, GetApplication().DataFactory().MissingValue());
        return;
    }
    for (size_t index = 0; index < values.size(); ++index)
        values[index] = regionStats_[index][statistic];
}

HRESULT CHxColocalization::get_Channels(VARIANT* channels)
{
    return Guarded(kIdChannels, [&] { Out(channels) = HXU::MakeArray(channels_); });
}

HRESULT CHxColocalization::put_Channels(VARIANT channels)
{
    return Guarded(kIdChannels, [&] { Change(channels_, HXU::ToVector<LONG>(channels)); });
}

HRESULT CHxColocalization::get_Thresholds(VARIANT* thresholds)
{
    return Guarded(kIdThresholds, [&] { Out(thresholds) = HXU::MakeArray(thresholds_); });
}

HRESULT CHxColocalization::put_Thresholds(VARIANT thresholds)
{
    return Guarded(kIdThresholds, [&] { Change(thresholds_, HXU::ToVector<double>(thresholds)); });
}

HRESULT CHxColocalization::get_Colors(VARIANT* colors)
{
    return Guarded(kIdColors, [&] { Out(colors) = HXU::MakeArray(colors_); });
}

HRESULT CHxColocalization::put_Colors(VARIANT colors)
{
    // Colours bypass Change, so no measurement is marked stale. Only DrawPlot is given them.
    return Guarded(kIdColors, [&] { colors_ = HXU::ToVector<OLE_COLOR>(colors); });
}

HRESULT CHxColocalization::get_MaskRegion(IHxRegions** region)
{
    return Guarded(kIdMaskRegion, [&] { maskRegion_.CopyTo(region); });
}

HRESULT CHxColocalization::put_MaskRegion(IHxRegions* region)
{
    return Guarded(kIdMaskRegion, [&] { Change(maskRegion_, api::RegionsBase(region)); });
}

HRESULT CHxColocalization::get_SecondImage(IHxImage** image)
{
    return Guarded(kIdSecondImage, [&] { secondImage_.CopyTo(image); });
}

HRESULT CHxColocalization::put_SecondImage(IHxImage* image)
{
    return Guarded(kIdSecondImage, [&] { Change(secondImage_, api::Image(image)); });
}

HRESULT CHxColocalization::Compute(LONG pair, VARIANT_BOOL wholeImage, hxColocResult resultType,
                                   VARIANT* stats, VARIANT* bounds, VARIANT plotImage,
                                   VARIANT source, IHxImage** result)
{
    return Guarded(kComputeHelp, [&] {
        ColocAnalysis analysis(InputsOf(pair, source), wholeImage != VARIANT_FALSE, resultType);
        // Checked before Run, so that a call without two channels leaves automatic thresholds as
        // they were.
        if (!analysis.HasTwoChannels())
            return E_INVALIDARG;
        // InputsOf has already refused a pair out of range, which makes these two indices valid.
        const std::array colors = {colors_[2 * pair], colors_[2 * pair + 1]};
        Run(analysis, pair);

        // Statistics are handed out before the test for `result`, so a caller who wants no image
        // still gets them.
        if (stats)
            *stats = FlatArray(analysis.Statistics());
        if (!result)
            return S_OK;
        api::Image image;
        // An analysis with a mask returns that and never the plot. `bounds` is written only along
        // with a mask, and with neither mask nor plot the image stays empty.
        if (const ColocMask* mask = analysis.Mask()) {
            image = mask->image;
            if (bounds)
                *bounds = HXU::MakeRecord(mask->bounds);
        } else if (analysis.HasPlot()) {
            image = analysis.DrawPlot(OptionalImage(plotImage), colors);
        }
        image.CopyTo(result);
        return S_OK;
    });
}

ColocInputs CHxColocalization::InputsOf(LONG pair, const VARIANT& source) const
{
    // The shortest list decides, and an odd last entry is ignored. With 4 channels, 4 thresholds
    // and 2 colours, min is 2 and only pair 0 exists.
    const size_t pairCount = std::min({channels_.size(), thresholds_.size(), colors_.size()}) / 2;
    Require(pair >= 0 && size_t(pair) < pairCount, E_INVALIDARG, "There is no such pair.");
    return {.source = IsMissing(source) ? Variant(CachedImage()) : Variant(source),
            .secondImage = secondImage_,
            .channels = {channels_[2 * pair], channels_[2 * pair + 1]},
            .features = InputFeatures(),
            .aoi = InputAoi(),
            .maskRegion = maskRegion_};
}

void CHxColocalization::Run(ColocAnalysis& analysis, LONG pair)
{
    ColocThresholds thresholds = {thresholds_[2 * pair], thresholds_[2 * pair + 1]};
    // Only the first threshold is tested; when it is negative the second is replaced too, whatever
    // it was. {-1, -1} takes both from the histogram and {-2, 0} starts the search. If the search
    // finds none, value_or keeps the negative pair, so the next run searches again.
    if (thresholds.first < 0) {
        thresholds = thresholds.first == kFromHistogram
                         ? analysis.ThresholdsFromHistogram()
                         : analysis.ThresholdsBySearch().value_or(thresholds);
        // From now on they count as set by hand. No measurement can have used others.
        thresholds_.at(2 * pair) = thresholds.first;
        thresholds_.at(2 * pair + 1) = thresholds.second;
    }
    analysis.Run(thresholds);
}

} // namespace hx::region
