/*
 * Puts a COM face on LibraryBuilder. CreateTypeLib2 makes a LibraryCreator, which owns the builder
 * and the table of references, and CreateTypeInfo hands out a TypeCreator for each new type. Every
 * change runs through LibraryCreator::Edit, which drops the cached view and turns exceptions into
 * HRESULTs. The reading side asks View, which builds a new snapshot when there is none. The file
 * is written by SaveAllChanges alone.
 */
#include "platform/typelib/create_type_lib.h"

#include "platform/com/object.h"
#include "platform/files/paths.h"
#include "platform/typelib/descriptors.h"
#include "platform/typelib/library_builder.h"
#include "platform/typelib/type_lib_face.h"

#include <set>

namespace hx::typelib {
namespace {

// Null is refused with E_INVALIDARG, while an empty text is accepted and can be used to clear a
// field.
std::u16string TextOf(LPCOLESTR text)
{
    Require(text, E_INVALIDARG);
    return text;
}

template <class Item>
void InsertAt(std::vector<Item>& items, UINT index, Item item)
{
    // An index equal to the size appends: with two items, 2 is accepted and 3 is not.
    Require(index <= items.size(), TYPE_E_ELEMENTNOTFOUND);
    items.insert(items.begin() + index, std::move(item));
}

// One object with two sides: ICreateTypeLib2 changes the builder, and TypeLibFace reads what View
// returns.
class LibraryCreator final : public Implements<ICreateTypeLib2, TypeLibFace> {
public:
    explicit LibraryCreator(std::filesystem::path file) : file_(std::move(file)) {}

    /// The edge of every method that changes the library.
    template <class Change>
    HRESULT Edit(Change change)
    {
        // Dropped before the change and not after it, so that a change that throws halfway leaves
        // no outdated view either.
        snapshot_.reset();
        return ToHResult([&] { change(builder_); });
    }

    // An HREFTYPE is an index into this list. Entries are only ever appended, so a number that was
    // handed out keeps its meaning.
    std::vector<TypeRef>& References() { return references_; }

    HRESULT CreateTypeInfo(LPCOLESTR name, TYPEKIND kind, ICreateTypeInfo2** type) override;

    HRESULT DeleteTypeInfo(LPCOLESTR name) override
    {
        // A TypeCreator for the deleted type may live on; its edits then fail with
        // TYPE_E_INVALIDSTATE.
        return Edit([&](LibraryBuilder& library) { library.Remove(TextOf(name)); });
    }

    HRESULT SetGuid(REFGUID guid) override
    {
        return EditHeader([&](Library& header) { header.guid = guid; });
    }

    HRESULT SetName(LPCOLESTR name) override
    {
        return EditHeader([&](Library& header) { header.name = TextOf(name); });
    }

    HRESULT SetVersion(WORD majorVersion, WORD minorVersion) override
    {
        return EditHeader([&](Library& header) {
            header.majorVersion = majorVersion;
            header.minorVersion = minorVersion;
        });
    }

    HRESULT SetDocString(LPCOLESTR doc) override
    {
        return EditHeader([&](Library& header) { header.doc = TextOf(doc); });
    }

    HRESULT SetLcid(LCID locale) override
    {
        return EditHeader([&](Library& header) { header.locale = locale; });
    }

    HRESULT SetHelpContext(DWORD helpContext) override
    {
        return EditHeader([&](Library& header) { header.helpContext = helpContext; });
    }

    HRESULT SetHelpFileName(LPCOLESTR helpFile) override
    {
        return EditHeader([&](Library& header) { header.helpFile = TextOf(helpFile); });
    }

    HRESULT SaveAllChanges() override
    {
        // Builds from the builder directly, so saving needs no snapshot and leaves an existing one
        // in place.
        return ToHResult([&] { SaveLibrary(builder_.Build(), file_); });
    }

private:
    template <class Change>
    HRESULT EditHeader(Change change)
    {
        return Edit([&](LibraryBuilder& library) { change(library.Header()); });
    }

    const LibraryView& View() override
    {
        // Repeated reads between two changes share one build. The returned reference is good until
        // the next Edit resets the snapshot.
        if (!snapshot_)
            snapshot_ = std::make_shared<const LibraryView>(builder_.Build(), file_);
        return *snapshot_;
    }

    std::filesystem::path file_;
    LibraryBuilder builder_;
    std::vector<TypeRef> references_;
    std::shared_ptr<const LibraryView> snapshot_;
};

// Edits one type, which it knows by name and not by address, because the builder may move or
// remove its types. Its methods go through the private Edit, except AddRefTypeInfo, which changes
// the library's table and not the type.
class TypeCreator final : public Implements<ICreateTypeInfo2> {
public:
    TypeCreator(LibraryCreator* library, std::u16string name)
        : library_(library), references_(library->References()), name_(std::move(name))
    {
    }

    HRESULT SetGuid(REFGUID guid) override
    {
        return Edit([&](Type& type) { type.guid = guid; });
    }

    HRESULT SetTypeFlags(UINT flags) override
    {
        // The model keeps 16 bits of flags, so higher bits are dropped: 0x10040 is stored as 0x40.
        return Edit([&](Type& type) { type.flags = static_cast<std::uint16_t>(flags); });
    }

    HRESULT SetDocString(LPCOLESTR doc) override
    {
        return Edit([&](Type& type) { type.doc = TextOf(doc); });
    }

    HRESULT SetHelpContext(DWORD helpContext) override
    {
        return Edit([&](Type& type) { type.helpContext = helpContext; });
    }

