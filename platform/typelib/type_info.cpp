/*
 * Presents a type of a library as ITypeInfo2. A dual interface has two faces: the dispatch view
 * lists the members of the interface and its bases in late-bound form, the method table only its
 * own functions as declared. Descriptions name other types by HREFTYPE, an index into a list that
 * Remember fills and GetRefTypeInfo resolves, so such a number means something only to the object
 * that gave it. Descriptions are allocated here and have to come back through the matching Release
 * method.
 */
#include "platform/typelib/type_info.h"

#include "platform/base/numeric.h"
#include "platform/com/object.h"
#include "platform/typelib/descriptors.h"
#include "platform/typelib/layout.h"
#include "platform/typelib/library_view.h"

#include <algorithm>

namespace hx::typelib {
namespace {

/// Which of its two descriptions a dual interface shows. Other types have only one.
enum class Half { Dispatch, MethodTable };

// A missing key yields an empty VARIANT and no error.
Variant ValueOrEmpty(const CustomData& custom, REFGUID key)
{
    const Value* value = custom.Find(key);
    return value ? ToVariant(*value) : Variant();
}

// PARAMFLAG_FOPT alone passes; together with PARAMFLAG_FHASDEFAULT it doesn't.
bool IsOptionalWithoutDefault(const Parameter& parameter)
{
    return (parameter.flags & (PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT)) == PARAMFLAG_FOPT;
}

// The position, counted from zero, serves as the identifier of a named argument: in f(width,
// height), the name "Height" gives 1.
MEMBERID ParameterPosition(const Function& function, std::u16string_view name)
{
    const auto found = std::ranges::find_if(function.parameters, [&](const Parameter& parameter) {
        return EqualsNoCase(parameter.name, name);
    });
    if (found == function.parameters.end())
        return DISPID_UNKNOWN;
    return static_cast<MEMBERID>(found - function.parameters.begin());
}

class TypeInfo final : public Implements<ITypeInfo2, Implementation<TypeInfo>> {
public:
    static constexpr IID kImplementationIid = Guid("6E0B7C52-1F4A-4D0B-9C57-52A1B3E4D801");

    // `half` matters for a dual interface alone; any other type keeps the kind of its model. Code
    // that decides what to show has to ask kind_, since model_.kind remains TKIND_INTERFACE for
    // both halves.
    TypeInfo(const TypeView& type, Half half)
        : library_(type.Owner().shared_from_this()),
          type_(type),
          model_(type.Model()),
          kind_(model_.IsDual() && half == Half::Dispatch ? TKIND_DISPATCH : model_.kind)
    {
    }

    const TypeView& View() const { return type_; }

    HRESULT GetTypeAttr(TYPEATTR** attributes) override;
    HRESULT GetFuncDesc(UINT index, FUNCDESC** function) override;
    HRESULT GetVarDesc(UINT index, VARDESC** variable) override;
    HRESULT GetNames(MEMBERID id, BSTR* names, UINT capacity, UINT* count) override;
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* reference) override;
    HRESULT GetImplTypeFlags(UINT index, INT* flags) override;
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
    HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                   EXCEPINFO* exception, UINT* badArgument) override;
    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                             BSTR* helpFile) override;
    HRESULT GetRefTypeInfo(HREFTYPE reference, ITypeInfo** typeInfo) override;
    HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override;
    // The descriptor was allocated as part of an Owned object that also holds its nested data, so
    // it must be deleted as one.
    void ReleaseTypeAttr(TYPEATTR* attributes) override { Owned<TYPEATTR>::Delete(attributes); }
    void ReleaseFuncDesc(FUNCDESC* function) override { Owned<FUNCDESC>::Delete(function); }
    void ReleaseVarDesc(VARDESC* variable) override { Owned<VARDESC>::Delete(variable); }

    HRESULT GetFuncIndexOfMemId(MEMBERID id, INVOKEKIND kind, UINT* index) override;
    HRESULT GetCustData(REFGUID key, VARIANT* value) override;
    HRESULT GetFuncCustData(UINT index, REFGUID key, VARIANT* value) override;
    HRESULT GetAllCustData(CUSTDATA* data) override;
    HRESULT GetAllFuncCustData(UINT index, CUSTDATA* data) override;

