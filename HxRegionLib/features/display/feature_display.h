#pragma once

#include "HxRegionLib/features/model/features_data.h"
#include "interfaces/host/graph_object.h"
#include "interfaces/host/graph_overlay.h"
#include "platform/base/scope.h"

namespace hx::region {

class CDisplayOverlays;
class CHxFeaturesImpl;

/// While one exists, the changes that overlays report are the library's own and not a user's.
class [[nodiscard]] DisplayUpdateGuard {
public:
    static bool IsRaised() { return raised_; }

private:
    static inline thread_local bool raised_ = false;
    ScopedValue<bool> scope_{raised_, true};
};

/// Which of a feature's graphic objects are wanted.
struct GraphObjFilter {
    /// Null for any.
    api::GraphOverlay overlay = {};
    /// Empty for any.
    std::vector<LONG> templateIds = {};

    bool HasTemplate(const api::GraphObj& object) const;
};

/// Shows the features of one collection as graphic objects, and keeps the links between the two: a
/// record lists its objects, and each object's link record names this display and the feature.
class FeatureDisplay final : public FeaturesDisplay {
public:
    explicit FeatureDisplay(CHxFeaturesImpl& features);
    FeatureDisplay(const FeatureDisplay&) = delete;
    FeatureDisplay& operator=(const FeatureDisplay&) = delete;
    ~FeatureDisplay();

    /// The display that the object is linked in, or null.
    static FeatureDisplay* Of(const api::GraphObj& object);

    CHxFeaturesImpl& Features() const { return features_; }
    CHxFeaturesData& Data() const;

    /// Made on first use.
    CDisplayOverlays& Overlays();
    /// Null until then.
    CDisplayOverlays* ExistingOverlays() const { return overlays_.Get(); }

    /// Takes the features off the display for good. Call it while the collection is still whole.
    void Close() noexcept;

    /// Gives each feature of a range an object in every overlay, within the display limit. The new
    /// objects look like `appearance`, if that is given.
    void Show(int32_t first, int32_t count, Existing existing,
              const api::GraphObj& appearance = nullptr);

    /// While the result lives, features follow an edit in this overlay: no objects are created, and
    /// those in the overlay are left alone.
    ScopedValue<IHxGraphOverlay*> Handle(IHxGraphOverlay* overlay) { return {handled_, overlay}; }

    /// Links an object of the client's choice, unless it is linked to this feature already.
    void ApplyToGraphObj(int32_t index, const api::GraphObj& object);

    /// Writes a feature into one of its objects.
    void TransferToGraphObj(int32_t index, const api::GraphObj& object);

    /// The object stays in its overlay. One that is not linked at all is left as it is.
    void UnlinkGraphObjFromFeature(const api::GraphObj& object);

    /// Deletes the feature's objects in an overlay or, without one, in all.
    void RemoveDisplayedObjects(int32_t index, IHxGraphOverlay* overlay);
    void RemoveAllDisplayedObjects(IHxGraphOverlay* overlay);

    /// The feature that an object is linked to in this display, or kNoFeature.
    int32_t IndexOf(const api::GraphObj& object) const;

    std::vector<api::GraphObj> LinkedGraphObjects(int32_t index,
                                                  const GraphObjFilter& filter) const;

    // FeaturesDisplay
    void AfterChange(int32_t first, int32_t count, Existing existing) noexcept override;
    void UpdateDisplayedInPlace(int32_t index) noexcept override;
    void ShowReshaped(int32_t index) noexcept override;
    void RemoveDisplayedObjects(FeatureRecord& record) noexcept override;
    bool CopyFeatureAppearance(int32_t index, CHxFeaturesData& target,
                               int32_t targetIndex) override;
    void OnOptionsChanged(hxOptionFlags changed) override;
    bool HasOverlays() const override;

private:
    bool IsWithinLimit(int32_t count);
    void ShowIn(const api::GraphOverlay& overlay, int32_t index, Existing existing,
                const api::GraphObj& appearance);
    void LinkGraphObj(int32_t index, const api::GraphObj& object);
    void Write(int32_t index, const api::GraphObj& object, hxGraphStyle visibility);
    void Mark(const api::GraphObj& object) const;
    void AdoptSetupOf(CDisplayOverlays& source);

    CHxFeaturesImpl& features_;
    ComPtr<CDisplayOverlays> overlays_;
    IHxGraphOverlay* handled_ = nullptr;
    mutable int32_t lastFound_ = 0;
};

} // namespace hx::region
