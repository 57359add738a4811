/*
 * Answers IDispatch calls from a DispatchTable. Names become identifiers, and an identifier with a
 * kind of access selects a member, sought in the interface first and then in its bases. An
 * Invocation carries one call: it sorts the caller's VARIANTs by parameter, binds each to an
 * address, calls through the table that declares the member, and copies values back on success.
 * Errors thrown inside Invoke and GetTypeInfo leave as HRESULTs.
 */
#include "platform/typelib/invoke.h"

#include "platform/automation/error_info.h"
#include "platform/base/scope.h"
#include "platform/text/strings.h"
#include "platform/typelib/bound_argument.h"
#include "platform/typelib/type_info.h"

#include <algorithm>
#include <vector>

namespace hx {
namespace {

using thunk::Member;
using thunk::Parameter;

/// A member, and the table of the interface that declares it.
struct FoundMember {
    // Needed beside the member, because a call names the member by its index in this very table,
    // not in the one where the search began.
    const DispatchTable* table = nullptr;
    const Member* member = nullptr;
};

template <class Predicate>
FoundMember FindIf(const DispatchTable& table, Predicate matches)
{
    // Goes from the derived interface to its bases, so a member declared again in a derived one
    // hides that of the base.
    for (const DispatchTable* level = &table; level; level = level->base) {
        const auto found = std::ranges::find_if(level->members, matches);
        if (found != level->members.end())
            return {level, &*found};
    }
    return {};
}

FoundMember FindAccessor(const DispatchTable& table, DISPID id, WORD kinds)
{
    // The accessors of a property may share an identifier, so the kind must match too. `kinds` is
    // a mask: DISPATCH_METHOD | DISPATCH_PROPERTYGET accepts either, and the first in the table
    // wins.
    return FindIf(table, [&](const Member& each) { return each.id == id && (each.kind & kinds); });
}

std::u16string_view NameView(const char16_t* name)
{
    return name ? name : u"";
}

DISPID ParameterId(const Member& member, std::u16string_view name)
{
    const auto parameters = member.Arguments();
    const auto found = std::ranges::find_if(
        parameters, [&](const Parameter& each) { return EqualsNoCase(each.name, name); });
    // The identifier of a parameter is its position, so the third has 2. MatchArguments relies on
    // this when it places named arguments.
    return found == parameters.end() ? DISPID_UNKNOWN : DISPID(found - parameters.begin());
}

bool IsWellFormed(const DISPPARAMS& arguments)
{
    // MatchArguments subtracts cNamedArgs from cArgs and indexes both arrays, which needs all
    // three conditions.
    return arguments.cNamedArgs <= arguments.cArgs && (arguments.cArgs == 0 || arguments.rgvarg) &&
           (arguments.cNamedArgs == 0 || arguments.rgdispidNamedArgs);
}

/// One late-bound call of a member.
class Invocation {
public:
    // parameterCount includes the parameter for the result, which Arguments() leaves out. Entries
    // of given_ start as null and stay so for the result and for arguments left out.
    Invocation(FoundMember found, DISPPARAMS& arguments, UINT* badArgument)
        : table_(*found.table),
          member_(*found.member),
          arguments_(arguments),
          badArgument_(badArgument),
          given_(member_.parameterCount),
          bound_(member_.parameterCount),
          addresses_(member_.parameterCount)
    {
    }

    HRESULT Run(IDispatch* object, VARIANT* result, EXCEPINFO* exception)
    {
        // All arguments are matched and bound before the call, so the member does not run when one
        // of them is unusable.
        MatchArguments();
        for (std::size_t i = 0; i < bound_.size(); ++i)
            Bind(i);

        // What an earlier failure left behind must not pass for this member's description.
        SetErrorInfo(0, nullptr);
        const std::size_t index = &member_ - table_.members.data();
        const HRESULT code =
            ToHResult([&] { return table_.call(object, index, addresses_.data()); });
        // After a failure nothing is written back and `result` stays as it was.
        if (FAILED(code))
            return ReportException(code, exception);

        for (thunk::BoundArgument& argument : bound_)
            argument.WriteBack();
        // The result is the last parameter, hence back(). A method without one yields an empty
        // Variant; a setter leaves `result` alone.
        if (result && !member_.IsSetter())
            *result = member_.Result() ? bound_.back().TakeValue() : Variant();
        return S_OK;
    }

private:
    void MatchArguments()
    {
        const auto parameters = member_.Arguments();
        const auto required = std::ranges::count_if(
            parameters, [](const Parameter& each) { return !each.Is(PARAMFLAG_FOPT); });
        // With three parameters, one of them optional, two or three arguments pass. This counts
        // only: a required parameter may still lack its argument, and then reaches Bind as null.
        Require(arguments_.cArgs >= required && arguments_.cArgs <= parameters.size(),
                DISP_E_BADPARAMCOUNT);
        Require(!member_.IsSetter() || (arguments_.cNamedArgs > 0 &&
                                        arguments_.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT),
                DISP_E_PARAMNOTFOUND);

        // Callers store arguments last to first, with the named ones in front. Of three arguments
        // with one named, rgvarg[2] is the first parameter, rgvarg[1] the second and rgvarg[0] the
        // named one.
        for (UINT i = 0; i < arguments_.cArgs - arguments_.cNamedArgs; ++i)
            given_[i] = &arguments_.rgvarg[arguments_.cArgs - 1 - i];
        for (UINT i = 0; i < arguments_.cNamedArgs; ++i) {
            const bool isNewValue = i == 0 && member_.IsSetter();
            // The new value of a property goes to the last parameter. In the other case a negative
            // identifier turns into a huge position, which the range check below refuses.
            const std::size_t position =
                isNewValue ? parameters.size() - 1 : arguments_.rgdispidNamedArgs[i];
            // Refuses a position past the end and one that already has its argument.
            if (position >= parameters.size() || given_[position]) {
                Blame(&arguments_.rgvarg[i]);
                Throw(DISP_E_PARAMNOTFOUND);
            }
            given_[position] = &arguments_.rgvarg[i];
        }
    }

