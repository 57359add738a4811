#include "host/objects/child_list.h"

#include "host/objects/item.h"

namespace hx::host {

std::size_t ChildList::ByName::Hash(Key name)
{
    // The low bits pick the slot, and those of this hash see only the low bits of each character.
    const std::size_t hash = HashNoCase{}(name);
    return hash ^ hash >> 32;
}

bool ChildList::ByName::Matches(const Item& item, Key name, std::size_t)
{
    return EqualsNoCase(item.Name(), name);
}

std::size_t ChildList::ById::Hash(Key id)
{
    // Odd factors and shifts that fold the top into the bottom both have inverses.
    std::uint64_t hash = std::uint32_t(id) * std::uint64_t{0x9E3779B97F4A7C15};
    hash ^= hash >> 32;
    return std::size_t(hash);
}

ChildList::ChildList() = default;
ChildList::~ChildList() = default;

void ChildList::Add(Item& child)
{
    positions_[&child] = children_.emplace(children_.end(), &child);
    if (!child.Name().empty())
        byName_.Insert(child.Name(), child);
    if (child.Id() > 0)
        byId_.Insert(child.Id(), child);
}

void ChildList::Remove(Item& child)
{
    byName_.Erase(child.Name(), child);
    byId_.Erase(child.Id(), child);
    if (const auto position = positions_.extract(&child))
        children_.erase(position.mapped());
}

void ChildList::ChangeId(Item& child, DISPID id)
{
    byId_.Erase(child.Id(), child);
    if (id > 0)
        byId_.Insert(id, child);
}

Item* ChildList::Find(MemberKey key) const
{
    if (key.id != 0)
        return key.id > 0 ? byId_.Find(key.id) : nullptr;
    return key.name.empty() ? nullptr : byName_.Find(key.name);
}

std::vector<ComPtr<Item>> ChildList::Snapshot() const
{
    return {children_.begin(), children_.end()};
}

} // namespace hx::host
