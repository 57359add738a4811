/*
 * Describes records to COM as blocks of memory of a fixed size, which can be cleared and copied
 * byte by byte. GetRecordInfoFromGuids finds the type in a registered library, and RecordInfoOf
 * admits it only if its layout is plain, a condition that the methods of RecordInfo rely on
 * without checking again. Records from RecordCreate and RecordCreateCopy lie on the C heap and
 * have to go back through RecordDestroy.
 */
#include "platform/automation/record_info.h"

#include "platform/com/object.h"
#include "platform/typelib/layout.h"
#include "platform/typelib/type_info.h"

#include <cstdlib>
#include <cstring>

namespace hx::typelib {
namespace {

class RecordInfo final : public Implements<IRecordInfo> {
public:
    // The library must already be held by a shared_ptr, or shared_from_this throws. Sharing it
    // keeps `type_`, which lies inside it, valid for as long as a caller holds this object.
    RecordInfo(const TypeView& type, ULONG size)
        : library_(type.Owner().shared_from_this()), type_(type), size_(size)
    {
    }

    HRESULT RecordInit(void* record) override
    {
        if (!record)
            return E_INVALIDARG;
        std::memset(record, 0, size_);
        return S_OK;
    }

    // The fields of a plain record own nothing, so there is nothing to release before the zeros
    // are written.
    HRESULT RecordClear(void* record) override { return RecordInit(record); }

    HRESULT RecordCopy(const void* source, void* target) override
    {
        if (!source || !target)
            return E_INVALIDARG;
        // memmove, since source and target may be the same record or overlap.
        std::memmove(target, source, size_);
        return S_OK;
    }

    HRESULT GetGuid(GUID* guid) override
    {
        return ToHResult([&] { Out(guid) = type_.Model().guid; });
    }

    HRESULT GetName(BSTR* name) override
    {
        return ToHResult([&] {
            // Set first, so that the caller finds null if the allocation fails.
            Out(name) = nullptr;
            *name = AllocBstr(type_.Model().name);
        });
    }

    HRESULT GetSize(ULONG* size) override
    {
        return ToHResult([&] { Out(size) = size_; });
    }

    HRESULT GetTypeInfo(ITypeInfo** typeInfo) override
    {
        return ToHResult([&] { TypeInfoOf(type_).CopyTo(typeInfo); });
    }

    // The zeros of calloc leave a new record in the state that RecordInit gives.
    void* RecordCreate() override { return std::calloc(1, size_); }

    HRESULT RecordCreateCopy(const void* source, void** copy) override
    {
        if (!source || !copy)
            return E_INVALIDARG;
        *copy = RecordCreate();
        return *copy ? RecordCopy(source, *copy) : E_OUTOFMEMORY;
    }

    HRESULT RecordDestroy(void* record) override
    {
        std::free(record);
        return S_OK;
    }

private:
    std::shared_ptr<const LibraryView> library_;
    const TypeView& type_;
    ULONG size_;
};

} // namespace

ComPtr<IRecordInfo> RecordInfoOf(const TypeView& record)
{
    const Layout layout = LayoutOf(record);
    // A field that owns a resource would end up with two owners after a copy of its bytes, so such
    // records are refused here.
    Require(record.Model().kind == TKIND_RECORD && layout.isPlain, TYPE_E_WRONGTYPEKIND);
    return Make<RecordInfo>(record, layout.size);
}

} // namespace hx::typelib

HRESULT GetRecordInfoFromGuids(REFGUID library, ULONG majorVersion, ULONG minorVersion, LCID,
                               REFGUID record, IRecordInfo** recordInfo) noexcept
{
    using namespace hx::typelib;
    return hx::ToHResult([&] {
        hx::Out(recordInfo) = nullptr;
        const TypeView* type =
            OpenRegisteredLibrary(library, majorVersion, minorVersion).FindType(record);
        hx::Require(type, TYPE_E_ELEMENTNOTFOUND);
        RecordInfoOf(*type).CopyTo(recordInfo);
    });
}
