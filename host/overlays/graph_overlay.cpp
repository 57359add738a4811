/*
 * Keeps graphic objects by identifier and templates by set and kind, and tells connected sinks
 * what happens to the objects. A new object starts from an appearance layered out of the templates
 * and later reports back through the Announce methods and Delete. Save and CopyFrom take a
 * snapshot with Content; Load and CopyFrom install one with Replace, which first drops what is
 * there. An object leaves its map before sinks hear that it is gone, so a sink that calls back in
 * finds the maps up to date.
 */
#include "host/overlays/graph_overlay.h"

#include "interfaces/host/errors.h"
#include "platform/automation/enum_variant.h"
#include "platform/base/flags.h"
#include "platform/storage/byte_stream.h"

#include <limits>

namespace hx::host {
namespace {

// Templates of set 0 apply to new objects of every set, before those of the set the object names.
constexpr LONG kMasterTemplates = 0;

// Stores nothing itself: the layer lives in the overlay's settings, so it is saved and copied with
// them.
class OverlayStyle final : public Service<IHxOverlayStyle> {
public:
    explicit OverlayStyle(GraphOverlay& overlay) : overlay_(&overlay) {}

    HRESULT get_Layer(LONG* layer) override
    {
        return Guarded(kIdLayer, [&] { Out(layer) = overlay_->Settings().layer; });
    }

