#pragma once

#include "platform/typelib/library_builder.h"

#include <list>

namespace HXU {

/// A member that an extension interface adds to another interface.
struct HxAddedMember {
    MEMBERID id;
    /// The interface that defines it.
    const hx::typelib::TypeView* source;
    /// The INVOKEKIND bits of its accessors.
    int kinds;
};

/// An interface of the operator type library while that is being built.
struct HxOperatorInterface {
    const hx::typelib::TypeView& source;
    hx::typelib::Type& newType;
    /// They follow the interface's own functions, once it is known which of them stay.
    std::vector<HxAddedMember> members{};
    bool written = false;
    /// Whether an extension interface names it.
    bool marked = false;

    /// Records an accessor, and tells whether its member is new. A member keeps the definition of
    /// the interface that brought it first.
    bool AddMember(const hx::typelib::Member& accessor, const hx::typelib::TypeView& from);
    /// Tells whether there was such a member.
    bool RemoveMember(MEMBERID id);
};

/// Copies types into the operator type library, each with all that it refers to. Every interface
/// becomes a dispinterface that includes the members of its bases.
class HxTypeCopier {
public:
    /// `previous` is the operator type library that `target` will replace, if there is one.
    HxTypeCopier(hx::typelib::LibraryBuilder& target, const hx::typelib::LibraryView* previous)
        : target_(target), previous_(previous)
    {
    }

    /// In the order of their creation. Copying may append to the list, which keeps iterators valid.
    std::list<HxOperatorInterface>& Interfaces() { return interfaces_; }

    HxOperatorInterface* FindInterface(const GUID& iid);
    /// The interface with the identifier of `source`. A new one is empty until it is written.
    HxOperatorInterface& GetInterface(const hx::typelib::TypeView& source);
    /// For an interface that nothing refers to yet. A later reference copies it again.
    void RemoveInterface(const GUID& iid);

    /// Fills the interface from its source, unless that has been done.
    void Write(HxOperatorInterface& entry);

    /// A reference to the copy of the type, or to the type itself if it is not to be copied.
    hx::typelib::TypeRef Copy(const hx::typelib::TypeView& source);
    /// The function, with its types replaced by their copies.
    hx::typelib::Function Copy(const hx::typelib::Member& source);

private:
    void Repoint(hx::typelib::TypeDesc& type, const hx::typelib::LibraryView& from);
    void CopyClass(const hx::typelib::TypeView& source);
    void CopyDataType(const hx::typelib::TypeView& source);

    hx::typelib::LibraryBuilder& target_;
    const hx::typelib::LibraryView* previous_;
    std::list<HxOperatorInterface> interfaces_;
};

} // namespace HXU
