#pragma once

#include "platform/base/guid.h"
#include "platform/base/hresult.h"

/// The root of all interfaces. Each interface declares its own `kIid` and names the interface that
/// it extends as `Base`; one that goes by a second identifier also declares `kAliasIid`.
struct IUnknown {
    static constexpr IID kIid = hx::Guid("00000000-0000-0000-C000-000000000046");

    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    static constexpr IID kIid = hx::Guid("00000001-0000-0000-C000-000000000046");
    using Base = IUnknown;

    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

inline constexpr IID IID_IUnknown = IUnknown::kIid;
inline constexpr IID IID_IClassFactory = IClassFactory::kIid;
