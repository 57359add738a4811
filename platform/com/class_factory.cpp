#include "platform/com/class_factory.h"

namespace hx {

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = detail::Answers<IClassFactory>(iid) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    return ToHResult([&] {
        Out(object) = nullptr;
        Require(!outer || (iid == IID_IUnknown && !instance_), CLASS_E_NOAGGREGATION);
        if (instance_)
            return instance_().ControllingUnknown()->QueryInterface(iid, object);
        ComPtr<IUnknown> created = ObjectRoot::Start(allocate_(), outer);
        // The object's first reference is to the IUnknown that a query for it would give.
        if (iid == IID_IUnknown) {
            *object = created.Detach();
            return S_OK;
        }
        return created->QueryInterface(iid, object);
    });
}

HRESULT ClassFactory::LockServer(BOOL lock)
{
    moduleLocks_ += lock ? 1 : -1;
    return S_OK;
}

} // namespace hx
