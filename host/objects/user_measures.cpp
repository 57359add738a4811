/*
 * Keeps script measurements in a list that grows but never shrinks. Registering a known name, in
 * whatever letter case, replaces its object and allowed parent, and a null object leaves an entry
 * that Find and Next pass over.
 */
#include "host/objects/user_measures.h"

#include "platform/text/strings.h"

#include <algorithm>

namespace hx::host {
namespace {

/// Above the identifiers that libraries declare, below those of the values that scripts store.
constexpr DISPID kFirstId = 100000;

/// The class that passes a measurement's calls on to the script's object.
constexpr char16_t kCallerClass[] = u"HxCallUserMeasure";

} // namespace

void UserMeasures::Register(std::u16string_view name, ComPtr<IUnknown> measure, LONG allowedParent)
{
    Require(!Trim(name).empty(), E_INVALIDARG, "A user measurement needs a name.");
    auto entry = std::ranges::find_if(
        entries_, [&](const Entry& known) { return EqualsNoCase(known.member.name, name); });
    if (entry == entries_.end()) {
        // The identifier follows from the position, so the third name gets 100002. It stays unique
        // because entries are not erased; removing one would let a later name take an identifier
        // already in use.
        const Member member{.id = kFirstId + static_cast<DISPID>(entries_.size()),
                            .name = std::u16string(name),
                            .category = std::u16string(kUserCategory),
                            .className = kCallerClass};
        entry = entries_.insert(entry, {member, nullptr});
    }
    entry->allowedParent = allowedParent;
    entry->measure = std::move(measure);
}

const UserMeasures::Entry* UserMeasures::Find(MemberKey key) const
{
    const auto found = std::ranges::find_if(entries_, [&](const Entry& entry) {
        return entry.measure && key.Matches(entry.member.id, entry.member.name);
    });
    return found == entries_.end() ? nullptr : &*found;
}

const UserMeasures::Entry* UserMeasures::Next(LONG& cursor) const
{
    // The cursor is an index into the list, withdrawn entries included. It starts at 0, and a
    // negative one ends the walk at once.
    while (cursor >= 0 && cursor < std::ssize(entries_)) {
        if (const Entry& entry = entries_[cursor++]; entry.measure)
            return &entry;
    }
    return nullptr;
}

} // namespace hx::host
