#pragma once

#include "HxRegionLib/features/model/sub_feature.h"
#include "interfaces/host/graph_object.h"
#include "platform/automation/variant.h"
#include "platform/base/flags.h"

namespace hx::region {

/// The status flags that decide which type a shape reports.
inline constexpr hxFeatureStatusFlags kShapeFlags =
    hxfsfPolyline | hxfsfCircle | hxfsfFreeEllipse | hxfsfFreeBox | hxfsfSquare;

/// The frame index of a feature that belongs to every frame.
inline constexpr int32_t kEveryFrame = -1;

/// New values for some of a feature's status flags.
struct StatusChange {
    hxFeatureStatusFlags mask = hxfsfNoFlags;
    hxFeatureStatusFlags value = hxfsfNoFlags;

    hxFeatureStatusFlags AppliedTo(hxFeatureStatusFlags flags) const
    {
        return (flags & ~mask) | (value & mask);
    }
};

/// One feature of a collection.
struct FeatureRecord {
    /// Never 0, and given out once in a process; only Merge passes one on.
    uint32_t id = 0;
    hxFeatureStatusFlags status = hxfsfNoFlags;
    int32_t frameIndex = kEveryFrame;

    /// Of a region or a line. Read it through CHxFeaturesData::SubFeature, which in union form
    /// first has to cut it out.
    CSubFeature subFeature = {};

    /// Of a point. One made from a mask weighs as many pixels as it stands for.
    bool hasPoint = false;
    CHxPointF point = {};
    double weight = 0;

    LONG sourceFlags = 0;
    Variant sourceData = {};
    std::u16string name = {};
    std::u16string description = {};

    /// The display's graphic objects for this feature.
    std::vector<api::GraphObj> graphObjects = {};

    bool IsSelected() const { return !HasAny(status, hxfsfAnyNotSelected); }

    void SetPoint(CHxPointF position, double pixelCount = 1);

    /// The same feature under a new identifier, and not on display.
    FeatureRecord Copy() const;
};

/// A record without geometry, with a new identifier and the status that the options prescribe.
FeatureRecord NewFeatureRecord(hxOptionFlags options);

} // namespace hx::region
