#pragma once

#include "HxRegionLib/features/model/feature_record.h"

namespace hx::region {

class CHxFeaturesData;

/// Keeps the picture of a collection up to date. The features data call it when a change is
/// complete, so it may read them. A failure to show a change does not undo the change.
class FeaturesDisplay {
public:
    /// What to do about graphic objects that the features have already.
    enum class Existing { Keep, Replace };

    /// Shows the features from `first` on.
    virtual void AfterChange(int32_t first, int32_t count, Existing existing) noexcept = 0;

    /// The feature has changed, but its graphic objects are still of the right class.
    virtual void UpdateDisplayedInPlace(int32_t index) noexcept = 0;

    /// The feature is new or may have another type: it needs new graphic objects unless it has
    /// some of the right class.
    virtual void ShowReshaped(int32_t index) noexcept = 0;

    /// Unlinks and deletes the graphic objects of a record that has some. The record may be about
    /// to go, so the collection must not be read meanwhile.
    virtual void RemoveDisplayedObjects(FeatureRecord& record) noexcept = 0;

    /// Shows a copy of one of these features as the original looks; tells whether it did.
    virtual bool CopyFeatureAppearance(int32_t index, CHxFeaturesData& target,
                                       int32_t targetIndex) = 0;

    virtual void OnOptionsChanged(hxOptionFlags changed) = 0;

    virtual bool HasOverlays() const = 0;

protected:
    ~FeaturesDisplay() = default;
};

/// The display of a collection that is not shown anywhere.
FeaturesDisplay& NoDisplay();

} // namespace hx::region
