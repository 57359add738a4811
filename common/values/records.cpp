#include "common/values/records.h"

#include "common/values/variant.h"
#include "interfaces/HxRecordLib/library.h"
#include "platform/base/scope.h"
#include "platform/typelib/type_info.h"

#include <array>
#include <mutex>

namespace HXU {
namespace {

constexpr ULONG kMajorVersion = 1;
constexpr ULONG kMinorVersion = 0;

VARTYPE FieldType(ITypeInfo& record, UINT index)
{
    VARDESC* field = nullptr;
    hx::Check(record.GetVarDesc(index, &field));
    const hx::ScopeExit release([&] { record.ReleaseVarDesc(field); });
    return field->elemdescVar.tdesc.vt;
}

UINT FieldCount(ITypeInfo& record)
{
    TYPEATTR* attributes = nullptr;
    hx::Check(record.GetTypeAttr(&attributes));
    const hx::ScopeExit release([&] { record.ReleaseTypeAttr(attributes); });
    return attributes->cVars;
}

VARTYPE TypeFromStructure(IRecordInfo& record)
{
    hx::ComPtr<ITypeInfo> type;
    hx::Check(record.GetTypeInfo(type.Put()));
    const UINT count = FieldCount(*type);
    if (count == 0)
        return VT_RECORD;

    const VARTYPE component = FieldType(*type, 0);
    for (UINT field = 1; field < count; ++field) {
        if (FieldType(*type, field) != component)
            return VT_RECORD;
    }
    return TypeOfRecordLayout({component, count});
}

} // namespace

IRecordInfo& RecordInfoOfType(VARTYPE type)
{
    static std::mutex mutex;
    static std::array<hx::ComPtr<IRecordInfo>, kAffineTransform - kLongPoint + 1> loaded;

    const GUID guid = RecordGuidOfType(type);
    const std::lock_guard lock(mutex);
    hx::ComPtr<IRecordInfo>& record = loaded[hx::BaseType(type) - kLongPoint];
    if (!record) {
        hx::Check(GetRecordInfoFromGuids(LIBID_HxRecordLib, kMajorVersion, kMinorVersion,
                                         LOCALE_NEUTRAL, guid, record.Put()));
    }
    return *record;
}

hx::ComPtr<IRecordInfo> GetRecordInfo(const VARIANT& value)
{
    const VARIANT view = hx::Dereferenced(value);
    if (view.vt == VT_RECORD)
        return view.pRecInfo;
    hx::ComPtr<IRecordInfo> record;
    hx::Check(SafeArrayGetRecordInfo(hx::ArrayOf(view), record.Put()));
    return record;
}

VARTYPE TypeOfRecord(IRecordInfo& record, bool fromStructure)
{
    GUID guid{};
    hx::Check(record.GetGuid(&guid));
    const VARTYPE type = TypeOfRecordGuid(guid);
    return type == VT_RECORD && fromStructure ? TypeFromStructure(record) : type;
}

void CreateRecordArray(VARIANT& target, VARTYPE type, const void* data, std::size_t count,
                       bool forceArray)
{
    IRecordInfo& record = RecordInfoOfType(type);
    if (count == 1 && !forceArray)
        MakeRecordVariant(target, data, &record);
    else
        MoveVariant(target, CreateArray(type, count, data));
}

void MakeRecordVariant(VARIANT& target, const void* data, IRecordInfo* record)
{
    hx::Require(record, E_POINTER);
    MoveVariant(target, hx::Variant::Record(*record, data));
}

} // namespace HXU
