/*
 * Translates the number of a changed property into the kind of measurement dependency it touches.
 * Properties with a case of their own are settled by a switch; the others are looked up in three
 * constant tables, for feature edits, spatial calibration and intensity calibration. The first
 * match decides, and a number found nowhere gives hxmdfNoDependencies.
 */
#include "HxRegionLib/measures/change_reasons.h"

#include "interfaces/HxRegionLib/property_ids.types.h"
#include "interfaces/host/image.h"

#include <algorithm>

namespace hx::region {
namespace {

constexpr LONG kFeatureEdits[] = {
    ID_IHxFeatures_OptionFlags,
    ID_IHxFeatures_RemoveFeature,
    ID_IHxFeatures_SetFeaturePoints,
    ID_IHxFeatures_Reset,
    ID_IHxFeatures_Move,
    ID_IHxFeatures_Clip,
    ID_IHxFeatures_Merge,
    ID_IHxFeatures_MaskOff,
    ID_IHxFeatures_Intersect,
    ID_IHxFeatures_CleanUpBordersAndNoise,
    ID_IHxFeatures_CopyFrom,
    ID_IHxFeatures_ClipToImage,
    ID_IHxFeatures_SetFromMask,
    ID_IHxRegions_SetBox,
    ID_IHxRegions_SetEllipse,
    ID_IHxRegions_FillHoles,
    ID_IHxRegions_FilterOutlines,
    ID_IHxRegions_Holes,
    ID_IHxRegions2_SetRotatableBox,
    ID_IHxRegions2_SetRoundedRect,
    ID_IHxRegions2_SplitRegion,
    ID_IHxThreshold_Execute,
    ID_IHxBitMask3D_FillHoles3D,
};

// The properties of calibrations that bear on values. The reference host has only some of them.
constexpr LONG kSpatialCalibrationEdits[] = {9004, 9005, 9006, 9007, 9008, 9011, 9012, 9013, 9021};
constexpr LONG kIntensityCalibrationEdits[] = {9104, 9105, 9106, 9108, 9109, 9112, 9113, 9118};

bool IsAmong(std::span<const LONG> properties, LONG property)
{
    // A linear search, so the tables need no particular order.
    return std::ranges::find(properties, property) != properties.end();
}

} // namespace

hxMeasurementDependencyFlags DependencyOfProperty(LONG property)
{
    // Only the number arrives here, not the object that announced it. A number listed in two
    // places would get the earlier answer, so a new entry must not repeat one from another group.
    switch (property) {
    case IHxImage::kIdCurrentFrame:
        return hxmdfImageLuminance;
    case IHxImage::kIdSpatialCalibration:
    case ID_IHxFeatures_IHxSpatialCalib:
        return hxmdfSpatialCalib;
    case IHxImage::kIdIntensityCalibration:
        return hxmdfIntensityCalib;
    // Reported as a change of status, apart from the edits in kFeatureEdits, which give
    // hxmdfFeatureData.
    case ID_IHxFeatures_Selected:
    case ID_IHxFeatures_FeatureStatusFlags:
        return hxmdfFeaturesStatus;
    }
    if (IsAmong(kFeatureEdits, property))
        return hxmdfFeatureData;
    if (IsAmong(kSpatialCalibrationEdits, property))
        return hxmdfSpatialCalib;
    return IsAmong(kIntensityCalibrationEdits, property) ? hxmdfIntensityCalib
                                                         : hxmdfNoDependencies;
}

} // namespace hx::region