private:
    /// What an HREFTYPE stands for. It is resolved only when asked for, so a description can be
    /// read while a library that it mentions is missing.
    struct Reference {
        // The library in which `ref` was written, which gives a zero library GUID its meaning. For
        // an inherited member it may differ from the library of this type.
        const LibraryView* from;
        TypeRef ref;
        Half half;

        bool operator==(const Reference&) const = default;
    };

    bool IsDispatchView() const { return kind_ == TKIND_DISPATCH; }
    const Function& FunctionAt(UINT index) const;
    const Function* FindFunction(MEMBERID id) const;
    const Variable& VariableOf(MEMBERID id) const;
    Documentation DocumentationOf(MEMBERID id) const;
    HREFTYPE Remember(const Reference& reference);
    DescriptorStorage::ReferenceMaker ReferencesFrom(const LibraryView& library);

    // Keeps alive what type_ and model_ refer to.
    std::shared_ptr<const LibraryView> library_;
    const TypeView& type_;
    const Type& model_;
    TYPEKIND kind_;
    // Guards references_, which grows even while a caller merely reads descriptions, possibly on
    // several threads.
    std::mutex referencesMutex_;
    std::vector<Reference> references_;
};

HRESULT TypeInfo::GetTypeAttr(TYPEATTR** attributes)
{
    return ToHResult([&] {
        Out(attributes) = nullptr;
        const Layout layout = LayoutOf(type_);
        // Held by the unique_ptr until it is complete, so that a throw on the way frees it and the
        // caller keeps the null set above.
        auto described = std::make_unique<Owned<TYPEATTR>>();
        described->guid = model_.guid;
        described->lcid = library_->Outline().locale;
        described->memidConstructor = MEMBERID_NIL;
        described->memidDestructor = MEMBERID_NIL;
        described->cbSizeInstance = layout.size;
        described->cbAlignment = static_cast<WORD>(layout.alignment);
        described->typekind = kind_;
        // Has to agree with what FunctionAt indexes. With three inherited functions and two of its
        // own, the dispatch view of a dual interface counts 5 and its method table 2.
        described->cFuncs =
            Narrow<WORD>(IsDispatchView() ? type_.Members().size() : model_.functions.size());
        described->cVars = Narrow<WORD>(model_.variables.size());
        described->cImplTypes = Narrow<WORD>(model_.implemented.size());
        described->wTypeFlags = model_.flags;
        if (kind_ == TKIND_ALIAS) {
            described->tdescAlias =
                described->storage.Describe(model_.aliased, ReferencesFrom(*library_));
        }
        *attributes = described.release();
    });
}

HRESULT TypeInfo::GetFuncDesc(UINT index, FUNCDESC** function)
{
    return ToHResult([&] {
        Out(function) = nullptr;
        // Goes before the plain indexing of Members() below, which checks no bounds.
        const Function& source = FunctionAt(index);
        // An inherited member names its types from the viewpoint of the library that declares it.
        // Resolving them from this library could find another type of that name, or none.
        const auto refer = ReferencesFrom(
            IsDispatchView() ? type_.Members()[index].declaredIn->Owner() : *library_);

        auto described = std::make_unique<Owned<FUNCDESC>>();
        described->memid = source.id;
        described->funckind = IsDispatchView() ? FUNC_DISPATCH : FUNC_PUREVIRTUAL;
        described->invkind = source.kind;
        described->callconv = CC_STDCALL;
        described->wFuncFlags = source.flags;
        described->cParams = Narrow<SHORT>(source.parameters.size());
        // Parameters with a default value are left out of this count; their flags tell of them.
        described->cParamsOpt =
            Narrow<SHORT>(std::ranges::count_if(source.parameters, IsOptionalWithoutDefault));
        described->lprgelemdescParam = described->storage.Describe(source.parameters, refer);
        described->elemdescFunc.tdesc = described->storage.Describe(source.result, refer);
        *function = described.release();
    });
}

HRESULT TypeInfo::GetVarDesc(UINT index, VARDESC** variable)
{
    return ToHResult([&] {
        Out(variable) = nullptr;
        const Variable& source = ElementAt(model_.variables, index);

        auto described = std::make_unique<Owned<VARDESC>>();
        described->memid = source.id;
        described->wVarFlags = source.flags;
        described->elemdescVar.tdesc =
            described->storage.Describe(source.type, ReferencesFrom(*library_));
        // Fields of records and unions are described by their offset, the variables of other kinds
        // by their constant value. The offsets run parallel to the variables.
        if (kind_ == TKIND_RECORD || kind_ == TKIND_UNION) {
            described->varkind = VAR_PERINSTANCE;
            described->oInst = LayoutOf(type_).offsets[index];
        } else {
            described->varkind = VAR_CONST;
            described->lpvarValue = described->storage.Describe(source.value);
        }
        *variable = described.release();
    });
}

HRESULT TypeInfo::GetNames(MEMBERID id, BSTR* names, UINT capacity, UINT* count)
{
    return ToHResult([&] {
        Out(count) = 0;
        Require(names, E_POINTER);
        // The member's own name comes first and its parameters follow in order; an unknown
        // identifier throws here. For f(a, b) and a capacity of 2 the caller gets f and a.
        std::vector<Bstr> all{Bstr(DocumentationOf(id).name)};
        if (const Function* function = FindFunction(id)) {
            for (const Parameter& parameter : function->parameters)
                all.emplace_back(parameter.name);
            // The value that a property is given has no name.
            if (function->kind >= INVOKE_PROPERTYPUT && all.size() > 1)
                all.pop_back();
        }
        *count = std::min(capacity, static_cast<UINT>(all.size()));
        // The caller owns the strings that are detached; those that didn't fit are freed with
        // `all`.
        for (UINT i = 0; i < *count; ++i)
            names[i] = all[i].Detach();
    });
}

HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* reference)
{
    return ToHResult([&] {
        // This index asks a dual interface for its other half, which is the same type by name in
        // the same library. For other types it is treated as an ordinary index.
        if (index == kOtherHalfOfDual && model_.IsDual()) {
            const Half other = IsDispatchView() ? Half::MethodTable : Half::Dispatch;
            Out(reference) = Remember({library_.get(), {GUID_NULL, model_.name}, other});
            return;
        }
        TypeRef ref = ElementAt(model_.implemented, index).ref;
        // The dispatch view already includes the members of the declared bases, so it names
        // IDispatch as its base whatever the declaration says. The lookup above still comes first,
        // for the sake of the index.
        if (IsDispatchView())
            ref = {kOleLibraryId, u"IDispatch"};
        // The method table of an interface goes on in the method table of its base. The interfaces
        // of a class are shown by their dispatch half.
        const Half half = kind_ == TKIND_INTERFACE ? Half::MethodTable : Half::Dispatch;
        Out(reference) = Remember({library_.get(), ref, half});
    });
}

HRESULT TypeInfo::GetImplTypeFlags(UINT index, INT* flags)
{
    return ToHResult([&] { Out(flags) = ElementAt(model_.implemented, index).flags; });
}

HRESULT TypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids)
{
    return ToHResult([&] {
        Require(names && ids && count > 0, E_INVALIDARG);
        Require(std::count(names, names + count, nullptr) == 0, E_INVALIDARG);
        // Names that aren't found keep this value, so one unknown name doesn't hide the
        // identifiers of the others, and the count at the end detects it.
        std::fill_n(ids, count, DISPID_UNKNOWN);
        // The first name is the member, the rest are its parameters. The search uses the
        // late-bound form, in which a retval parameter no longer exists.
        if (const Member* member = type_.FindMember(names[0])) {
            ids[0] = member->id;
            for (UINT i = 1; i < count; ++i)
                ids[i] = ParameterPosition(*member, names[i]);
        }
        // Constants and fields have no parameters, so when only a variable matches, further names
        // stay unknown.
        for (const Variable& variable : model_.variables) {
            if (EqualsNoCase(variable.name, names[0]))
                ids[0] = variable.id;
        }
        return std::count(ids, ids + count, DISPID_UNKNOWN) == 0 ? S_OK : DISP_E_UNKNOWNNAME;
    });
}

HRESULT TypeInfo::Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* arguments,
                         VARIANT* result, EXCEPINFO* exception, UINT* badArgument)
{
    return ToHResult([&] {
        Require(instance, E_INVALIDARG);
        // Asks the model and not kind_, so the method table half of a dual interface can invoke as
        // well.
        if (!model_.IsDispatch() || !type_.FindMember(id))
            return DISP_E_MEMBERNOTFOUND;
        // The cast from void* checks nothing: `instance` has to be the object's IDispatch pointer
        // itself, not another of its interfaces.
        return static_cast<IDispatch*>(instance)->Invoke(id, IID_NULL, LOCALE_NEUTRAL, flags,
                                                         arguments, result, exception, badArgument);
    });
}

HRESULT TypeInfo::GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                                   BSTR* helpFile)
{
    return ToHResult([&] { DocumentationOf(id).CopyTo(name, doc, helpContext, helpFile); });
}

HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE reference, ITypeInfo** typeInfo)
{
    return ToHResult([&] {
        Out(typeInfo) = nullptr;
        // Held until the new object is made, since `from`, `ref` and `half` refer into the vector,
        // and another thread's Remember could move its elements.
        const std::lock_guard lock(referencesMutex_);
        const auto& [from, ref, half] = ElementAt(references_, reference);
        Make<TypeInfo>(from->Resolve(ref), half).CopyTo(typeInfo);
    });
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** library, UINT* index)
{
    return ToHResult([&] {
        if (library)
            TypeLibOf(*library_).CopyTo(library);
        // model_ is an element of the library's vector of types, so its distance from the start is
        // its index. Either output may be null when the caller doesn't want it.
        if (index)
            *index = static_cast<UINT>(&model_ - library_->Outline().types.data());
    });
}

