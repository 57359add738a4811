#pragma once

#include "platform/com/enumerator.h"
#include "platform/storage/stream.h"

struct IEnumSTATSTG : hx::IEnum<IEnumSTATSTG, STATSTG> {
    static constexpr IID kIid = hx::Guid("0000000D-0000-0000-C000-000000000046");
};

/// A folder of streams and further storages. Names match without regard to case; one that is empty,
/// longer than 31 characters or holds any of / \ : ! is STG_E_INVALIDNAME.
struct IStorage : IUnknown {
    static constexpr IID kIid = hx::Guid("0000000B-0000-0000-C000-000000000046");
    using Base = IUnknown;

    virtual HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                 IStream** stream) = 0;
    virtual HRESULT OpenStream(LPCOLESTR name, void* reserved1, DWORD mode, DWORD reserved2,
                               IStream** stream) = 0;
    virtual HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                  IStorage** storage) = 0;
    virtual HRESULT OpenStorage(LPCOLESTR name, void* reserved1, DWORD mode, void* reserved2,
                                DWORD reserved3, IStorage** storage) = 0;

    /// On the root storage, replaces the file with what the tree now holds.
    virtual HRESULT Commit(DWORD flags) = 0;

    /// In the order of the file format: shorter names first.
    virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                 IEnumSTATSTG** elements) = 0;
    virtual HRESULT DestroyElement(LPCOLESTR name) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    virtual HRESULT Stat(STATSTG* statistics, DWORD flags) = 0;
};

inline constexpr IID IID_IStorage = IStorage::kIid;

/// The file appears, or is replaced, at the first Commit or when the storage is released.
HRESULT StgCreateDocfile(LPCOLESTR path, DWORD mode, DWORD reserved, IStorage** storage) noexcept;

/// A file of another kind is STG_E_FILEALREADYEXISTS, a damaged one STG_E_DOCFILECORRUPT.
HRESULT StgOpenStorage(LPCOLESTR path, void* reserved1, DWORD mode, void* reserved2,
                       DWORD reserved3, IStorage** storage) noexcept;
