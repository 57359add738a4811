#pragma once

#include "common/registration/type_copier.h"

namespace HXU {

inline constexpr std::u16string_view kProductHelpFile = u"Vesl.chm";

/// One rebuild of the operator type library: what it held before, or else the host's own types,
/// with one library merged in or taken out. Nothing is written before Commit.
class HxOperatorTable {
public:
    /// `own` is the type library of the server in question, and lies in the same folder as the
    /// operator type library and the host's. With `otherFile` the result goes there instead, and
    /// starts from that file if it is the newer one.
    explicit HxOperatorTable(const hx::typelib::LibraryView& own,
                             const std::filesystem::path& otherFile = {});

    /// Call one of these, once. They tell whether there is a change to commit.
    bool Register();
    bool Unregister();

    void Commit();

private:
    const hx::typelib::LibraryView* Seed() const { return previous_ ? previous_ : host_; }
    bool WasRegistered(const hx::typelib::TypeView& type) const;
    void SeedInterfaces();
    void WriteTypes();
    bool CopyOwnDataTypes();
    HxOperatorInterface& FindTarget(const hx::typelib::TypeView& extension);
    void WriteAddedMember(hx::typelib::Type& target, const HxAddedMember& member);

    const hx::typelib::LibraryView& own_;
    const hx::typelib::LibraryView* host_;
    const hx::typelib::LibraryView* previous_;
    std::filesystem::path outputFile_;
    hx::typelib::LibraryBuilder library_;
    HxTypeCopier copier_{library_, previous_};
};

} // namespace HXU
