#include "host/objects/child_list.h"

#include "host/objects/item.h"

namespace hx::host {
namespace {

template <class Index, class Key>
Item* Lookup(const Index& index, const Key& key)
{
    const auto found = index.find(key);
    return found == index.end() ? nullptr : found->second;
}

template <class Index, class Key>
void Forget(Index& index, const Key& key, const Item& child)
{
    if (Lookup(index, key) == &child)
        index.erase(key);
}

} // namespace

ChildList::ChildList() = default;
ChildList::~ChildList() = default;

void ChildList::Add(Item& child)
{
    positions_[&child] = children_.emplace(children_.end(), &child);
    if (!child.Name().empty())
        byName_.try_emplace(child.Name(), &child);
    if (child.Id() > 0)
        byId_.try_emplace(child.Id(), &child);
}

void ChildList::Remove(Item& child)
{
    Forget(byName_, child.Name(), child);
    Forget(byId_, child.Id(), child);
    if (const auto position = positions_.extract(&child))
        children_.erase(position.mapped());
}

void ChildList::ChangeId(Item& child, DISPID id)
{
    Forget(byId_, child.Id(), child);
    if (id > 0)
        byId_.try_emplace(id, &child);
}

Item* ChildList::Find(MemberKey key) const
{
    return key.id != 0 ? Lookup(byId_, key.id) : Lookup(byName_, key.name);
}

std::vector<ComPtr<Item>> ChildList::Snapshot() const
{
    return {children_.begin(), children_.end()};
}

} // namespace hx::host
