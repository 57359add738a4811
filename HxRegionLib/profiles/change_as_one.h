#pragma once

#include "HxRegionLib/frame/notify_guard.h"
#include "common/objects/has_object.h"

namespace hx::region {

/// Makes a series of changes in silence, and announces them as one change of `member`. If they have
/// set the object's flag `isStale`, that is announced too, as a change of `staleMember`.
template <class Changes>
void ChangeAsOne(HXU::CHxHasObjectImpl& object, DISPID member, DISPID staleMember,
                 const bool& isStale, Changes changes)
{
    const bool wasStale = isStale;
    {
        const CNotifyGuard silence(object.ControllingUnknown());
        changes();
    }
    object.FireObjectNotify(member);
    if (isStale && !wasStale)
        object.FireObjectNotify(staleMember);
}

} // namespace hx::region
