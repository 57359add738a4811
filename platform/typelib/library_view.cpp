/*
 * Looks up types and members of a type library and follows references from one library into
 * another. The constructors enter the types into a name index and a GUID index, for which the
 * outline is enough; ReadBody parses the rest of a type when its Model() is first called. Member
 * lookups go through Table(), which walks the chain of Base() and so may open other libraries.
 * Both lazy steps fill their data under a mutex and then set an atomic flag, after which the data
 * no longer changes and pointers into it may be handed out.
 */
#include "platform/typelib/library_view.h"

#include "platform/automation/vartype.h"
#include "platform/base/error.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/typelib/file_format.h"

#include <algorithm>
#include <bit>

namespace hx::typelib {
namespace {

// The position of the lowest set bit is the slot: INVOKE_FUNC (1) gives 0, INVOKE_PROPERTYGET (2)
// gives 1, INVOKE_PROPERTYPUT (4) gives 2 and INVOKE_PROPERTYPUTREF (8) gives 3. Zero gives 32, so
// a caller has to check the bounds.
std::size_t AccessorIndex(INVOKEKIND kind)
{
    return std::countr_zero(static_cast<unsigned>(kind));
}

} // namespace

const TypeView* TypeView::Base() const
{
    const Type& model = Model();
    // The list of a coclass holds the interfaces it offers, so its first entry is no base.
    if (model.kind == TKIND_COCLASS || model.implemented.empty())
        return nullptr;
    return &owner_.Resolve(model.implemented.front().ref);
}

const Member* TypeView::FindMember(std::u16string_view name) const
{
    const MemberTable& table = Table();
    const auto found = table.ids.find(name);
    return found == table.ids.end() ? nullptr : FindMember(found->second);
}

const Member* TypeView::FindMember(MEMBERID id) const
{
    const MemberTable& table = Table();
    const auto found = table.accessors.find(id);
    if (found == table.accessors.end())
        return nullptr;
    // An identifier enters the map together with an accessor, so at least one slot is filled and
    // the result can be dereferenced. The order of the slots puts a getter before its setters; a
    // property that can only be put yields its put.
    return *std::ranges::find_if(found->second, [](const Member* member) { return member; });
}

const Member* TypeView::FindMember(MEMBERID id, INVOKEKIND kind) const
{
    const MemberTable& table = Table();
    const auto found = table.accessors.find(id);
    // The slot itself may still be null, as for the put of a property that has only a getter.
    if (found == table.accessors.end() || AccessorIndex(kind) >= found->second.size())
        return nullptr;
    return found->second[AccessorIndex(kind)];
}

const TypeView::MemberTable& TypeView::Table() const
{
    if (hasTable_)
        return table_;

    const std::lock_guard lock(tableMutex_);
    if (!hasTable_) {
        // Built aside, so that a base that fails to resolve leaves the flag unset and the next
        // call tries again.
        MemberTable table{CollectMembers()};
        for (const Member& member : table.members) {
            // Bases come first, so when a derived interface reuses a name or an accessor, its own
            // entry replaces the inherited one.
            table.ids[member.name] = member.id;
            table.accessors[member.id].at(AccessorIndex(member.kind)) = &member;
        }
        // The maps hold views of names and pointers to elements of `members`. Moving the vector
        // hands over its buffer and keeps them valid; a copy would leave them pointing into the
        // local table.
        table_ = std::move(table);
        hasTable_ = true;
    }
    return table_;
}

std::vector<Member> TypeView::CollectMembers() const
{
    std::vector<const TypeView*> lineage;
    for (const TypeView* type = this; type; type = type->Base()) {
        // Without this check, A deriving from B and B from A would loop forever.
        Require(std::ranges::count(lineage, type) == 0, TYPE_E_INVDATAREAD,
                "An interface derives from itself.");
        lineage.insert(lineage.begin(), type);
    }

    std::vector<Member> members;
    for (const TypeView* type : lineage) {
        for (const Function& function : type->Model().functions)
            members.push_back({ToDispatchForm(function), type});
    }
    return members;
}

void TypeView::ReadBody() const
{
    const std::lock_guard lock(bodyMutex_);
    // Several threads may have found the flag unset in Model(); the first to get the lock parses
    // and the others find the work done.
    if (!hasBody_) {
        ParseTypeBody(owner_.bytes_, bodyOffset_, model_);
        hasBody_.store(true, std::memory_order_release);
    }
}

LibraryView::LibraryView(Library model, std::filesystem::path file)
    : model_(std::move(model)), file_(std::move(file))
{
    // The views refer to elements of model_.types, so that vector must not grow or shrink from
    // here on. The indexes point to the views, whose addresses a deque keeps while it grows at the
    // end.
    for (Type& type : model_.types)
        Index(types_.emplace_back(*this, type));
}

LibraryView::LibraryView(Bytes bytes, std::filesystem::path file)
    : file_(std::move(file)), bytes_(std::move(bytes))
{
    // Parsed from the member, since the parameter has been moved from. The offsets run parallel to
    // the types.
    LibraryOutline outline = ParseOutline(bytes_);
    model_ = std::move(outline.library);
    for (std::size_t i = 0; i < model_.types.size(); ++i)
        Index(types_.emplace_back(*this, model_.types[i], outline.typeOffsets[i]));
}

void LibraryView::Index(const TypeView& type)
{
    byName_.emplace(type.Name(), &type);
    // A type without a GUID is left out, so looking up GUID_NULL finds nothing. Of two types with
    // one GUID the first is kept.
    if (type.Guid() != GUID_NULL)
        byGuid_.emplace(type.Guid(), &type);
}

const Library& LibraryView::Model() const
{
    // Called for its effect: the views refer into model_.types, so reading a body completes model_
    // itself.
    for (const TypeView& type : types_)
        type.Model();
    return model_;
}

const TypeView* LibraryView::FindType(std::u16string_view name) const
{
    const auto [first, last] = byName_.equal_range(name);
    if (first == last)
        return nullptr;
    // The range holds the types whose names match when case is ignored.
    const auto exact = std::find_if(first, last, [&](auto& entry) { return entry.first == name; });
    return (exact == last ? first : exact)->second;
}

const TypeView* LibraryView::FindType(const GUID& guid) const
{
    const auto found = byGuid_.find(guid);
    return found == byGuid_.end() ? nullptr : found->second;
}

const TypeView& LibraryView::Resolve(const TypeRef& ref) const
{
    const TypeView* type = ResolveLibrary(ref.library).FindType(ref.name);
    if (!type)
        Throw(TYPE_E_ELEMENTNOTFOUND, "The type " + ToUtf8(ref.name) + " cannot be found.");
    return *type;
}

const LibraryView& LibraryView::ResolveLibrary(const GUID& id) const
{
    // A library may refer to itself by its own GUID as well as by zero.
    if (id == GUID_NULL || id == model_.guid)
        return *this;
    if (id == kOleLibraryId)
        return OleLibrary();

    const auto import = std::ranges::find(model_.imports, id, &Import::guid);
    Require(import != model_.imports.end(), TYPE_E_INVDATAREAD);
    // The GUID is compared because another library may bear the expected file name. In that case,
    // or when the file can't be opened, the registry decides, with the version from the import.
    const LibraryView* neighbour = TryOpenLibrary(file_.parent_path() / ToPath(import->file));
    if (neighbour && neighbour->model_.guid == id)
        return *neighbour;
    return OpenRegisteredLibrary(id, import->majorVersion, import->minorVersion);
}

std::vector<const TypeView*> LibraryView::ClassesWithDefault(const TypeView& type) const
{
    const auto isDefault = [&](const ImplementedType& implemented) {
        // The cheap tests come first: resolving may open another library, and it throws when the
        // reference leads nowhere. The GUID then tells apart types of one name in different
        // libraries.
        return (implemented.flags & IMPLTYPEFLAG_FDEFAULT) &&
               implemented.ref.name == type.Model().name &&
               Resolve(implemented.ref).Model().guid == type.Model().guid;
    };

    std::vector<const TypeView*> classes;
    for (const TypeView& candidate : types_) {
        if (candidate.Kind() == TKIND_COCLASS &&
            std::ranges::any_of(candidate.Model().implemented, isDefault))
            classes.push_back(&candidate);
    }
    return classes;
}

} // namespace hx::typelib