    HRESULT put_Layer(LONG layer) override
    {
        overlay_->Settings().layer = layer;
        return S_OK;
    }

private:
    // Keeps the overlay alive while a client holds the style, since Settings() returns a reference
    // into it. The overlay keeps no pointer back, so there is no cycle.
    ComPtr<GraphOverlay> overlay_;
};

// Each flag narrows the choice: with both set only the text template of set 0 passes, with neither
// every template does.
bool Passes(const GraphShape& candidate, hxTemplateFilter filter)
{
    return (!HasAny(filter, hxtfMasterOnly) || candidate.templateId == kMasterTemplates) &&
           (!HasAny(filter, hxtfLabelsOnly) || candidate.kind == ShapeKind::Text);
}

IHxGraphObj* FaceOf(const ComPtr<GraphObject>& object)
{
    return object.Get();
}

} // namespace

const HXU::ClassEntry kGraphOverlayClass{CLSID_HxGraphOverlay, u"HxOvrMgr.HxGraphOverlay",
                                         Allocate<GraphOverlay>};

Appearance GraphOverlay::InitialAppearance(ShapeKind kind, LONG templateId) const
{
    Appearance appearance = Appearance::Defaults();
    // Goes from general to specific, so that later templates override earlier ones. For a circle
    // of set 3 the order is general, text and circle of set 0, then general, text and circle of
    // set 3. The text template lends its lettering only.
    for (const LONG set : {kMasterTemplates, templateId}) {
        ApplyTemplate(appearance, {set, ShapeKind::General}, Appearance::Scope::All);
        ApplyTemplate(appearance, {set, ShapeKind::Text}, Appearance::Scope::Lettering);
        ApplyTemplate(appearance, {set, kind}, Appearance::Scope::All);
    }
    return appearance;
}

void GraphOverlay::ApplyTemplate(Appearance& appearance, TemplateKey key,
                                 Appearance::Scope scope) const
{
    // A missing template is normal and leaves the appearance as it is.
    if (const auto found = templates_.find(key); found != templates_.end())
        appearance.Apply(found->second->Model().appearance, scope);
}

template <class Method, class... Arguments>
void GraphOverlay::Fire(Method event, GraphObject& object, Arguments... arguments)
{
    // A sink may remove the object, or let go of the overlay.
    const ComPtr<IHxGraphOverlay> overlay = this;
    const ComPtr<IHxGraphObj> subject = &object;
    events_.ForEachSink([&](IUnknown* sink) {
        (SinkCaller<_IHxGraphOverlayEvents>(sink)->*event)(overlay.Get(), subject.Get(),
                                                           arguments...);
    });
}

void GraphOverlay::AnnounceCreation(GraphObject& object)
{
    Fire(&_IHxGraphOverlayEvents::ObjectCreated, object);
}

void GraphOverlay::AnnounceGeometry(GraphObject& object)
{
    // The state that the client last put decides whether a geometry change counts as a step of a
    // drag or as a finished change.
    Fire(HasAny(state_, hxovDragging) ? &_IHxGraphOverlayEvents::ObjectDragged
                                      : &_IHxGraphOverlayEvents::ObjectChanged,
         object);
}

void GraphOverlay::AnnounceProperty(GraphObject& object, DISPID id)
{
    Fire(&_IHxGraphOverlayEvents::ObjectPropertyChanged, object, id);
}

void GraphOverlay::Delete(GraphObject& object)
{
    // Erasing from the map may drop the last reference, while shape, the event and LeaveOverlay
    // still need the object.
    const ComPtr<GraphObject> held = &object;
    const GraphShape& shape = object.Model();
    if (shape.IsTemplate())
        templates_.erase({shape.templateId, shape.kind});
    else if (objects_.erase(shape.id) != 0) // Otherwise a sink is removing it a second time.
        Fire(&_IHxGraphOverlayEvents::ObjectRemoved, object);
    object.LeaveOverlay();
}

void GraphOverlay::DropAll(Event event)
{
    // One at a time, so that an object that a sink removes meanwhile is reported once, while it
    // still knows its overlay, and one that a sink adds goes too.
    while (!objects_.empty()) {
        // With the object already out of the map, a Delete from a sink finds nothing to erase.
        // Starting again from begin() leaves no iterator that a sink could invalidate.
        const ComPtr<GraphObject> object = std::move(objects_.extract(objects_.begin()).mapped());
        Fire(event, *object);
        object->LeaveOverlay();
    }
}

void GraphOverlay::DropTemplates()
{
    // templates_ is already empty while the objects are let go; the old map lives until the loop
    // ends.
    for (const auto& [key, object] : std::exchange(templates_, {}))
        object->LeaveOverlay();
}

void GraphOverlay::FinalRelease() noexcept
{
    // ToHResult keeps a failure from escaping this noexcept function.
    ToHResult([&] { DropAll(&_IHxGraphOverlayEvents::ObjectDetached); });
    DropTemplates();
    Implements::FinalRelease();
}

OverlayContent GraphOverlay::Content() const
{
    OverlayContent content{settings_};
    content.shapes.reserve(templates_.size() + objects_.size());
    // Templates come first, then objects by rising identifier, which is the order that
    // DecodeOverlay demands and that suits the insertion hint in Replace.
    for (const auto& [key, object] : templates_)
        content.shapes.push_back(object->Model());
    for (const auto& [id, object] : objects_)
        content.shapes.push_back(object->Model());
    return content;
}

void GraphOverlay::Replace(OverlayContent content)
{
    // What a sink adds meanwhile goes too: its identifier may be among the new ones.
    DropAll(&_IHxGraphOverlayEvents::ObjectDetached);
    DropTemplates();

    settings_ = content.settings;
    for (GraphShape& shape : content.shapes) {
        const ComPtr<GraphObject> object = MakeGraphObject(*this, std::move(shape));
        // Read from the object, because shape has been moved from.
        const GraphShape& model = object->Model();
        object->MarkFinished();
        if (model.IsTemplate())
            templates_.emplace(TemplateKey{model.templateId, model.kind}, object);
        else
            objects_.emplace_hint(objects_.end(), model.id, object);
        // Never goes back. With lastId_ at 7, content numbered 1 to 3 leaves it there and the next
        // object gets 8; content that reaches 12 makes the next one 13.
        lastId_ = std::max(lastId_, model.id);
    }
}

HRESULT GraphOverlay::get_Item(LONG objectId, IHxGraphObj** object)
{
    return Guarded(kIdItem, [&] {
        Out(object) = nullptr;
        if (const auto found = objects_.find(objectId); found != objects_.end())
            found->second.CopyTo(object);
    });
}

HRESULT GraphOverlay::get__NewEnum(IUnknown** enumerator)
{
    return Guarded(kIdNewEnum, [&] {
        // The enumerator gets its own list, so objects added or removed during an enumeration do
        // not disturb it.
        std::vector<Variant> all;
        all.reserve(objects_.size());
        for (const auto& [id, object] : objects_)
            all.emplace_back(FaceOf(object));
        MakeEnumerator(std::move(all)).CopyTo(enumerator);
    });
}

HRESULT GraphOverlay::get_Count(LONG* count)
{
    return Guarded(kIdCount, [&] { Out(count) = static_cast<LONG>(objects_.size()); });
}

HRESULT GraphOverlay::get_Name(BSTR* name)
{
    return Guarded(kIdName, [&] { Out(name) = AllocBstr(HostItem() ? HostItem().Name() : u""); });
}

HRESULT GraphOverlay::get_IsMaster(VARIANT_BOOL* master)
{
    return Guarded(kIdIsMaster, [&] { Out(master) = ToVariantBool(isMaster_); });
}

HRESULT GraphOverlay::put_IsMaster(VARIANT_BOOL master)
{
    isMaster_ = master != VARIANT_FALSE;
    return S_OK;
}

HRESULT GraphOverlay::get_SnapToPixelCenters(VARIANT_BOOL* snap)
{
    return Guarded(kIdSnapToPixelCenters,
                   [&] { Out(snap) = ToVariantBool(settings_.snapToPixelCenters); });
}

HRESULT GraphOverlay::put_SnapToPixelCenters(VARIANT_BOOL snap)
{
    settings_.snapToPixelCenters = snap != VARIANT_FALSE;
    return S_OK;
}

HRESULT GraphOverlay::get_Style(IHxOverlayStyle** style)
{
    return Guarded(kIdStyle, [&] { Make<OverlayStyle>(*this).CopyTo(style); });
}

HRESULT GraphOverlay::get_State(hxOverlayState* state)
{
    return Guarded(kIdState, [&] { Out(state) = state_; });
}

HRESULT GraphOverlay::put_State(hxOverlayState state)
{
    state_ = state;
    return S_OK;
}

HRESULT GraphOverlay::CreateObject(BSTR className, LONG templateId, IHxGraphObj** object)
{
    return Guarded(kIdCreateObject, [&] {
        Out(object) = nullptr;
        const ShapeKind kind = KindOfClass(View(className));
        Require(kind != ShapeKind::General, E_INVALIDARG, "Only a template can be of this class.");
        Require(lastId_ < std::numeric_limits<LONG>::max(), hxheWrongState,
                "The overlay has no identifier left for another object.");

        // Identifiers only count up and are not reused after a removal. The new one is the largest
        // so far, which makes end() the right hint below.
        GraphShape shape(kind, ++lastId_, templateId);
        shape.appearance = InitialAppearance(kind, templateId);
        const ComPtr<GraphObject> created = MakeGraphObject(*this, std::move(shape));
        objects_.emplace_hint(objects_.end(), lastId_, created);
        created.CopyTo(object);
    });
}

HRESULT GraphOverlay::Template(BSTR className, LONG templateId, IHxGraphObj** result)
{
    return Guarded(kIdTemplate, [&] {
        Out(result) = nullptr;
        const TemplateKey key{templateId, KindOfClass(View(className))};
        // Asking for a template creates it, and from then on Templates lists it and Save stores
        // it. Unlike a new object, it does not start from InitialAppearance.
        if (!templates_.contains(key)) {
            GraphShape shape(key.second, GraphShape::kTemplateMark, templateId);
            templates_.emplace(key, MakeGraphObject(*this, std::move(shape)));
        }
        templates_.at(key).CopyTo(result);
    });
}

HRESULT GraphOverlay::Templates(hxTemplateFilter filter, IUnknown** enumerator)
{
    return Guarded(kIdTemplates, [&] {
        std::vector<Variant> chosen;
        for (const auto& [key, object] : templates_) {
            if (Passes(object->Model(), filter))
                chosen.emplace_back(FaceOf(object));
        }
        MakeEnumerator(std::move(chosen)).CopyTo(enumerator);
    });
}

HRESULT GraphOverlay::Clear()
{
    // Templates, settings and lastId_ stay as they are.
    return Guarded(kIdClear, [&] { DropAll(&_IHxGraphOverlayEvents::ObjectRemoved); });
}

HRESULT GraphOverlay::CopyFrom(IHxGraphOverlay* source)
{
    return Guarded(kIdCopyFrom, [&] {
        Require(source, E_POINTER);
        const ComPtr<GraphOverlay> other = ImplementationOf<GraphOverlay>(source);
        Require(other, hxheWrongInterface);
        // Copying an overlay onto itself would only detach and rebuild its objects.
        if (other.Get() != this)
            Replace(other->Content());
    });
}

HRESULT GraphOverlay::Save(IStream* stream)
{
    return Guarded(kIdSave, [&] { ByteStream(stream).Write(EncodeOverlay(Content())); });
}

HRESULT GraphOverlay::Load(IStream* stream)
{
    return Guarded(kIdLoad, [&] {
        const ByteStream in(stream);
        // Reads from the current position to the end: at 40 of 100 bytes that is 60. At 120 of
        // 100, min makes it 0 where the plain difference would fall below zero.
        const Bytes bytes = in.Read(in.Size() - std::min(in.Position(), in.Size()));
        // Decoding ends before Replace begins, so damaged content fails with the overlay
        // unchanged. Data without the signature, such as an empty stream, is no failure: it
        // detaches the objects but keeps templates and settings.
        if (std::optional<OverlayContent> content = DecodeOverlay(bytes))
            Replace(std::move(*content));
        else
            DropAll(&_IHxGraphOverlayEvents::ObjectDetached);
    });
}

HRESULT GraphOverlay::get_Options(hxOverlayOption mask, hxOverlayOption* options)
{
    return Guarded(kNoMember, [&] { Out(options) = hxOverlayOption(settings_.options) & mask; });
}

HRESULT GraphOverlay::put_Options(hxOverlayOption mask, hxOverlayOption options)
{
    // Bits outside the mask keep their value: stored 5, mask 6 and options 2 give (5 & ~6) | (2 &
    // 6) = 1 | 2 = 3.
    settings_.options = (hxOverlayOption(settings_.options) & ~mask) | (options & mask);
    return S_OK;
}

} // namespace hx::host
