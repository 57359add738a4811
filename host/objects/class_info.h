#pragma once

#include "interfaces/host/item.h"

#include <string>
#include <vector>

namespace hx::host {

inline constexpr std::u16string_view kMeasurementCategory = u"Measurement";
inline constexpr std::u16string_view kUserCategory = u"User";

/// What an item is for.
enum class Role {
    Object,
    Value,
    /// Keeps the object of the linked item alive, as a property that is set by reference does.
    Link,
    /// Leads back to an owner, and so must not keep it alive.
    WeakLink,
};

/// An extended property: a member that is added to an interface, and kept as a child item.
struct Member {
    DISPID id = 0;
    std::u16string name{};
    std::u16string category{};
    Role role = Role::Object;
    hxValueType valueType = hxvtDispatch;
    /// The class of an object, in any form that IHxEngine::CreateObject takes.
    std::u16string className{};
};

/// Picks a child or a member by its identifier or, when that is 0, by its name.
struct MemberKey {
    DISPID id = 0;
    std::u16string_view name{};

    bool Matches(DISPID otherId, std::u16string_view otherName) const;
};

/// What the host knows about the objects of one class.
struct ClassInfo {
    CLSID clsid{};
    std::u16string name{};
    /// A name that several classes share, such as "HxFeatures"; may be empty.
    std::u16string hostType{};
    std::vector<Member> members{};

    const Member* Find(MemberKey key) const;
    bool HasMeasurements() const;
};

} // namespace hx::host
