/*
 * Pairs the identifiers of the feature errors and text pieces with their English wording, in one
 * constant table that the rest of the library reads through a span.
 */
#include "HxRegionLib/features/messages.h"

#include "common/module/module.h"

namespace hx::region {
namespace {

constexpr HXU::StringResource kStrings[] = {
    {kNoSourceFeatures, u"You must supply source features"},
    {kNoSourceValues, u"You must supply source values"},
    {kUnknownFeatureSelect, u"Unknown hxFeatureSelect value."},
    {kNoParentImage, u"Operation cannot be done without a parent image."},
    {kEmptyBounds, u"Operation cannot be done with empty bounds."},
    {kNegativeIndex, u"A negative index is only allowed for HxPoints."},
    {kResultTypeNotForPoints, u"This ResultType not allowed for HxPoints."},
    {kUnsupportedOutType, u"Unsupported out argument type."},
    {kEmptyTargetRect, u"Target Rectangle is empty."},
    {kFamilyMismatch, u"Source and destination HxFeatures Type mismatch"},
    {kGraphObjAlreadyLinked, u"The HxGraphObj instance is already linked to another feature"},
    {kGraphObjNotLinked, u"The HxGraphObj instance is not linked to this HxFeature"},
    {kEmptyFeature, u"Feature is empty; it cannot be displayed."},
    {kRotatedText, u"Rotated "},
    {kRoundedText, u"Rounded "},
    {kPointText, u"Point"},
    {kLineText, u"Line"},
    {kPolylineText, u"Polyline"},
    {kPolygonText, u"Polygon"},
    {kSquareText, u"Square"},
    {kRectangleText, u"Rectangle"},
    {kCircleText, u"Circle"},
    {kEllipseText, u"Ellipse"},
    {kGroupText, u"Group"},
    {kBitmapText, u"Bitmap"},
    {kTextText, u"Text"},
    {kAtFormat, u" at %.1f %.1f"},
    {kFromToFormat, u" from %.1f %.1f to %.1f %.1f"},
    {kBoundedByFormat, u" bounded by %.1f %.1f : %.1f %.1f "},
    {kRotatedByFormat, u" rotated %.1f degrees"},
    {kRoundedByFormat, u" rounded by %.1f %.1f"},
    {kIndexFormat, u"Index %d: "},
    {kObjectCountFormat, u" of %d objects"},
};

} // namespace

std::span<const HXU::StringResource> FeatureStrings()
{
    // The array has static storage, so the span stays valid as long as the module is loaded.
    return kStrings;
}

} // namespace hx::region
