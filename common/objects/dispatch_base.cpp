/*
 * Answers IDispatch calls in stages, each tried only when the one before does not know the member.
 * Names are resolved through the object's own table, then the operator type library, then
 * properties that scripts create by name. Calls go to the own table first and otherwise to the
 * extended property with the same identifier. The state for the later stages is made on first need
 * and kept with the object.
 */
#include "common/objects/dispatch_base.h"

#include "common/errors/messages.h"
#include "common/host_access/application.h"
#include "common/module/module.h"
#include "interfaces/host/error_log.h"
#include "platform/base/flags.h"
#include "platform/text/encoding.h"
#include "platform/typelib/library_view.h"
#include "platform/typelib/type_info.h"

#include <fmt/format.h>

namespace HXU {

namespace api = hx::api;

namespace {

constexpr WORD kAnyPut = DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;

// True for an assignment by reference whose single argument is a missing value; InvokeOwnMember
// then retries it with a null object.
bool AssignsNothing(WORD flags, const DISPPARAMS& arguments)
{
    return hx::HasAny(flags, DISPATCH_PROPERTYPUTREF) && arguments.cArgs == 1 &&
           hx::IsMissing(arguments.rgvarg[0]);
}

} // namespace

CHxDispatchBase::CHxDispatchBase(const DispatchIdentity& identity)
    : Implements(identity.table.iid, identity.errorClass), table_(identity.table)
{
}

HRESULT CHxDispatchBase::DescribeType(UINT index, ITypeInfo** typeInfo) noexcept
{
    if (index != 0)
        return DISP_E_BADINDEX;
    // The operator library's description comes first, so that callers also see the members added
    // by other libraries.
    if (const hx::typelib::TypeView* type = OperatorType())
        return hx::ToHResult([&] { TypeInfoOf(*type).CopyTo(typeInfo); });
    return hx::GetTypeInfo(table_, typeInfo);
}

HRESULT CHxDispatchBase::ResolveNames(std::span<LPOLESTR> names, DISPID* ids) noexcept
{
    HRESULT result = hx::GetIDsOfNames(table_, names.data(), names.size(), ids);
    if (SUCCEEDED(result))
        return result;
    if (const hx::typelib::TypeView* type = OperatorType())
        result = TypeInfoOf(*type)->GetIDsOfNames(names.data(), names.size(), ids);

    // The application is looked up only after both type descriptions have failed, since it is
    // needed just to create script properties.
    const api::HostApplication application = FAILED(result) ? GetApplication() : nullptr;
    if (!application)
        return result;
    result = hx::ToHResult([&] {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Names that were already resolved keep their identifiers; only the unknown ones
            // become script properties.
            if (ids[i] == DISPID_UNKNOWN)
                ids[i] = UserPropertyId(application, names[i] ? names[i] : u"");
        }
    });
    return FAILED(result) ? DISP_E_MEMBERNOTFOUND : S_OK;
}

HRESULT CHxDispatchBase::InvokeMember(IDispatch& self, const Call& call) noexcept
{
    if (!call.arguments)
        return E_POINTER;
    const HRESULT result = InvokeOwnMember(self, call);
    // Other failures are final, because the object's own member was found and has run. Identifiers
    // below 1, such as DISPID_NEWENUM, never reach the extended properties. The test of
    // OperatorType also guarantees the type that ReportPropertyFailure uses unchecked.
    if (result != DISP_E_MEMBERNOTFOUND || call.id < 1 || !OperatorType())
        return result;

    // What an earlier failure left behind must not pass for the source of this one.
    SetErrorInfo(0, nullptr);
    return hx::ToHResult([&] {
        try {
            return InvokeExtendedProperty(call);
        } catch (const hx::Error& error) {
            return ReportPropertyFailure(call, error);
        }
    });
}

hxConnectionAnswer CHxDispatchBase::MayBeReplacedBy(IUnknown* candidate)
{
    const hxConnectionAnswer answer = CHxHasObjectImpl::MayBeReplacedBy(candidate);
    hx::ComPtr<IUnknown> sameKind;
    // The base class has checked the general rules; a replacement must also offer this object's
    // own interface. The ComPtr releases the reference that the query adds.
    if (answer == hxcaAccepted &&
        FAILED(candidate->QueryInterface(ErrorInterface(), sameKind.PutVoid())))
        return hxcaWrongInterface;
    return answer;
}

void CHxDispatchBase::LogErrorSource(const hx::ErrorDetails& report, HRESULT code)
{
    const api::Engine engine = GetHostEngine();
    if (!engine)
        return;
    // The help context is written in hexadecimal, so 26 ends the line as "0x1a". Without a source
    // in the report, the object's error class stands in for it.
    const std::string line =
        fmt::format("{}\n{} {}.{}.0x{:x}", hx::ToUtf8(report.description),
                    hx::ToUtf8(GetHostMessageText(u"Error Source:", u"")),
                    report.source.empty() ? hx::ToString(ErrorClass()) : hx::ToUtf8(report.source),
                    hx::ToString(report.iid), report.helpContext);
    engine.ErrorLog().AddEntry(hx::FromUtf8(line), hxlsError, code, hxlaDeveloper);
}

