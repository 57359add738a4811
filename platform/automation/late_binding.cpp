#include "platform/automation/late_binding.h"

#include "platform/automation/error_info.h"
#include "platform/base/flags.h"
#include "platform/text/encoding.h"

#include <vector>

namespace hx {
namespace {

[[noreturn]] void ThrowException(EXCEPINFO& exception)
{
    ErrorDetails details = TakeDetails(exception);
    const std::string description = ToUtf8(details.description);
    if (!description.empty())
        SetThreadError(std::move(details));
    Throw(FAILED(exception.scode) ? exception.scode : DISP_E_EXCEPTION, description);
}

} // namespace

std::optional<DISPID> FindMember(IDispatch* object, std::u16string_view name)
{
    Require(object, E_POINTER);
    std::u16string terminated(name);
    LPOLESTR names[] = {terminated.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT result = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (result == DISP_E_UNKNOWNNAME)
        return std::nullopt;
    Check(result);
    return id;
}

DISPID DispatchMember::IdOn(IDispatch* object) const
{
    if (id_)
        return *id_;
    if (const std::optional<DISPID> id = FindMember(object, name_))
        return *id;
    Throw(DISP_E_UNKNOWNNAME, "The object has no member named \"" + ToUtf8(name_) + "\".");
}

Variant InvokeMember(IDispatch* object, DispatchMember member, WORD flags,
                     std::span<const Variant> arguments)
{
    Require(object, E_POINTER);
    const DISPID id = member.IdOn(object);
    const bool isPut = HasAny(flags, DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);

    std::vector<VARIANT> borrowed;
    borrowed.reserve(arguments.size());
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument)
        borrowed.push_back(argument->Get());
    DISPID valueName = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{borrowed.data(), isPut ? &valueName : nullptr,
                          static_cast<UINT>(borrowed.size()), isPut ? 1u : 0u};

    Variant value;
    EXCEPINFO exception{};
    const HRESULT result = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                          isPut ? nullptr : &value, &exception, nullptr);
    if (result == DISP_E_EXCEPTION)
        ThrowException(exception);
    Check(result);
    return value;
}

Variant CallMethod(IDispatch* object, DispatchMember member,
                   std::initializer_list<Variant> arguments)
{
    return InvokeMember(object, member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments);
}

Variant GetProperty(IDispatch* object, DispatchMember member,
                    std::initializer_list<Variant> indices)
{
    return InvokeMember(object, member, DISPATCH_PROPERTYGET, indices);
}

void PutProperty(IDispatch* object, DispatchMember member, const Variant& value)
{
    InvokeMember(object, member, DISPATCH_PROPERTYPUT, {&value, 1});
}

void PutProperty(IDispatch* object, DispatchMember member, std::initializer_list<Variant> indices,
                 const Variant& value)
{
    std::vector<Variant> arguments(indices);
    arguments.push_back(value);
    InvokeMember(object, member, DISPATCH_PROPERTYPUT, arguments);
}

} // namespace hx
