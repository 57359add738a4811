/*
 * Declares the overlay's COM class. Its settings, objects and templates travel together through
 * Content and Replace, while the state and the master flag belong to this instance and are neither
 * saved nor copied. The graphic objects call back through the public Announce and Delete methods,
 * and these reach the sinks through Fire.
 */
#pragma once

#include "common/objects/operator.h"
#include "host/overlays/graph_object.h"
#include "host/overlays/overlay_content.h"
#include "interfaces/host/graph_overlay.h"
#include "platform/com/connection_point.h"

#include <map>

namespace hx::host {

/// An overlay that draws nothing. It owns its objects and templates, and reports what happens to
/// the objects.
class GraphOverlay final
    : public Implements<HXU::CHxOperator<IHxGraphOverlay>, IHxOverlayOptions,
                        ConnectionPointContainer, Implementation<GraphOverlay>> {
public:
    static constexpr IID kImplementationIid = Guid("84F43735-EDFC-11D3-A9EB-0050040ABF1C");

    GraphOverlay() : Implements(CLSID_HxGraphOverlay) {}

    // Gives direct write access; a change made through the reference fires no event.
    OverlaySettings& Settings() { return settings_; }

    /// What a new object of this kind and template set looks like.
    Appearance InitialAppearance(ShapeKind kind, LONG templateId) const;

    // For the overlay's own objects.
    void AnnounceCreation(GraphObject& object);
    void AnnounceGeometry(GraphObject& object);
    void AnnounceProperty(GraphObject& object, DISPID id);
    // Serves templates too, but only the removal of an object is reported to sinks.
    void Delete(GraphObject& object);

    // IHxGraphOverlay
    HRESULT get_Item(LONG objectId, IHxGraphObj** object) override;
    HRESULT get__NewEnum(IUnknown** enumerator) override;
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_IsMaster(VARIANT_BOOL* master) override;
    HRESULT put_IsMaster(VARIANT_BOOL master) override;
    HRESULT get_SnapToPixelCenters(VARIANT_BOOL* snap) override;
    HRESULT put_SnapToPixelCenters(VARIANT_BOOL snap) override;
    HRESULT get_Style(IHxOverlayStyle** style) override;
    HRESULT get_State(hxOverlayState* state) override;
    HRESULT put_State(hxOverlayState state) override;
    HRESULT CreateObject(BSTR className, LONG templateId, IHxGraphObj** object) override;
    HRESULT Template(BSTR className, LONG templateId, IHxGraphObj** result) override;
    HRESULT Templates(hxTemplateFilter filter, IUnknown** enumerator) override;
    HRESULT Clear() override;
    HRESULT CopyFrom(IHxGraphOverlay* source) override;
    HRESULT Save(IStream* stream) override;
    HRESULT Load(IStream* stream) override;

    // IHxOverlayOptions
    HRESULT get_Options(hxOverlayOption mask, hxOverlayOption* options) override;
    HRESULT put_Options(hxOverlayOption mask, hxOverlayOption options) override;

private:
    using Event = HRESULT (_IHxGraphOverlayEvents::*)(IHxGraphOverlay*, IHxGraphObj*);
    using TemplateKey = std::pair<LONG, ShapeKind>;

    void FinalRelease() noexcept override;

    // Defined in the .cpp file, so it can be instantiated only there. The extra arguments follow
    // the overlay and the object in the event's parameter list.
    template <class Method, class... Arguments>
    void Fire(Method event, GraphObject& object, Arguments... arguments);
    void DropAll(Event event);
    void DropTemplates();
    void ApplyTemplate(Appearance& appearance, TemplateKey key, Appearance::Scope scope) const;
    OverlayContent Content() const;
    // Takes the content by value, so that its shapes can be moved into the new objects.
    void Replace(OverlayContent content);

    ConnectionPoint events_{*this, _IHxGraphOverlayEvents::kIid};
    OverlaySettings settings_;
    // Keyed by the identifier in the object's own model; no key is above lastId_.
    std::map<LONG, ComPtr<GraphObject>> objects_;
    // Holds at most one template for each set and kind. Identifiers could not tell templates
    // apart, as Template gives them all the same mark.
    std::map<TemplateKey, ComPtr<GraphObject>> templates_;
    // The highest identifier used so far. It starts at 0, so the first object created in a new
    // overlay gets 1.
    LONG lastId_ = 0;
    hxOverlayState state_ = hxovIdle;
    bool isMaster_ = false;
};

extern const HXU::ClassEntry kGraphOverlayClass;

} // namespace hx::host
