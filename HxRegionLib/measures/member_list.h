#pragma once

#include "common/objects/notify_registration.h"
#include "interfaces/HxRegionLib/measure.h"

#include <map>

namespace hx::region {

/// The measurements of a collection, by identifier, and the subscriptions to their notifications.
///
/// A measurement that a client takes off the list can still be reached through its features. It is
/// therefore kept, unlisted, so that it goes on hearing of changes.
class MemberList {
public:
    struct Member {
        api::Measure measure;
        hxMeasurementDependencyFlags dependencies;
        bool listed;
    };

    explicit MemberList(IHxObjStandardNotify& sink) : sink_(sink) {}

    /// Throws hxheWrongType unless the item has an identifier and stands for a measurement.
    void Add(const api::ObjMgrItem& item);
    void Unlist(LONG id);
    void Erase(LONG id);
    void Clear();

    /// Null when there is none.
    api::Measure FindListed(LONG id) const;
    // Copies, since the members that are called may change the list.
    std::vector<Member> All() const;
    std::vector<api::Measure> Listed() const;
    std::vector<LONG> ListedIds() const;

private:
    struct Entry {
        Entry(Member first, IHxObjStandardNotify& sink) : member(std::move(first)), source(sink) {}

        Member member;
        NotifyRegistration source;
    };

    IHxObjStandardNotify& sink_;
    std::map<LONG, Entry> entries_;
};

} // namespace hx::region
