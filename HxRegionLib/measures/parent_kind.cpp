/*
 * Tells where an item stands from one ordered table of places, each a type to look for in the
 * parent alone or further up. HasAllowedParent tests the single row of the demanded place, while
 * ParentKind returns the first row that holds.
 */
#include "HxRegionLib/measures/parent_kind.h"

#include "common/objects/ancestors.h"

#include <algorithm>
#include <span>

namespace hx::region {
namespace {

struct Place {
    hxMeasurementParent kind;
    std::u16string_view typeName;
    bool parentOnly;

    bool Holds(const api::ObjMgrItem& item) const
    {
        return bool(FindAncestorOfType(item, typeName, parentOnly));
    }
};

// The first that holds is the one reported. The last two can only be demanded.
constexpr Place kPlaces[] = {
    {hxmpChildOfEngine, u"HxEngine", true},
    {hxmpChildOfImages, u"HxImages", true},
    {hxmpChildOfImage, kImageType, true},
    {hxmpChildOfLines, u"HxLines", true},
    {hxmpChildOfPoints, u"HxPoints", true},
    {hxmpChildOfRegions, u"HxRegions", true},
    {hxmpDescendentOfFeatures, kFeaturesType, false},
    {hxmpDescendentOfImages, u"HxImages", false},
    {hxmpDescendentOfImage, kImageType, false},
    {hxmpChildOfFeatures, kFeaturesType, true},
    {hxmpChildOfRefFeatures, u"HxRefFeatures", true},
};
// ParentKind cuts this many rows off the end of the table, so a row appended there changes which
// ones go unreported.
constexpr std::size_t kUnreportedPlaces = 2;

} // namespace

bool HasAllowedParent(const api::ObjMgrItem& item, hxMeasurementParent allowed)
{
    const Place* place = std::ranges::find(kPlaces, allowed, &Place::kind);
    // A value without a row, such as hxmpAnyParent, is met even by a null item.
    return place == std::end(kPlaces) || place->Holds(item);
}

hxMeasurementParent ParentKind(const api::ObjMgrItem& item)
{
    if (!item)
        return hxmpAnyParent;
    if (!item.Parent())
        return hxmpNoParent;
    for (const Place& place : std::span(kPlaces).first(std::size(kPlaces) - kUnreportedPlaces)) {
        if (place.Holds(item))
            return place.kind;
    }
    return hxmpOtherParent;
}

} // namespace hx::region
