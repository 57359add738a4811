#pragma once

#include "platform/automation/bstr.h"
#include "platform/com/unknown.h"

struct ITypeInfo;

/// Describes a record type and manages its instances. Records hold plain numbers only, so arrays
/// copy them as bytes. GetRecordInfoFromGuids (platform/typelib) makes one from a type library.
struct IRecordInfo : IUnknown {
    static constexpr IID kIid = hx::Guid("0000002F-0000-0000-C000-000000000046");
    using Base = IUnknown;

    virtual HRESULT RecordInit(void* record) = 0;
    virtual HRESULT RecordClear(void* record) = 0;
    virtual HRESULT RecordCopy(const void* source, void* target) = 0;
    virtual HRESULT GetGuid(GUID* guid) = 0;
    virtual HRESULT GetName(BSTR* name) = 0;
    virtual HRESULT GetSize(ULONG* size) = 0;
    virtual HRESULT GetTypeInfo(ITypeInfo** typeInfo) = 0;
    /// A new zeroed record, or null when memory runs out.
    virtual void* RecordCreate() = 0;
    virtual HRESULT RecordCreateCopy(const void* source, void** copy) = 0;
    virtual HRESULT RecordDestroy(void* record) = 0;
};
