/*
 * Finds the regions that limit work on an image or image set, reduces them to a rectangle, and
 * decides whether that rectangle still needs a mask. The lookups share FindAoiItem and differ in
 * how they treat an area that is absent, unset or empty. AoiRestrictsRect then compares the
 * outlines with the rectangle.
 */
#include "common/host_access/aoi.h"

#include "common/host_access/extended_properties.h"
#include "common/values/arrays.h"
#include "common/values/geometry.h"
#include "interfaces/HxRegionLib/property_ids.h"
#include "interfaces/host/host_members.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"

namespace HXU {

namespace api = hx::api;

namespace {

using Rect = tCHxRect<LONG>;
using Point = tCHxPoint<float>;

// An object that is not an image is looked up as a set, whatever the scope. For an image with
// WholeSet, a missing link, set or area of the set falls back to the image's own area.
api::ObjMgrItem FindAoiItem(IUnknown* object, AoiScope scope)
{
    if (!api::Image::TryQuery(object))
        return GetExtendedPropertyItem(object, hxhmImageSetAoi);

    if (scope == AoiScope::WholeSet) {
        const api::ObjMgrItem link = GetExtendedPropertyItem(object, hxhmImageSet);
        const api::Unknown set = link ? link.Target() : nullptr;
        if (const auto item = set ? GetExtendedPropertyItem(set.Get(), hxhmImageSetAoi) : nullptr)
            return item;
    }
    return GetExtendedPropertyItem(object, ID_IHxRegions_Aoi);
}

/// Whether the outline, pressed into the rectangle, runs once round its corners.
bool FollowsEdges(std::vector<Point> outline, const Rect& rect)
{
    constexpr int kCorners = 4;

    // Clamping moves the points of a larger box onto the rectangle's corners. A point that ends up
    // inside, or partway along an edge, shows that the outline may cut into the rectangle.
    for (Point& point : outline) {
        ClampPointToRect(point, rect);
        if (!IsRectCorner(point, rect))
            return false;
    }
    // Only moves between different points count. Four corners with the first repeated at the end
    // make 4 steps, while an outline that collapses onto two corners makes 2 and fails. A diagonal
    // move fails at once.
    int steps = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Point from = outline[i];
        const Point to = outline[(i + 1) % outline.size()];
        if (from.x != to.x && from.y != to.y)
            return false;
        steps += from != to;
    }
    return steps >= kCorners;
}

bool CoversRect(const api::Regions& aoi, LONG index, const Rect& rect)
{
    tCHxRect<float> box;
    aoi.GetFeatureBoundingBox(index, box.left, box.top, box.right, box.bottom);
    RoundRect(box);
    // The box can only rule coverage out. An ellipse whose box contains the rectangle may still
    // miss its corners, so the points are examined next.
    if (!IsRectInside(rect, box))
        return false;

    hx::Variant points;
    aoi.GetFeaturePoints(index, &points);
    return FollowsEdges(ToVector<Point>(points), rect);
}

/// An area that cannot tell whether it is set, or how many regions it has, is taken as set: it
/// limits too much rather than too little.
bool IsSetAndNotEmpty(const api::Regions& aoi)
{
    VARIANT_BOOL reset = VARIANT_FALSE;
    LONG count = 0;
    if (FAILED(aoi.Raw()->get_IsReset(&reset)))
        reset = VARIANT_FALSE;
    if (FAILED(aoi.Raw()->get_Count(&count)))
        count = 1;
    return reset == VARIANT_FALSE && count != 0;
}

bool FillsOwnBounds(const api::Regions& aoi)
{
    // The hxftSquareAny bits are masked out so that they do not affect the comparisons. A free box
    // passes only at angle 0, since a turned one leaves the corners of its bounds empty.
    const auto type = aoi.Type(hxfsAll).As<hxFeaturesType>() & ~hxftSquareAny;
    if (type != hxftFreeBox)
        return type == hxftEmptyRegions || type == hxftBox;

    hx::Variant bounds;
    double angle = 0;
    aoi.GetRotatableBox(0, bounds, angle);
    return angle == 0;
}

} // namespace

Rect GetImageBounds(IUnknown* object)
{
    // Right and bottom are the last pixel, not one past it: 640 x 480 gives 0, 0, 639, 479.
    if (const auto image = api::Image::TryQuery(object))
        return {0, 0, image.Width() - 1, image.Height() - 1};
    if (const auto set = api::ImageSet::TryQuery(object))
        return {0, 0, set.Width() - 1, set.Height() - 1};
    return {};
}

api::Regions GetImageAoi(IUnknown* object, AoiScope scope)
{
    if (!object)
        return nullptr;
    const api::ObjMgrItem item = FindAoiItem(object, scope);
    hx::Require(item, E_POINTER);
    // Only a missing item throws; a target that is not a collection of regions gives null.
    return item.Target().TryAs<api::Regions>();
}

api::Regions FindImageAoi(IUnknown* object, AoiScope scope)
{
    const api::ObjMgrItem item = object ? FindAoiItem(object, scope) : nullptr;
    return item ? item.Target().TryAs<api::Regions>() : nullptr;
}

api::Regions GetActiveAoi(IUnknown* object, AoiScope scope)
{
    const api::Regions aoi = FindImageAoi(object, scope);
    return aoi && IsSetAndNotEmpty(aoi) ? aoi : nullptr;
}

Rect GetAoiBounds(IUnknown* object, AoiScope scope)
{
    const Rect image = GetImageBounds(object);
    const api::Regions aoi = GetActiveAoi(object, scope);
    if (!aoi)
        return image;
    // Regions may reach beyond the image, so their bounds are cut to it.
    Rect bounds = GetFeaturesBounds(aoi);
    ClipRect(bounds, image);
    return bounds;
}

Rect GetFeaturesBounds(const api::Features& features)
{
    Rect bounds;
    if (features)
        features.GetBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
    return bounds;
}

bool IsFeaturesReset(const api::Features& features)
{
    return !features || features.IsReset();
}

bool AoiRestrictsRect(const api::Regions& aoi, const Rect& rect)
{
    if (IsFeaturesReset(aoi))
        return false;
    // With this option set, the outlines are not examined and a mask is taken as needed.
    if (aoi.OptionFlags(hxofInvertFeatureMask) != hxofNoFlags)
        return true;
    if (rect.IsEmpty())
        return !FillsOwnBounds(aoi);

    // Each region has to cover the rectangle by itself. Two boxes that cover one half each
    // therefore count as restricting it, which costs a mask but loses no pixels.
    for (LONG index = 0, count = aoi.Count(); index < count; ++index) {
        if (!CoversRect(aoi, index, rect))
            return true;
    }
    return false;
}

} // namespace HXU
