#include "platform/com/object.h"

#include <cstddef>

namespace hx {
namespace {

// While an object is torn down its count is kept far from zero, so that a reference taken and
// dropped meanwhile does not destroy it a second time.
constexpr ULONG kDying = 1U << 30;

} // namespace

ComPtr<IUnknown> ObjectRoot::Start(ObjectRoot* object, IUnknown* outer)
{
    auto inner = ComPtr<IUnknown>::Attach(&object->inner_);
    if (outer)
        object->controlling_ = outer;
    object->FinalConstruct();
    return inner;
}

HRESULT ObjectRoot::QueryAggregate(REFIID, void**)
{
    return E_NOINTERFACE;
}

ObjectRoot& ObjectRoot::InnerUnknown::Owner()
{
    // ObjectRoot has no virtual base, so the member lies at the same place in every object.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr std::size_t kPlace = offsetof(ObjectRoot, inner_);
#pragma GCC diagnostic pop
    return *reinterpret_cast<ObjectRoot*>(reinterpret_cast<char*>(this) - kPlace);
}

HRESULT ObjectRoot::InnerUnknown::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    ObjectRoot& owner = Owner();
    IUnknown* found = iid == IID_IUnknown ? this : owner.FindInterface(iid);
    *object = found;
    if (!found)
        return ToHResult([&] { return owner.QueryAggregate(iid, object); });
    found->AddRef();
    return S_OK;
}

void ObjectRoot::InnerUnknown::LastReleased() noexcept
{
    // No one else refers to the object now, so nothing need be ordered around the stores.
    references_.store(1, std::memory_order_relaxed);
    ObjectRoot& owner = Owner();
    if (owner.KeepForReuse())
        return;
    references_.store(kDying, std::memory_order_relaxed);
    owner.FinalRelease();
    delete &owner;
}

} // namespace hx
