/*
 * Creates the library's own overlay below a features object and prepares the templates from which
 * objects in it are drawn. CreateOverlayByName finds a free name, has the host create the overlay,
 * sets its state and options, and then sets up its master templates from the kind of features.
 * ApplyDefaultShapes serves both that first setup and later option changes, and CopyTemplates
 * carries templates from one overlay to another.
 */
#include "HxRegionLib/features/display/overlay_setup.h"

#include "HxRegionLib/features/host_objects.h"
#include "common/host_access/application.h"
#include "interfaces/host/graph_object.h"
#include "interfaces/host/graph_shapes.h"
#include "interfaces/host/item.h"
#include "interfaces/host/object_link.h"
#include "platform/automation/enum_variant.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"

namespace hx::region {
namespace {

constexpr std::u16string_view kFallbackName = u"DefaultsOverlay";
constexpr LONG kMasterTemplates = 0;
constexpr LONG kFeatureLayer = 9;
constexpr LONG kFeatureColor = RGB(255, 0, 0);
constexpr double kLabelPoints = 15;

// The empty value clears both style bits named in the mask. Border and fill share one colour, but
// the fill style is hollow.
void SetupGeneralTemplate(const api::GraphObj& general)
{
    general.SetStyle(hxgsVisible | hxgsScalesWithZoom, hxgsNone);
    general.SetBorderColor(kFeatureColor);
    general.SetFillColor(kFeatureColor);
    general.SetFillStyle(hxgfHollow);
    general.SetHasBorder(true);
}

void SetupTextTemplate(const api::GraphObj& object)
{
    object.SetFillStyle(hxgfTranslucent);
    object.SetHasBorder(false);

    const auto text = object.As<api::GraphObjText>();
    text.SetAutoSize(true);
    text.SetTextColor(kFeatureColor);
    // The font is rebuilt from a description of the present one, so that only the size changes, to
    // 15 points.
    FontDescription font = DescribeFont(text.Font().Get());
    font.points = kLabelPoints;
    text.SetFont(MakeFont(font));
}

void SetupOverlayTemplates(const api::GraphOverlay& overlay, const CHxFeaturesData& data)
{
    SetupGeneralTemplate(overlay.Template(kGraphObjClass, kMasterTemplates));
    SetupTextTemplate(overlay.Template(kGraphObjTextClass, kMasterTemplates));
    overlay.Template(kGraphObjPointClass, kMasterTemplates)
        .As<api::GraphObjPoint>()
        .SetShape(data.FamilyType() == hxftEmptyLines ? hxgpDiagonalCross : hxgpCross);
    // Points get no polygon setup. For the others the polygon is closed for regions and open for
    // lines.
    if (!data.IsPoints()) {
        const api::GraphObj polygon = overlay.Template(kGraphObjPolyClass, kMasterTemplates);
        polygon.As<api::GraphObjPoly>().SetClosed(data.IsRegions());
        polygon.SetStyle(hxgsRotatable, hxgsRotatable);
    }
    // All four shape options are passed as changed, so each template gets a definite state
    // whatever the host's defaults are.
    ApplyDefaultShapes(overlay, kMasterTemplates, data, kDefaultShapeOptions);
}

} // namespace

api::GraphOverlay CreateOverlayByName(IUnknown& features, const CHxFeaturesData& data,
                                      std::u16string_view name)
{
    const api::Engine engine = HXU::GetHostEngine(&features);
    // The features object's place in the host's tree serves both the search for a free name and
    // the creation below it.
    const api::ObjMgrItem parent = api::HasObject::Query(&features).Object();
    // The client's name is tried along with the fallback; if neither yields a free name, the
    // overlay is created with an empty one.
    const std::u16string freeName =
        FreeHostName(engine, {name, kFallbackName}, parent).value_or(u"");
    const auto overlay =
        engine.CreateObject(ProgIdOf(hxftGraphOverlay), parent, freeName).As<api::GraphOverlay>();

    overlay.As<api::HasObject>().SetStateFlags(hxosItemHeld | hxosPinned);
    overlay.SetIsMaster(false);
    overlay.Style().SetLayer(kFeatureLayer);
    overlay.As<api::OverlayOptions>().SetOptions(hxooPrivate | hxooShownMask,
                                                 hxooPrivate | hxooShownWithParent);
    SetupOverlayTemplates(overlay, data);
    return overlay;
}

// `changed` selects what is touched, and the data supplies the new values. With only
// hxofDefaultSquare in it, both box templates get their square setting, while their rotation and
// the ellipse stay as they are.
void ApplyDefaultShapes(const api::GraphOverlay& overlay, LONG templateId,
                        const CHxFeaturesData& data, hxOptionFlags changed)
{
    if (!data.IsRegions())
        return;
    const auto shape = [&](std::u16string_view name) { return overlay.Template(name, templateId); };
    // Yields only the new value of the bit; the mask in each SetStyle call confines the change to
    // hxgsRotatable.
    const auto rotatable = [&](hxOptionFlags option) {
        return data.HasOption(option) ? hxgsRotatable : hxgsNone;
    };

    if (HasAny(changed, hxofDefaultFreeEllipse))
        shape(kGraphObjEllipseClass).SetStyle(hxgsRotatable, rotatable(hxofDefaultFreeEllipse));
    if (HasAny(changed, hxofDefaultCircle)) {
        shape(kGraphObjEllipseClass)
            .As<api::GraphObjEllipse>()
            .SetCircular(data.HasOption(hxofDefaultCircle));
    }
    // Rounded and plain rectangles are separate templates, but follow the same two options.
    for (const std::u16string_view box : {kGraphObjRRectClass, kGraphObjRectClass}) {
        if (HasAny(changed, hxofDefaultFreeBox))
            shape(box).SetStyle(hxgsRotatable, rotatable(hxofDefaultFreeBox));
        if (HasAny(changed, hxofDefaultSquare))
            shape(box).As<api::GraphObjRect>().SetSquare(data.HasOption(hxofDefaultSquare));
    }
}

void CopyTemplates(const api::GraphOverlay& source, const api::GraphOverlay& target)
{
    // Templates are matched by class name and identifier. Those of the target that have no match
    // in the source are not touched.
    for (const Variant& element : Enumerate(source.Templates().Raw())) {
        const auto original = api::GraphObj::Query(element);
        target.Template(original.ClassName(), original.TemplateID()).ImportProperties(original);
    }
}

} // namespace hx::region
