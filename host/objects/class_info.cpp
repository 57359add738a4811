/*
 * Looks up a class's extended properties by identifier or name, under one matching rule, and tells
 * whether any of them is a measurement.
 */
#include "host/objects/class_info.h"

#include "platform/text/strings.h"

#include <algorithm>

namespace hx::host {

bool MemberKey::Matches(DISPID otherId, std::u16string_view otherName) const
{
    return id != 0 ? id == otherId : EqualsNoCase(name, otherName);
}

const Member* ClassInfo::Find(MemberKey key) const
{
    const auto found = std::ranges::find_if(
        members, [&](const Member& member) { return key.Matches(member.id, member.name); });
    // The pointer leads into members, so it holds only until that vector changes.
    return found == members.end() ? nullptr : &*found;
}

bool ClassInfo::HasMeasurements() const
{
    return std::ranges::find(members, kMeasurementCategory, &Member::category) != members.end();
}

} // namespace hx::host
