#pragma once

#include "HxRegionLib/features/display/overlay_sink.h"
#include "common/errors/support_error_info.h"
#include "interfaces/HxRegionLib/display_overlays.h"
#include "platform/com/connection_point.h"
#include "platform/com/object.h"

namespace hx::region {

/// The overlays in which a features object is shown. A client may keep it longer than the features
/// live: it is then empty, and whatever needs them is E_POINTER.
class CDisplayOverlays final
    : public Implements<DispatchImpl<IDisplayOverlays>, HXU::CHxSupportErrorInfoImpl, OverlaySink> {
public:
    explicit CDisplayOverlays(FeatureDisplay& display);

    bool IsEmpty() const { return entries_.empty(); }
    std::vector<api::GraphOverlay> All() const;

    /// Makes the default overlay if nothing has been added yet. Both may give null.
    api::GraphOverlay Master();
    const api::GraphOverlay& ExistingMaster() const { return master_; }

    bool IsAutoDisplay() const { return autoDisplayTemplate_ >= 1; }
    void SetAutoDisplay(bool on);
    LONG AutoDisplayTemplate() const { return autoDisplayTemplate_; }
    void SetAutoDisplayTemplate(LONG templateId, bool updateDisplay);

    /// Tells every overlay whether the features snap to pixel centres.
    void PassSnapOption() const;

    /// Lets go of the overlays and of the features, which are about to end.
    void Detach() noexcept;

    // IDisplayOverlays
    HRESULT get_Item(VARIANT item, IHxGraphOverlay** overlay) override;
    HRESULT get__NewEnum(IUnknown** enumerator) override;
    HRESULT get_Count(LONG* count) override;
    HRESULT Add(VARIANT overlayOrName, IHxGraphOverlay** overlay) override;
    HRESULT Remove(VARIANT item) override;
    HRESULT RemoveAll() override;
    HRESULT get_Parent(IHxFeatures** features) override;
    HRESULT get_AutoDisplayTemplateID(VARIANT_BOOL updateDisplay, LONG* templateId) override;
    HRESULT put_AutoDisplayTemplateID(VARIANT_BOOL updateDisplay, LONG templateId) override;
    HRESULT ClassNameForFeature(LONG index, BSTR* name) override;
    HRESULT LinkFeatureToGraphObj(LONG index, IUnknown* object, VARIANT_BOOL* linked) override;
    HRESULT IdentifyLinkedFeature(IHxGraphObj* object, IUnknown** features,
                                  LONG* featureId) override;
    HRESULT get_MasterGraphOverlay(IHxGraphOverlay** overlay) override;
    HRESULT putref_MasterGraphOverlay(IHxGraphOverlay* overlay) override;

private:
    static constexpr LONG kNoAutoDisplay = -1;

    struct COneOverlay {
        api::GraphOverlay overlay;
        EventConnection events;
    };

    FeatureDisplay& Display() const;
    api::GraphOverlay Find(const Variant& item) const;
    api::GraphOverlay FindOrAdd(const Variant& item);
    void Drop(const api::GraphOverlay& overlay);
    void SetMaster(const api::GraphOverlay& overlay);
    std::u16string_view ClassOfFeature(LONG index) const;
    bool Link(LONG index, IUnknown* candidate);

    std::vector<COneOverlay> entries_;
    api::GraphOverlay master_;
    LONG autoDisplayTemplate_ = kNoAutoDisplay;
    bool defaultOverlayPending_ = true;
};

} // namespace hx::region
