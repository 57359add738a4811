#pragma once

#include "HxStreamLib/core/dispatcher_link.h"
#include "HxStreamLib/dispatch/dispatch_session.h"
#include "HxStreamLib/dispatch/stream_attributes.h"
#include "interfaces/HxStreamLib/contained_unknown.h"
#include "platform/storage/persist.h"

namespace hx::stream {

/// The dispatcher but for IHxStream: its lifetime, its aggregation and its persistence.
class DispatcherBase : public Implements<HXU::CHxOperatorBase, IPersistStorage, IPersistStream,
                                         IHxContainedUnknown, IDispatcherLink> {
public:
    explicit DispatcherBase(const HXU::DispatchIdentity& identity);

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) final;

    // IPersistStorage and IPersistStream move the image that the stream belongs to.
    HRESULT GetClassID(CLSID* clsid) final;
    HRESULT IsDirty() final { return S_OK; }
    HRESULT InitNew(IStorage*) final { return S_OK; }
    HRESULT Load(IStorage* storage) final;
    HRESULT Save(IStorage* storage, BOOL sameAsLoad) final;
    HRESULT SaveCompleted(IStorage*) final { return S_OK; }
    HRESULT HandsOffStorage() final { return S_OK; }
    HRESULT Load(IStream* stream) final;
    HRESULT Save(IStream* stream, BOOL clearDirty) final;
    HRESULT GetSizeMax(ULONGLONG*) final { return E_NOTIMPL; }

    // IHxContainedUnknown
    HRESULT ContainedQueryInterface(REFIID iid, void** object) final;
    HRESULT ContainedAddRef() final { return session_.slot.ContainedAddRef(); }
    HRESULT ContainedRelease() final { return session_.slot.ContainedRelease(); }

    // IDispatcherLink
    HRESULT GetCachedStorageSize(LONG* size) final;
    HRESULT GetSavedFileName(BSTR* path) final;

protected:
    HRESULT QueryAggregate(REFIID iid, void** object) final;
    void FinalRelease() noexcept final;

    DispatchSession session_{*this};
    AttributesLink attributes_;

private:
    HRESULT LoadFrom(IUnknown* source);
    HRESULT SaveTo(IUnknown* destination);
};

} // namespace hx::stream