    void Bind(std::size_t position)
    {
        // Runs only when Bind throws, since success dismisses it. For an argument left out it
        // reports no index.
        ScopeExit blame([&] { Blame(given_[position]); });
        addresses_[position] =
            bound_[position].Bind(member_.parameters[position], given_[position]);
        blame.Dismiss();
    }

    void Blame(const VARIANT* argument) const
    {
        // The index counts in the caller's array, thus in its reversed order.
        if (argument && badArgument_)
            *badArgument_ = static_cast<UINT>(argument - arguments_.rgvarg);
    }

    const DispatchTable& table_;
    const Member& member_;
    DISPPARAMS& arguments_;
    UINT* badArgument_;
    std::vector<VARIANT*> given_;
    std::vector<thunk::BoundArgument> bound_;
    std::vector<void*> addresses_;
};

/// `owner.Items(3)` stands for `owner.Items.Item(3)` when Items itself takes no argument.
bool IndexesResult(const Member& member, const DISPPARAMS& arguments)
{
    return member.kind == INVOKE_PROPERTYGET && arguments.cArgs > 0 && member.Arguments().empty() &&
           member.Result() && member.Result()->ValueType() == VT_DISPATCH;
}

} // namespace

HRESULT GetIDsOfNames(const DispatchTable& table, const LPOLESTR* names, UINT count,
                      DISPID* ids) noexcept
{
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    // Filled in advance, so every identifier is defined even if the member is not found.
    std::fill_n(ids, count, DISPID_UNKNOWN);

    const std::u16string_view name = NameView(names[0]);
    const Member* member =
        FindIf(table, [&](const Member& each) { return EqualsNoCase(each.name, name); }).member;
    if (!member)
        return DISP_E_UNKNOWNNAME;
    ids[0] = member->id;
    for (UINT i = 1; i < count; ++i)
        ids[i] = ParameterId(*member, NameView(names[i]));
    // A missing parameter does not end the search; the others still get their identifiers. The
    // member's own is left out of the count.
    return std::count(ids + 1, ids + count, DISPID_UNKNOWN) == 0 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT Invoke(const DispatchTable& table, IDispatch* object, DISPID id, WORD flags,
               DISPPARAMS* arguments, VARIANT* result, EXCEPINFO* exception,
               UINT* badArgument) noexcept
{
    if (!object || !arguments || !IsWellFormed(*arguments))
        return E_INVALIDARG;
    const FoundMember found = FindAccessor(table, id, flags);
    if (!found.member)
        return DISP_E_MEMBERNOTFOUND;

    return ToHResult([&] {
        if (!IndexesResult(*found.member, *arguments))
            return Invocation(found, *arguments, badArgument).Run(object, result, exception);

        // First the property is read without arguments, then the caller's arguments go to the
        // default member of the object it gave. `collection` keeps that object alive during the
        // second call. If it is null there is nothing to index, so the arguments count as too
        // many.
        DISPPARAMS none{};
        Variant collection;
        Check(Invocation(found, none, nullptr).Run(object, collection.Put(), exception));
        Require(collection.pdispVal, DISP_E_BADPARAMCOUNT);
        return collection.pdispVal->Invoke(DISPID_VALUE, IID_NULL, LOCALE_NEUTRAL,
                                           DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments,
                                           result, exception, badArgument);
    });
}

HRESULT GetTypeInfo(const DispatchTable& table, ITypeInfo** typeInfo) noexcept
{
    return ToHResult([&] {
        Out(typeInfo) = nullptr;
        const auto& [guid, majorVersion, minorVersion] = table.library;
        ComPtr<ITypeLib> library;
        Check(LoadRegTypeLib(guid, majorVersion, minorVersion, LOCALE_NEUTRAL, library.Put()));
        return library->GetTypeInfoOfGuid(table.iid, typeInfo);
    });
}

} // namespace hx
