/*
 * Hands out identifiers from one process-wide counter and makes new or copied records with them.
 */
#include "HxRegionLib/features/model/feature_record.h"

#include <atomic>

namespace hx::region {
namespace {

uint32_t NextFeatureId()
{
    static std::atomic<uint32_t> last = 0;
    const uint32_t id = ++last;
    // After 4294967295 the counter wraps to 0, which is skipped by counting once more.
    return id != 0 ? id : ++last;
}

} // namespace

void FeatureRecord::SetPoint(CHxPointF position, double pixelCount)
{
    RequireFinite({position.x, position.y});
    hasPoint = true;
    point = position;
    weight = pixelCount;
}

FeatureRecord FeatureRecord::Copy() const
{
    FeatureRecord copy = *this;
    copy.id = NextFeatureId();
    copy.graphObjects.clear();
    return copy;
}

FeatureRecord NewFeatureRecord(hxOptionFlags options)
{
    // The cast works because these status flags share their bit values with the options.
    constexpr hxFeatureStatusFlags kFromOptions =
        kShapeFlags | hxfsfXorOnMerge | hxfsfTrackDragging;
    return {NextFeatureId(), static_cast<hxFeatureStatusFlags>(options) & kFromOptions};
}

} // namespace hx::region