    HRESULT AddRefTypeInfo(ITypeInfo* typeInfo, HREFTYPE* reference) override
    {
        return library_->Edit([&](LibraryBuilder& library) {
            const TypeView* type = ViewOf(typeInfo);
            Require(type && reference, E_INVALIDARG);
            *reference = static_cast<HREFTYPE>(references_.size());
            // The number given out above is the position that this entry takes: 0 for the first, 1
            // for the next. A type that is added twice gets two numbers.
            references_.push_back(library.ReferTo(*type));
        });
    }

    HRESULT AddImplType(UINT index, HREFTYPE reference) override
    {
        return Edit([&](Type& type) {
            InsertAt(type.implemented, index, {ElementAt(references_, reference)});
        });
    }

    HRESULT SetImplTypeFlags(UINT index, INT flags) override
    {
        return Edit([&](Type& type) {
            ElementAt(type.implemented, index).flags = static_cast<std::uint16_t>(flags);
        });
    }

    HRESULT AddFuncDesc(UINT index, const FUNCDESC* function) override
    {
        return Edit([&](Type& type) {
            // The descriptor is converted in full before InsertAt runs, so a malformed one leaves
            // the list unchanged.
            InsertAt(type.functions, index, ToFunction(Out(function), references_));
        });
    }

    HRESULT SetFuncAndParamNames(UINT index, const LPCOLESTR* names, UINT count) override
    {
        return Edit([&](Type& type) {
            Function& function = ElementAt(type.functions, index);
            // The test for zero comes first because count is unsigned and count - 1 would wrap.
            // The first name is the function's own, so a count of 3 names the function and its
            // first two parameters; further ones keep their names.
            Require(names && count > 0 && count - 1 <= function.parameters.size(), E_INVALIDARG);
            function.name = TextOf(names[0]);
            for (UINT i = 1; i < count; ++i)
                function.parameters[i - 1].name = TextOf(names[i]);
        });
    }

    HRESULT SetFuncDocString(UINT index, LPCOLESTR doc) override
    {
        return Edit([&](Type& type) { ElementAt(type.functions, index).doc = TextOf(doc); });
    }

    HRESULT SetFuncHelpContext(UINT index, DWORD helpContext) override
    {
        return Edit(
            [&](Type& type) { ElementAt(type.functions, index).helpContext = helpContext; });
    }

    HRESULT AddVarDesc(UINT index, const VARDESC* variable) override
    {
        return Edit([&](Type& type) {
            InsertAt(type.variables, index, ToVariable(Out(variable), references_));
        });
    }

    HRESULT SetVarName(UINT index, LPCOLESTR name) override
    {
        return Edit([&](Type& type) { ElementAt(type.variables, index).name = TextOf(name); });
    }

    HRESULT SetTypeDescAlias(const TYPEDESC* aliased) override
    {
        return Edit([&](Type& type) { type.aliased = ToTypeDesc(Out(aliased), references_); });
    }

    HRESULT SetCustData(REFGUID key, const VARIANT* value) override
    {
        return Edit([&](Type& type) { type.custom.Set(key, ToValue(Out(value))); });
    }

    HRESULT SetFuncCustData(UINT index, REFGUID key, const VARIANT* value) override
    {
        return Edit([&](Type& type) {
            ElementAt(type.functions, index).custom.Set(key, ToValue(Out(value)));
        });
    }

    HRESULT LayOut() override
    {
        return Edit([&](Type& type) {
            // Identifier and kind count together, so a getter and a setter may share an
            // identifier: (5, INVOKE_PROPERTYGET) and (5, INVOKE_PROPERTYPUT) pass, but a second
            // (5, INVOKE_PROPERTYGET) fails. Nothing in the type is changed.
            std::set<std::pair<MEMBERID, INVOKEKIND>> seen;
            for (const Function& function : type.functions)
                Require(seen.emplace(function.id, function.kind).second, TYPE_E_DUPLICATEID);
        });
    }

private:
    /// The type is found anew each time, since it may have been deleted.
    HRESULT Edit(const std::function<void(Type&)>& change)
    {
        // Nested in the library's Edit, so that a change to a type also drops the snapshot.
        return library_->Edit([&](LibraryBuilder& library) {
            Type* type = library.Find(name_);
            Require(type, TYPE_E_INVALIDSTATE);
            change(*type);
        });
    }

    // Keeps the library alive as long as any of its types is being edited, and with it the list
    // that references_ refers to.
    ComPtr<LibraryCreator> library_;
    std::vector<TypeRef>& references_;
    std::u16string name_;
};

HRESULT LibraryCreator::CreateTypeInfo(LPCOLESTR name, TYPEKIND kind, ICreateTypeInfo2** type)
{
    return Edit([&](LibraryBuilder& library) {
        // Cleared first, so that the caller sees null after any later failure.
        Out(type) = nullptr;
        Require(IsValid(kind), E_INVALIDARG);
        // The kind has been checked by now, so an invalid one adds nothing to the library. The
        // name is taken from the type that Add returned, as later edits look it up by that.
        Make<TypeCreator>(this, library.Add(kind, TextOf(name)).name).CopyTo(type);
    });
}

} // namespace
} // namespace hx::typelib

HRESULT CreateTypeLib2(SYSKIND, LPCOLESTR file, ICreateTypeLib2** library) noexcept
{
    using namespace hx::typelib;
    return hx::ToHResult([&] {
        // Set to null before the path is looked at, so a null file yields E_INVALIDARG and a null
        // library.
        hx::Out(library) = nullptr;
        hx::Make<LibraryCreator>(hx::ToPath(TextOf(file))).CopyTo(library);
    });
}
