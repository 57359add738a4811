/*
 * Gathers the types of a library in a list and finds them by name through a map of list iterators,
 * which stay valid while other types come and go. Add and Remove change both together, and Build
 * copies header and types into a separate Library.
 */
#include "platform/typelib/library_builder.h"

#include "platform/base/error.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"

#include <algorithm>

namespace hx::typelib {

Type& LibraryBuilder::Add(TYPEKIND kind, std::u16string_view name)
{
    if (Find(name))
        Throw(TYPE_E_NAMECONFLICT, "Two types are named " + ToUtf8(name));
    const auto added = types_.insert(types_.end(), {.kind = kind, .name = std::u16string(name)});
    byName_.emplace(name, added);
    return *added;
}

Type* LibraryBuilder::Find(std::u16string_view name)
{
    const auto found = byName_.find(std::u16string(name));
    return found == byName_.end() ? nullptr : &*found->second;
}

void LibraryBuilder::Remove(std::u16string_view name)
{
    const auto removed = byName_.extract(std::u16string(name));
    Require(!removed.empty(), TYPE_E_ELEMENTNOTFOUND);
    types_.erase(removed.mapped());
}

TypeRef LibraryBuilder::ReferTo(const TypeView& type)
{
    const Library& library = type.Owner().Outline();
    // GUID_NULL stands for the library being built. The test uses the header's GUID as it is now,
    // so set that before making references.
    if (library.guid == header_.guid)
        return {GUID_NULL, type.Model().name};

    // Each library is imported once, however many of its types are used; the OLE library is never
    // listed.
    if (library.guid != kOleLibraryId &&
        std::ranges::count(header_.imports, library.guid, &Import::guid) == 0) {
        header_.imports.push_back({library.guid, library.majorVersion, library.minorVersion,
                                   PathText(type.Owner().File().filename())});
    }
    return {library.guid, type.Model().name};
}

Library LibraryBuilder::Build() const
{
    Library library = header_;
    library.types.assign(types_.begin(), types_.end());
    return library;
}

} // namespace hx::typelib
