/*
 * Keeps one entry per identifier in a sorted map, each pairing a measurement with the registration
 * for its notifications. Taking a measurement off the list only clears its flag, so FindListed and
 * the listings pass over it while All still returns it. Erase and Clear remove the entry together
 * with its registration.
 */
#include "HxRegionLib/measures/member_list.h"

#include "common/objects/ancestors.h"
#include "interfaces/host/errors.h"

namespace hx::region {

void MemberList::Add(const api::ObjMgrItem& item)
{
    const LONG id = item.Id();
    Require(id > 0, hxheWrongType);
    if (FindListed(id))
        return;
    const auto measure = TargetOf<api::Measure>(item);
    Require(measure, hxheWrongType);

    const auto dependencies =
        measure.Attributes(hxmaidDependencies).As<hxMeasurementDependencyFlags>();
    // An unlisted entry may still hold this identifier. try_emplace would leave that one in place,
    // still unlisted, so it has to go first for the item to start afresh as listed.
    Erase(id);
    Entry& entry =
        entries_.try_emplace(id, Member{measure, dependencies, true}, sink_).first->second;
    entry.source.AttachNotifySource(item);
}

void MemberList::Unlist(LONG id)
{
    if (const auto found = entries_.find(id); found != entries_.end())
        found->second.member.listed = false;
}

// Releasing a measurement may come back here, so the map is put in order first.
void MemberList::Erase(LONG id)
{
    const auto removed = entries_.extract(id);
}

void MemberList::Clear()
{
    const auto removed = std::exchange(entries_, {});
}

api::Measure MemberList::FindListed(LONG id) const
{
    const auto found = entries_.find(id);
    const bool listed = found != entries_.end() && found->second.member.listed;
    return listed ? found->second.member.measure : nullptr;
}

std::vector<MemberList::Member> MemberList::All() const
{
    std::vector<Member> members;
    for (const auto& [id, entry] : entries_)
        members.push_back(entry.member);
    return members;
}

std::vector<api::Measure> MemberList::Listed() const
{
    std::vector<api::Measure> measures;
    for (const LONG id : ListedIds())
        measures.push_back(FindListed(id));
    return measures;
}

std::vector<LONG> MemberList::ListedIds() const
{
    std::vector<LONG> ids;
    for (const auto& [id, entry] : entries_) {
        if (entry.member.listed)
            ids.push_back(id);
    }
    return ids;
}

} // namespace hx::region