HRESULT TypeInfo::GetFuncIndexOfMemId(MEMBERID id, INVOKEKIND kind, UINT* index)
{
    return ToHResult([&] {
        Require(index, E_POINTER);
        const Member* member = type_.FindMember(id, kind);
        // The method table lists no inherited functions, so an inherited member has no index in
        // it.
        if (!member || (!IsDispatchView() && member->declaredIn != &type_))
            return TYPE_E_ELEMENTNOTFOUND;
        const std::span members = type_.Members();
        // Inherited members come first in the list. With three of them and two of its own, hidden
        // is 5 - 2 = 3, and the first own function, at position 3, gets index 0.
        const std::size_t hidden = IsDispatchView() ? 0 : members.size() - model_.functions.size();
        *index = static_cast<UINT>(member - members.data() - hidden);
        return S_OK;
    });
}

HRESULT TypeInfo::GetCustData(REFGUID key, VARIANT* value)
{
    return ToHResult([&] { Out(value) = ValueOrEmpty(model_.custom, key); });
}

HRESULT TypeInfo::GetFuncCustData(UINT index, REFGUID key, VARIANT* value)
{
    return ToHResult([&] { Out(value) = ValueOrEmpty(FunctionAt(index).custom, key); });
}

HRESULT TypeInfo::GetAllCustData(CUSTDATA* data)
{
    return data ? ToHResult([&] { *data = ToCustData(model_.custom); }) : E_POINTER;
}

HRESULT TypeInfo::GetAllFuncCustData(UINT index, CUSTDATA* data)
{
    return data ? ToHResult([&] { *data = ToCustData(FunctionAt(index).custom); }) : E_POINTER;
}

const Function& TypeInfo::FunctionAt(UINT index) const
{
    // The index counts over different lists in the two views, so one obtained from one half must
    // not be used with the other.
    if (IsDispatchView())
        return ElementAt(type_.Members(), index);
    return ElementAt(model_.functions, index);
}

// Gives the function in the form that this view shows: the late-bound member itself for a dispatch
// view, otherwise the original declaration with its HRESULT and retval parameter.
const Function* TypeInfo::FindFunction(MEMBERID id) const
{
    const Member* member = type_.FindMember(id);
    if (!member || IsDispatchView())
        return member;
    // The accessors of a property share an identifier, so the kind has to match too. The search
    // succeeds because the member was made from this very list and ToDispatchForm changes neither
    // identifier nor kind.
    return &*std::ranges::find_if(member->declaredIn->Model().functions, [&](const Function& f) {
        return f.id == id && f.kind == member->kind;
    });
}

const Variable& TypeInfo::VariableOf(MEMBERID id) const
{
    const auto found = std::ranges::find(model_.variables, id, &Variable::id);
    Require(found != model_.variables.end(), TYPE_E_ELEMENTNOTFOUND);
    return *found;
}

Documentation TypeInfo::DocumentationOf(MEMBERID id) const
{
    const std::u16string& helpFile = library_->Outline().helpFile;
    // MEMBERID_NIL asks about the type itself. Members are tried before variables, and an
    // identifier that fits neither throws in VariableOf.
    if (id == MEMBERID_NIL)
        return {model_.name, model_.doc, model_.helpContext, helpFile};
    if (const Member* member = type_.FindMember(id))
        return {member->name, member->doc, member->helpContext, helpFile};
    const Variable& variable = VariableOf(id);
    return {variable.name, variable.doc, 0, helpFile};
}

// Equal references share one number: the first gets 0, the next different one 1. Entries are never
// removed or reordered, so a number stays valid as long as this object.
HREFTYPE TypeInfo::Remember(const Reference& reference)
{
    const std::lock_guard lock(referencesMutex_);
    // After an insertion the iterator it returns must be used, as growth may have invalidated the
    // old one.
    auto known = std::ranges::find(references_, reference);
    if (known == references_.end())
        known = references_.insert(known, reference);
    return static_cast<HREFTYPE>(known - references_.begin());
}

// The function returned refers to this object and to `library`, so it may be used only while both
// exist. A dual interface mentioned in a description is shown by its dispatch half.
DescriptorStorage::ReferenceMaker TypeInfo::ReferencesFrom(const LibraryView& library)
{
    return [this, &library](const TypeRef& ref) {
        return Remember({&library, ref, Half::Dispatch});
    };
}

} // namespace

// A dual interface starts with its dispatch half; callers reach the method table through
// GetRefTypeOfImplType and GetRefTypeInfo.
ComPtr<ITypeInfo2> TypeInfoOf(const TypeView& type)
{
    return Make<TypeInfo>(type, Half::Dispatch);
}

// Null when the object isn't a TypeInfo of this implementation. The view belongs to its library,
// which the caller's reference to `typeInfo` keeps alive.
const TypeView* ViewOf(ITypeInfo* typeInfo)
{
    const ComPtr<TypeInfo> implementation = ImplementationOf<TypeInfo>(typeInfo);
    return implementation ? &implementation->View() : nullptr;
}

} // namespace hx::typelib
