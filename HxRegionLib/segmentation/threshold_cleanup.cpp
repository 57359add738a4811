/*
 * Reduces the pixels that passed a threshold either to the one feature under a given pixel or to
 * the features left after smoothing and filtering. Settings arrive in image pixels, so they are
 * divided by the source's size ratio before they meet its grid.
 */
#include "HxRegionLib/segmentation/threshold_cleanup.h"

#include "HxRegionLib/geometry/outline_form.h"

namespace hx::region {
namespace {

// The result points at the area owned by `source` and must not outlive it.
ExclusionCriteria CriteriaFor(const CleanupSettings& settings, const ThresholdSource& source)
{
    const double pixelArea = source.SizeRatio().x * source.SizeRatio().y;
    ExclusionCriteria criteria{.borders = uint32_t(settings.borders),
                               .areaOfInterest = &source.Area()};
    if (settings.minimumArea > 1)
        criteria.minimumArea = Saturate<uint64_t>((settings.minimumArea + 0.5) / pixelArea);
    if (settings.maximumArea > 0) {
        // At a ratio of 2 by 2, a maximum of 10 becomes ceil(10 / 4) = 3. It never falls below the
        // minimum.
        criteria.maximumArea = std::max(
            Saturate<uint64_t>(std::ceil(settings.maximumArea / pixelArea)), criteria.minimumArea);
    }
    return criteria;
}

} // namespace

void KeepFeatureAt(CHxScanList& pixels, CHxPoint pixel)
{
    const int32_t label = pixels.FeatureAtPoint(pixel);
    if (label == kNoFeature) {
        pixels = CHxScanList::Empty(pixels.Connect8());
        return;
    }
    FeatureFlags keep(pixels.FeatureCount());
    keep[label] = true;
    pixels = ExtractFeatures(pixels, keep);
}

Exclusions CleanUp(CHxScanList& pixels, const CleanupSettings& settings,
                   const ThresholdSource& source)
{
    // A smoothing of 1 at ratio 4 rounds to 0 and is skipped.
    if (const int32_t size = RoundHalfUp(settings.smoothing / source.SizeRatio().x); size != 0)
        FilterRuns(pixels, size);
    const Exclusions exclusions = FilterFeatures(pixels, CriteriaFor(settings, source));
    pixels.Normalize();
    return exclusions;
}

} // namespace hx::region
