/*
 * Rebuilds the operator type library in memory, and saves it in Commit. The constructor takes over
 * interfaces from the previous result, or from the host's library if there is none. Register or
 * Unregister then settles which interfaces take part, writes the types, and only after that adds
 * or removes members. Commit turns the collected members into functions and builds the file. The
 * copier holds the list of interfaces that these steps share.
 */
#include "common/registration/operator_table.h"

#include "common/registration/operator_member.h"
#include "common/registration/operators.h"
#include "interfaces/host/custom_data.h"
#include "platform/automation/vartype.h"
#include "platform/base/error.h"
#include "platform/files/paths.h"

#include <utility>

namespace HXU {

using namespace hx::typelib;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHostLibraryFile = "HxImageLib.tlb";

Library OperatorLibraryHeader()
{
    return {.guid = hx::Guid("00024841-0000-0000-C000-000000000046"),
            .name = u"VeslOp",
            .doc = u"Halcyra Vesl 2.0 (Operators)",
            .helpFile = std::u16string(kProductHelpFile),
            .helpContext = 20000};
}

fs::path Beside(const LibraryView& library, std::string_view name)
{
    return library.File().parent_path() / name;
}

// The other file is chosen only if both exist and it is strictly newer, so equal times give the
// usual one. The result refers to an argument: a caller that passes a temporary must use it within
// the same expression.
const fs::path& NewerOf(const fs::path& usual, const fs::path& other)
{
    const bool bothExist = hx::FileExists(usual) && hx::FileExists(other);
    return bothExist && fs::last_write_time(other) > fs::last_write_time(usual) ? other : usual;
}

bool IsExtension(const Type& type)
{
    return type.IsDispatch() && type.custom.Find(kExtendsKey);
}

bool IsOrdinaryInterface(const Type& type)
{
    return type.IsDispatch() && !IsExtension(type);
}

bool IsDataType(const Type& type)
{
    return type.kind != TKIND_INTERFACE && type.kind != TKIND_DISPATCH &&
           type.kind != TKIND_COCLASS;
}

// A null library gives an empty list. The pointers lead into the library, which must outlive them.
std::vector<const TypeView*> Select(const LibraryView* library, bool (*wanted)(const Type&))
{
    std::vector<const TypeView*> types;
    if (library) {
        for (const TypeView& type : library->Types()) {
            if (wanted(type.Model()))
                types.push_back(&type);
        }
    }
    return types;
}

std::u16string_view TargetName(const TypeView& extension)
{
    return extension.Model().custom.Text(kExtendsKey);
}

// Exactly one pointer to a declared type: an enum by value or a pointer to a pointer does not
// count.
bool ReturnsObject(const Function& function)
{
    return function.result.vt == VT_USERDEFINED &&
           function.result.indirections == std::vector{Indirection::Pointer};
}

// Turns the getter's result into a last parameter: a getter that takes an index and returns a
// pointer becomes a void function that takes the index and the pointer. Of the custom data only
// category and origin remain, so the class keys stay with the getter.
Function PutFor(const Function& getter, INVOKEKIND kind)
{
    Function put = getter;
    put.kind = kind;
    put.parameters.push_back({.type = std::exchange(put.result, {VT_VOID})});
    std::erase_if(put.custom.items, [](const CustomItem& item) {
        return item.key != kCategoryKey && item.key != kOriginKey;
    });
    return put;
}

} // namespace

// Members are initialised in the order of their declaration, so previous_ is ready before copier_
// takes it. Either library pointer may be null, and with both null Seed gives null too.
HxOperatorTable::HxOperatorTable(const LibraryView& own, const fs::path& otherFile)
    : own_(own),
      host_(TryOpenLibrary(Beside(own, kHostLibraryFile))),
      previous_(TryOpenLibrary(NewerOf(Beside(own, kOperatorLibraryFile), otherFile))),
      outputFile_(otherFile.empty() ? Beside(own, kOperatorLibraryFile) : otherFile)
{
    library_.Header() = OperatorLibraryHeader();
    SeedInterfaces();
}

bool HxOperatorTable::Register()
{
    bool changed = false;
    for (const TypeView& type : own_.Types()) {
        if (IsExtension(type.Model())) {
            // Brings the target into the copier's list now, since WriteTypes handles only the
            // interfaces listed when it runs.
            FindTarget(type);
        } else if (type.Model().IsDispatch()) {
            copier_.GetInterface(type);
            changed |= !WasRegistered(type);
        }
    }
    WriteTypes();

    for (const TypeView* extension : Select(&own_, IsExtension)) {
        HxOperatorInterface& target = FindTarget(*extension);
        for (const Member& accessor : extension->Members()) {
            if (!(accessor.flags & FUNCFLAG_FRESTRICTED))
                changed |= target.AddMember(accessor, *extension);
        }
    }
    // The call stands first so that it runs even when there already is a change.
    return CopyOwnDataTypes() || changed;
}

