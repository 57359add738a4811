/*
 * Ties an operator's context to the host engine, either on connection or on demand before it, and
 * offers the operator's cached image as a variant.
 */
#include "HxAlignLib/frame/align_operator.h"

#include "common/host_access/application.h"
#include "interfaces/host/item.h"

namespace hx::align {

Variant CHxAlignOperator::OwnImage() const
{
    const api::Image image = CachedImage();
    return image ? Variant(image) : Variant::Missing();
}

void CHxAlignOperator::ConnectEngine()
{
    // An engine that is already set stays; only `ConnectTo` replaces it.
    if (!context_.HasHostEngine())
        context_.SetHostEngine(HXU::GetHostEngine(HostItem() ? HostItem().Get() : nullptr));
}

void CHxAlignOperator::ConnectTo(const api::ObjMgrItem& item)
{
    CHxImageOperator::ConnectTo(item);
    context_.SetHostEngine(HXU::GetHostEngine(item.Get()));
}

} // namespace hx::align
