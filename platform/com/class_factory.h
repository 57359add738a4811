#pragma once

#include "platform/com/object.h"

namespace hx {

/// Allocates an object of one class; the function that a class factory is made from.
using Allocator = ObjectRoot* (*)();

template <class Class>
ObjectRoot* Allocate()
{
    return new Class();
}

/// Gives the one object of a class that has only one.
using SoleInstance = ObjectRoot& (*)();

/// The class object of one class. It lives as long as its library and, like any class object, does
/// not keep the library loaded unless it is locked.
class ClassFactory final : public IClassFactory {
public:
    /// With `instance`, it hands out that object and allocates none.
    ClassFactory(Allocator allocate, std::atomic<LONG>& moduleLocks,
                 SoleInstance instance = nullptr)
        : allocate_(allocate), instance_(instance), moduleLocks_(moduleLocks)
    {
    }

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    Allocator allocate_;
    SoleInstance instance_;
    std::atomic<LONG>& moduleLocks_;
};

} // namespace hx
