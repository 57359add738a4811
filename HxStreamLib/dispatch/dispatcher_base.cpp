#include "HxStreamLib/dispatch/dispatcher_base.h"

#include "HxStreamLib/dispatch/format_directory.h"
#include "interfaces/host/image.h"
#include "platform/base/scope.h"

namespace hx::stream {
namespace {

/// What other programs know a storage with an image by. It is no class of this system.
constexpr CLSID kImageDocumentClass = Guid("00024846-0000-0000-C000-000000000046");
constexpr DISPID kNoHelpContext = 0;

} // namespace

DispatcherBase::DispatcherBase(const HXU::DispatchIdentity& identity) : Implements(identity)
{
    LoadOverlayFiles();
}

HRESULT DispatcherBase::InterfaceSupportsErrorInfo(REFIID iid)
{
    return iid == IID_IHxStream || session_.slot.SupportsErrorInfo(iid) ? S_OK : S_FALSE;
}

HRESULT DispatcherBase::GetClassID(CLSID* clsid)
{
    return Guarded(kNoHelpContext, [&] { Out(clsid) = kImageDocumentClass; });
}

HRESULT DispatcherBase::Load(IStorage* storage)
{
    return Guarded(kNoHelpContext, [&] {
        Require(storage, E_POINTER);
        return FindMainStream(storage) ? LoadFrom(storage) : S_OK;
    });
}

HRESULT DispatcherBase::Save(IStorage* storage, BOOL)
{
    return Guarded(kNoHelpContext, [&] {
        if (const HRESULT result = SaveTo(storage); FAILED(result))
            return result;
        Check(storage->SetClass(kImageDocumentClass));
        Storage(storage).Commit();
        return S_OK;
    });
}

HRESULT DispatcherBase::Load(IStream* stream)
{
    return Guarded(kNoHelpContext, [&] { return LoadFrom(stream); });
}

HRESULT DispatcherBase::Save(IStream* stream, BOOL)
{
    return Guarded(kNoHelpContext, [&] { return SaveTo(stream); });
}

HRESULT DispatcherBase::ContainedQueryInterface(REFIID iid, void** object)
{
    return ToHResult([&] {
        Out(object) = nullptr;
        return session_.slot.ContainedQueryInterface(iid, object);
    });
}

HRESULT DispatcherBase::GetCachedStorageSize(LONG* size)
{
    return ToHResult([&] {
        const Variant* cached = session_.cache.Lookup(IHxStream::kIdStorageSize);
        Require(cached, E_FAIL);
        Out(size) = cached->As<LONG>();
    });
}

HRESULT DispatcherBase::GetSavedFileName(BSTR* path)
{
    return ToHResult([&] {
        BSTR& result = Out(path);
        result = AllocBstr(session_.SavedFileName());
    });
}

HRESULT DispatcherBase::QueryAggregate(REFIID iid, void** object)
{
    return session_.slot.QueryFormatInterface(iid, object);
}

void DispatcherBase::FinalRelease() noexcept
{
    // Format objects may call their outer object as they go, so they go while that is whole.
    session_.slot.FreeAll();
    CleanupNotify();
}

HRESULT DispatcherBase::LoadFrom(IUnknown* source)
{
    Require(source, E_POINTER);
    const ScopeExit close([&] { ToHResult([&] { session_.Close(); }); });
    const HRESULT opened = session_.Open(Variant(source), hxSTREAM_READ);
    ComPtr<IHxImage> image;
    return FAILED(opened) ? opened : session_.Read(hxicfFromFile | hxicfHidden, image.Put());
}

HRESULT DispatcherBase::SaveTo(IUnknown* destination)
{
    Require(destination, E_POINTER);
    const ScopeExit close([&] { ToHResult([&] { session_.Close(); }); });
    const HRESULT opened = session_.Open(Variant(destination), hxSTREAM_WRITE);
    return FAILED(opened) ? opened : session_.Write(Variant::Missing());
}

} // namespace hx::stream
