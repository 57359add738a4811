/*
 * Hands out growing cookies for the sinks that follow an item and calls the sinks in the order of
 * those cookies. Sinks with an item of their own are told apart by a connection serial, and their
 * entries lapse once it changes. Lapsed entries are skipped by Notify and erased at the next Add.
 */
#include "host/objects/sink_list.h"

#include "host/objects/item.h"

namespace hx::host {

SinkList::SinkList() = default;
SinkList::~SinkList() = default;

bool SinkList::Entry::HasLapsed() const
{
    return item && item->ConnectionSerial() != connection;
}

std::int64_t SinkList::Add(IHxObjStandardNotify& sink)
{
    DropLapsed();

    Entry entry{&sink, nullptr, Item::Of(&sink), 0};
    // The item counts only if the sink itself is its target; any other sink is held by a
    // reference.
    if (entry.item && IsSameObject(entry.item->Target(), &sink)) {
        entry.connection = entry.item->ConnectionSerial();
    } else {
        entry.item = nullptr;
        entry.held = &sink;
    }
    entries_.emplace(++lastCookie_, std::move(entry));
    return lastCookie_;
}

// Releasing a sink may call back into the list, so an entry dies only after it has left the map.
void SinkList::Remove(std::int64_t cookie)
{
    const auto leaving = entries_.extract(cookie);
}

void SinkList::Clear()
{
    const auto leaving = std::exchange(entries_, {});
}

void SinkList::Notify(IHxObjMgrItem& source, LONG code, const VARIANT& data)
{
    // Sinks that join during the calls get higher cookies, so this bound leaves them out.
    const std::int64_t last = lastCookie_;
    auto next = entries_.begin();
    while (next != entries_.end() && next->first <= last) {
        const std::int64_t cookie = next->first;
        if (!next->second.HasLapsed())
            ComPtr(next->second.sink)->OnObjectEvent(&source, code, data);
        // The call may have erased this entry, so the next one is looked up by cookie instead of
        // advancing the iterator.
        next = entries_.upper_bound(cookie);
    }
}

void SinkList::DropLapsed()
{
    std::erase_if(entries_, [](const auto& entry) { return entry.second.HasLapsed(); });
}

} // namespace hx::host
