#include "common/objects/notify_registration.h"

#include "interfaces/host/object_link.h"

namespace hx {

void NotifyRegistration::AttachNotifySource(const api::ObjMgrItem& item)
{
    if (item == source_)
        return;
    Detach();
    if (item)
        cookie_ = item.Advise(&sink_);
    source_ = item;
}

void NotifyRegistration::Detach() noexcept
{
    if (const api::ObjMgrItem source = std::exchange(source_, nullptr))
        source->Unadvise(std::exchange(cookie_, 0));
}

} // namespace hx
