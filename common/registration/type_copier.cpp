#include "common/registration/type_copier.h"

#include "common/registration/operator_member.h"
#include "interfaces/host/custom_data.h"
#include "interfaces/host/library.h"
#include "platform/automation/vartype.h"
#include "platform/base/error.h"

#include <algorithm>
#include <utility>

namespace HXU {

using namespace hx::typelib;

namespace {

/// Every script has these anyway: OLE Automation, the scripting runtime and its extensibility.
constexpr GUID kSystemLibraries[] = {kOleLibraryId,
                                     hx::Guid("000204EF-0000-0000-C000-000000000046"),
                                     hx::Guid("0002E157-0000-0000-C000-000000000046")};

constexpr std::u16string_view kApplicationClass = u"HxApplication";

/// Only aliases that form a circle get this far.
constexpr int kMaxAliasChain = 32;

bool IsCopied(const TypeView& type, int aliasesFollowed = 0)
{
    hx::Require(aliasesFollowed < kMaxAliasChain, TYPE_E_INVDATAREAD);
    const Type& model = type.Model();
    if ((model.flags & TYPEFLAG_FRESTRICTED) || model.kind == TKIND_UNION ||
        std::ranges::count(kSystemLibraries, type.Owner().Model().guid) != 0)
        return false;
    if (model.kind == TKIND_RECORD)
        return model.guid != GUID_NULL;
    if (model.kind == TKIND_ALIAS && model.aliased.vt == VT_USERDEFINED)
        return IsCopied(type.Owner().Resolve(model.aliased.ref), aliasesFollowed + 1);
    return true;
}

const GUID& IidOf(const HxOperatorInterface& entry)
{
    return entry.newType.guid;
}

/// What interfaces and classes keep of their source.
void CopyAttributes(const Type& source, Type& copy)
{
    copy.guid = source.guid;
    copy.flags = source.flags;
    copy.doc = source.doc;
    copy.helpContext = source.helpContext;
    copy.custom = source.custom;
    copy.custom.Remove(kPrivateDataKey);
}

} // namespace

bool HxOperatorInterface::AddMember(const Member& accessor, const TypeView& from)
{
    const auto known = std::ranges::find(members, accessor.id, &HxAddedMember::id);
    if (known != members.end()) {
        known->kinds |= accessor.kind;
        return false;
    }
    members.push_back({accessor.id, &from, accessor.kind});
    return true;
}

bool HxOperatorInterface::RemoveMember(MEMBERID id)
{
    return std::erase_if(members, [&](const HxAddedMember& member) { return member.id == id; }) > 0;
}

HxOperatorInterface* HxTypeCopier::FindInterface(const GUID& iid)
{
    const auto found = std::ranges::find(interfaces_, iid, IidOf);
    return found == interfaces_.end() ? nullptr : &*found;
}

HxOperatorInterface& HxTypeCopier::GetInterface(const TypeView& source)
{
    if (HxOperatorInterface* known = FindInterface(source.Model().guid))
        return *known;

    Type& copy = target_.Add(TKIND_DISPATCH, source.Model().name);
    CopyAttributes(source.Model(), copy);
    copy.flags &= ~(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION);
    copy.implemented = {{{kOleLibraryId, u"IDispatch"}}};

    const GUID& origin = source.Owner().Model().guid;
    if (&source.Owner() != previous_ && origin != LIBID_HxImageLib)
        copy.custom.Set(kOriginKey, GuidText(origin));
    return interfaces_.emplace_back(HxOperatorInterface{source, copy});
}

void HxTypeCopier::RemoveInterface(const GUID& iid)
{
    const auto entry = std::ranges::find(interfaces_, iid, IidOf);
    if (entry != interfaces_.end()) {
        target_.Remove(entry->source.Model().name);
        interfaces_.erase(entry);
    }
}

void HxTypeCopier::Write(HxOperatorInterface& entry)
{
    if (std::exchange(entry.written, true))
        return;

    const TypeView& source = entry.source;
    for (const Member& member : source.Members()) {
        if (&source.Owner() == previous_ && member.custom.Find(kOriginKey)) {
            entry.AddMember(member, source);
            continue;
        }
        Function function = Copy(member);
        if (member.declaredIn != &source)
            function.custom = {};
        entry.newType.functions.push_back(std::move(function));
    }
    for (const TypeView* coclass : source.Owner().ClassesWithDefault(source))
        Copy(*coclass);
}

TypeRef HxTypeCopier::Copy(const TypeView& source)
{
    const Type& model = source.Model();
    if (target_.Find(model.name))
        return {GUID_NULL, model.name};
    if (!IsCopied(source))
        return target_.ReferTo(source);

    if (model.kind == TKIND_INTERFACE || model.kind == TKIND_DISPATCH) {
        HxOperatorInterface& entry = GetInterface(source);
        Write(entry);
        return {GUID_NULL, entry.newType.name};
    }
    if (model.kind == TKIND_COCLASS)
        CopyClass(source);
    else
        CopyDataType(source);
    return {GUID_NULL, model.name};
}

Function HxTypeCopier::Copy(const Member& source)
{
    Function copy = source;
    for (Parameter& parameter : copy.parameters)
        Repoint(parameter.type, source.declaredIn->Owner());
    Repoint(copy.result, source.declaredIn->Owner());
    return copy;
}

void HxTypeCopier::Repoint(TypeDesc& type, const LibraryView& from)
{
    if (type.vt == VT_USERDEFINED)
        type.ref = Copy(from.Resolve(type.ref));
}

void HxTypeCopier::CopyClass(const TypeView& source)
{
    Type& copy = target_.Add(TKIND_COCLASS, source.Model().name);
    CopyAttributes(source.Model(), copy);
    if (copy.name == kApplicationClass)
        copy.flags |= TYPEFLAG_FAPPOBJECT;

    for (const auto& [ref, flags] : source.Model().implemented) {
        if (flags & IMPLTYPEFLAG_FDEFAULT)
            copy.implemented.push_back({Copy(source.Owner().Resolve(ref)), flags});
    }
}

void HxTypeCopier::CopyDataType(const TypeView& source)
{
    const Type& model = source.Model();
    Type& copy = target_.Add(model.kind, model.name);
    copy.flags = model.flags;
    copy.guid = model.kind == TKIND_RECORD ? model.guid : GUID_NULL;
    copy.variables = model.variables;
    copy.aliased = model.aliased;

    for (Variable& variable : copy.variables)
        Repoint(variable.type, source.Owner());
    Repoint(copy.aliased, source.Owner());
}

} // namespace HXU
