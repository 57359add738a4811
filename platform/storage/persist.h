/*
 * Declares contracts only; the behaviour comes from whoever implements them. Two branches extend
 * the class identifier query, one bound to a single stream and the other to a whole storage, while
 * the property bag stands apart and exchanges values by name. Each interface carries its own kIid
 * and names its parent as Base.
 */
#pragma once

// The interfaces through which an object saves and loads itself.

#include "platform/com/unknown.h"

struct IStorage;
struct IStream;
struct VARIANT;

struct IPersist : IUnknown {
    static constexpr IID kIid = hx::Guid("0000010C-0000-0000-C000-000000000046");
    using Base = IUnknown;

    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

struct IPersistStream : IPersist {
    static constexpr IID kIid = hx::Guid("00000109-0000-0000-C000-000000000046");
    using Base = IPersist;

    /// S_OK when there are unsaved changes, else S_FALSE.
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    // With `clearDirty` FALSE, as when saving a copy, the object still counts as changed.
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULONGLONG* size) = 0;
};

struct IPersistStorage : IPersist {
    static constexpr IID kIid = hx::Guid("0000010A-0000-0000-C000-000000000046");
    using Base = IPersist;

    /// S_OK when there are unsaved changes, else S_FALSE.
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT InitNew(IStorage* storage) = 0;
    virtual HRESULT Load(IStorage* storage) = 0;
    virtual HRESULT Save(IStorage* storage, BOOL sameAsLoad) = 0;
    // Ends the period without writing that Save began.
    virtual HRESULT SaveCompleted(IStorage* storage) = 0;
    virtual HRESULT HandsOffStorage() = 0;
};

struct IPropertyBag : IUnknown {
    static constexpr IID kIid = hx::Guid("55272A00-42CB-11CE-8135-00AA004BB851");
    using Base = IUnknown;

    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IUnknown* errorLog) = 0;
    virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;
};
