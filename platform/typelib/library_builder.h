#pragma once

#include "platform/typelib/library_view.h"

#include <list>

namespace hx::typelib {

/// A library in the making. Its types stay in place, so they can be filled in any order while
/// others are added.
class LibraryBuilder {
public:
    /// The identifier, name, version and so on. Its list of types is not used.
    Library& Header() { return header_; }

    /// Throws TYPE_E_NAMECONFLICT when the name is taken.
    Type& Add(TYPEKIND kind, std::u16string_view name);
    /// Null when there is no type of exactly this name.
    Type* Find(std::u16string_view name);
    /// Throws TYPE_E_ELEMENTNOTFOUND when there is no such type.
    void Remove(std::u16string_view name);

    /// A reference to a type of another library, which is imported if need be.
    TypeRef ReferTo(const TypeView& type);

    /// The library as it is now.
    Library Build() const;

private:
    Library header_;
    std::list<Type> types_;
    std::unordered_map<std::u16string, std::list<Type>::iterator> byName_;
};

} // namespace hx::typelib