/// The object's interface as the operator type library describes it, or null. A library that
/// cannot be loaded is tried again next time, since it may have been registered meanwhile.
const hx::typelib::TypeView* CHxDispatchBase::OperatorType()
{
    ByName& state = ByNameState();
    if (!state.operatorLibraryLoaded) {
        const auto* library = hx::typelib::TryOpenLibrary(OperatorLibraryPath());
        state.operatorLibraryLoaded = library != nullptr;
        // Once the library is open, a type it does not have is remembered as null and not looked
        // for again.
        state.operatorType = library ? library->FindType(ErrorInterface()) : nullptr;
    }
    return state.operatorType;
}

CHxDispatchBase::ByName& CHxDispatchBase::ByNameState()
{
    if (!byName_)
        byName_ = std::make_unique<ByName>();
    return *byName_;
}

DISPID CHxDispatchBase::UserPropertyId(const api::HostApplication& application, std::u16string name)
{
    const api::ObjMgrItem property =
        ExtendedProperty({.name = std::move(name), .category = u"User"});
    // An identifier below 1 means that the property has none yet. One given earlier is kept, so a
    // name resolves to the same number each time.
    if (property.Id() < 1) {
        DISPID& next = ByNameState().nextUserId;
        // Skips numbers for which the application already finds something at this item. The
        // counter stays with the object, so a later name starts from the last number given.
        while (application.GetService(next, HostItem()))
            ++next;
        property.SetId(next);
    }
    return property.Id();
}

// The call is taken by value because the retries below change its flags and arguments, which the
// caller must not see.
HRESULT CHxDispatchBase::InvokeOwnMember(IDispatch& self, Call call) const
{
    const auto invoke = [&] {
        return hx::Invoke(table_, &self, call.id, call.flags, call.arguments, call.result,
                          call.exception, call.badArgument);
    };
    const HRESULT result = invoke();

    // Some callers ask for the enumerator as a method although it is declared as a property, so it
    // is tried once more as a property.
    if (result == DISP_E_MEMBERNOTFOUND && call.id == DISPID_NEWENUM &&
        call.flags == DISPATCH_METHOD) {
        call.flags = DISPATCH_PROPERTYGET;
        return invoke();
    }
    if (result == DISP_E_TYPEMISMATCH && AssignsNothing(call.flags, *call.arguments)) {
        hx::Variant nothing(static_cast<IUnknown*>(nullptr));
        // Only the copy points to the null object. Both locals must outlive the second call, which
        // reads them through call.arguments.
        DISPPARAMS arguments = *call.arguments;
        arguments.rgvarg = &nothing;
        call.arguments = &arguments;
        call.flags = kAnyPut;
        return invoke();
    }
    return result;
}

HRESULT CHxDispatchBase::InvokeExtendedProperty(const Call& call)
{
    // Callers often combine method and property get: flags 3 leave 2, a get. A pure method call
    // leaves 0 and is refused below, as is get combined with put: 6 without the put bits still
    // leaves 2.
    const int kind = call.flags & ~DISPATCH_METHOD;
    if (kind == DISPATCH_PROPERTYGET) {
        Require(call.arguments->cArgs == 0, DISP_E_BADPARAMCOUNT);
        hx::Variant value = ExtendedProperty({call.id}).Value();
        // Script callers need IDispatch. VARIANT_NOVALUEPROP keeps the conversion from replacing
        // the object by its default property.
        if (value.IsObject())
            value = hx::ChangeType(value, VT_DISPATCH, VARIANT_NOVALUEPROP);
        if (call.result)
            *call.result = std::move(value);
        return S_OK;
    }
    if (kind == 0 || (kind & ~kAnyPut) != 0)
        return DISP_E_MEMBERNOTFOUND;
    Require(call.arguments->cArgs == 1, DISP_E_BADPARAMCOUNT);
    StoreExtendedProperty({call.id}, call.arguments->rgvarg[0]);
    return S_OK;
}

HRESULT CHxDispatchBase::ReportPropertyFailure(const Call& call, const hx::Error& error)
{
    // Without an exception record there is nowhere to put the details, so the member just counts
    // as not found.
    if (!call.exception)
        return DISP_E_MEMBERNOTFOUND;
    // An error that a deeper call left on the thread keeps its other fields; only its description
    // is replaced.
    hx::ErrorDetails details = hx::TakeThreadError().value_or(hx::ErrorDetails{});
    const hx::typelib::TypeView* type = byName_->operatorType;
    details.description = u"Cannot access property " + type->Model().name + u'.';
    if (const hx::typelib::Member* member = type->FindMember(call.id))
        details.description += member->name;
    if (!error.Detail().empty())
        details.description += u"\r\n" + hx::FromUtf8(error.Detail());
    hx::SetThreadError(std::move(details));
    return hx::ReportException(error.Code(), call.exception);
}

HRESULT CHxOperatorBase::OnObjectEvent(IHxObjMgrItem* item, LONG code, VARIANT data)
{
    // An exception from a derived class's handler becomes a result code here and does not reach
    // the host.
    return hx::ToHResult([&] { OnItemEvent(item, code, data); });
}

void CHxOperatorBase::OnItemEvent(const api::ObjMgrItem&, LONG, const VARIANT&) {}

} // namespace HXU