bool HxOperatorTable::Unregister()
{
    bool changed = false;
    for (const TypeView* type : Select(&own_, IsOrdinaryInterface)) {
        copier_.RemoveInterface(type->Model().guid);
        changed |= WasRegistered(*type);
    }

    // What the library adds to its own interfaces goes with those.
    std::vector<const TypeView*> extensions = Select(&own_, IsExtension);
    std::erase_if(extensions,
                  [&](auto* extension) { return own_.FindType(TargetName(*extension)); });
    for (const TypeView* extension : extensions)
        FindTarget(*extension);
    WriteTypes();

    for (const TypeView* extension : extensions) {
        HxOperatorInterface& target = FindTarget(*extension);
        for (const Member& accessor : extension->Members())
            changed |= target.RemoveMember(accessor.id);
    }
    return changed;
}

void HxOperatorTable::Commit()
{
    for (HxOperatorInterface& entry : copier_.Interfaces()) {
        // Only the key's presence matters: SeedInterfaces looks for it next time, to keep the
        // interface that holds added members.
        if (entry.marked)
            entry.newType.custom.Set(kExtendedKey, 0);
        for (const HxAddedMember& member : entry.members)
            WriteAddedMember(entry.newType, member);
    }
    SaveLibrary(library_.Build(), outputFile_);
}

bool HxOperatorTable::WasRegistered(const TypeView& type) const
{
    return previous_ && previous_->FindType(type.Model().guid);
}

/// The library's own interfaces are taken afresh, except those that hold added members.
void HxOperatorTable::SeedInterfaces()
{
    for (const TypeView* type :
         Select(Seed(), [](const Type& type) { return type.IsDispatch(); })) {
        const bool extended = type->Model().custom.Find(kExtendedKey);
        if (extended || !own_.FindType(type->Model().guid))
            copier_.GetInterface(*type).marked = extended;
    }
}

/// Runs once it is settled where each interface comes from, since it follows references.
void HxOperatorTable::WriteTypes()
{
    for (const TypeView* type : Select(Seed(), IsDataType))
        copier_.Copy(*type);
    for (HxOperatorInterface& entry : copier_.Interfaces())
        copier_.Write(entry);
}

bool HxOperatorTable::CopyOwnDataTypes()
{
    bool changed = false;
    for (const TypeView* type : Select(&own_, IsDataType)) {
        // A type of the same name that is already in the result wins, and is no change.
        if (!library_.Find(type->Model().name))
            changed |= copier_.Copy(*type).library == GUID_NULL;
    }
    return changed;
}

HxOperatorInterface& HxOperatorTable::FindTarget(const TypeView& extension)
{
    // The earlier result comes first, since its copy of the interface may hold members that were
    // added before. A type of that name that is no dispatch interface is passed over.
    for (const LibraryView* library : {previous_, host_, &own_}) {
        const TypeView* type = library ? library->FindType(TargetName(extension)) : nullptr;
        if (type && type->Model().IsDispatch()) {
            HxOperatorInterface& target = copier_.GetInterface(*type);
            target.marked = true;
            return target;
        }
    }
    hx::Throw(E_NOINTERFACE);
}

void HxOperatorTable::WriteAddedMember(Type& target, const HxAddedMember& member)
{
    // The member may be inherited, so its references are resolved in the library of the type that
    // declares it, while the origin names the library that adds it.
    const Member& source = *member.source->FindMember(member.id);
    const LibraryView& home = source.declaredIn->Owner();
    Function function = copier_.Copy(source);

    bool hasClass = false;
    if (ReturnsObject(source)) {
        function.flags |= FUNCFLAG_FNONBROWSABLE;
        hasClass = CompleteClassData(function.custom, home.Resolve(source.result.ref));
    }
    if (!function.custom.Find(kCategoryKey))
        function.custom.Set(kCategoryKey, hasClass ? u"Operators" : u"Properties");
    if (!function.custom.Find(kOriginKey))
        function.custom.Set(kOriginKey, GuidText(member.source->Owner().Model().guid));
    target.functions.push_back(function);

    // With kinds 6, that is get (2) and put (4), one setter follows the getter; putref would add 8
    // and a second setter.
    for (const INVOKEKIND kind : {INVOKE_PROPERTYPUT, INVOKE_PROPERTYPUTREF}) {
        if ((member.kinds & kind) && function.kind == INVOKE_PROPERTYGET)
            target.functions.push_back(PutFor(function, kind));
    }
}

} // namespace HXU
