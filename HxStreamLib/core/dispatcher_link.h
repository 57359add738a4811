#pragma once

#include "platform/automation/bstr.h"
#include "platform/com/unknown.h"

namespace hx::stream {

/// What a format object asks of the dispatcher that has aggregated it. It is private to the
/// library.
struct IDispatcherLink : IUnknown {
    static constexpr IID kIid = Guid("1CEBCFA2-3672-11D4-81D4-0001022B014F");
    using Base = IUnknown;

    /// The StorageSize among the cached properties; fails if there is none.
    virtual HRESULT GetCachedStorageSize(LONG* size) = 0;
    /// The file that the dispatcher had open when it was last closed.
    virtual HRESULT GetSavedFileName(BSTR* path) = 0;
};

} // namespace hx::stream
