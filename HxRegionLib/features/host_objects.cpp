/*
 * Asks the host that an owner belongs to for its engine, for names it accepts and for new objects,
 * with RequireHostEngine stopping an owner without a host before anything is created.
 */
#include "HxRegionLib/features/host_objects.h"

#include "common/host_access/application.h"
#include "common/host_access/extended_properties.h"

namespace hx::region {

api::Engine RequireHostEngine(IUnknown* owner)
{
    const api::Engine engine = HXU::GetHostEngine(owner);
    Require(engine, E_POINTER, "The object has no host.");
    return engine;
}

std::optional<std::u16string> FreeHostName(const api::Engine& engine,
                                           std::initializer_list<std::u16string_view> offers,
                                           const api::ObjMgrItem& parent,
                                           std::u16string_view prefix)
{
    const auto application = engine.As<api::HostApplication>();
    for (const std::u16string_view offer : offers) {
        std::u16string name;
        // Any answer but hxncRefused ends the search, so later offers are only fallbacks. The
        // result is what CheckName wrote, which may differ from the offer.
        if (application.CheckName(offer, parent, prefix, name) != hxncRefused)
            return name;
    }
    return std::nullopt;
}

std::u16string_view ProgIdOf(hxFeaturesType family)
{
    switch (family) {
    case hxftEmptyRegions:
        return u"HxRegionLib.HxRegions.1";
    case hxftEmptyLines:
        return u"HxRegionLib.HxLines.1";
    case hxftEmptyPoints:
        return u"HxRegionLib.HxPoints.1";
    // Every value without a case of its own ends here, so an unexpected family gives the overlay
    // class and no error.
    default:
        return u"HxOvrMgr.HxGraphOverlay";
    }
}

api::Unknown CreateObjectUnder(IUnknown* owner, std::u16string_view className)
{
    const api::ObjMgrItem parent = HXU::HostItemFromUnknown(owner);
    return RequireHostEngine(owner).CreateObject(className,
                                                 parent ? Variant(parent) : Variant::Missing());
}

} // namespace hx::region
