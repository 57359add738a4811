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

api::Unknown CreateObjectUnder(IUnknown* owner, std::u16string_view className)
{
    const api::ObjMgrItem parent = HXU::HostItemFromUnknown(owner);
    return RequireHostEngine(owner).CreateObject(className,
                                                 parent ? Variant(parent) : Variant::Missing());
}

} // namespace hx::region
