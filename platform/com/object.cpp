#include "platform/com/object.h"

namespace hx {
namespace {

// While an object is torn down its count is kept far from zero, so that a reference taken and
// dropped meanwhile does not destroy it a second time.
constexpr ULONG kDying = 1U << 30;

} // namespace

ObjectRoot::ObjectRoot(std::atomic<LONG>& moduleLocks) : moduleLocks_(moduleLocks)
{
    ++moduleLocks_;
}

ObjectRoot::~ObjectRoot()
{
    --moduleLocks_;
}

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

HRESULT ObjectRoot::InnerUnknown::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    IUnknown* found = iid == IID_IUnknown ? this : owner_.FindInterface(iid);
    *object = found;
    if (!found)
        return ToHResult([&] { return owner_.QueryAggregate(iid, object); });
    found->AddRef();
    return S_OK;
}

void ObjectRoot::InnerUnknown::LastReleased() noexcept
{
    // No one else refers to the object now, so nothing need be ordered around the stores.
    references_.store(1, std::memory_order_relaxed);
    if (owner_.KeepForReuse())
        return;
    references_.store(kDying, std::memory_order_relaxed);
    owner_.FinalRelease();
    delete &owner_;
}

} // namespace hx
