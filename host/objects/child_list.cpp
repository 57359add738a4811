#include "host/objects/child_list.h"

#include "host/objects/item.h"

namespace hx::host {
namespace {

/// The most children that a search looks over one by one; a longer list is indexed.
constexpr std::size_t kSearchedInOrder = 8;

/// A list whose removed children leave more holes than this, and than it has children, is closed
/// up, so that removing costs constant time on average and a snapshot no more than the children.
constexpr std::size_t kFewestHoles = 8;

} // namespace

/// The children in the order in which they came; a removed one leaves a hole until the list is
/// closed up, and each child knows its place.
struct ChildList::Body {
    std::vector<ComPtr<Item>> slots;
    std::size_t live = 0;
    /// Made at the first search of a long list, and kept up from then on.
    std::unique_ptr<Indexes> indexes;
};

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

void ChildList::Indexes::Insert(Item& child)
{
    if (!child.Name().empty())
        shadows = !byName.Insert(child.Name(), child) || shadows;
    if (child.Id() > 0)
        shadows = !byId.Insert(child.Id(), child) || shadows;
}

ChildList::ChildList() = default;
ChildList::~ChildList() = default;

void ChildList::Add(Item& child)
{
    if (!body_ && !only_) {
        child.slot_ = 0;
        only_ = &child;
        return;
    }
    if (!body_) {
        body_ = std::make_unique<Body>();
        body_->slots.reserve(2);
        body_->slots.push_back(std::move(only_));
        body_->live = 1;
    }
    child.slot_ = std::uint32_t(body_->slots.size());
    body_->slots.emplace_back(&child);
    ++body_->live;
    if (body_->indexes)
        body_->indexes->Insert(child);
}

void ChildList::Remove(Item& child)
{
    if (!body_) {
        const ComPtr<Item> removed = only_.Get() == &child ? std::move(only_) : nullptr;
        return;
    }
    if (child.slot_ >= body_->slots.size() || body_->slots[child.slot_] != &child)
        return;
    if (Indexes* indexes = body_->indexes.get()) {
        const bool held = indexes->byName.Find(child.Name()) == &child ||
                          (child.Id() > 0 && indexes->byId.Find(child.Id()) == &child);
        if (indexes->shadows && held) {
            body_->indexes = nullptr;
        } else {
            indexes->byName.Erase(child.Name(), child);
            indexes->byId.Erase(child.Id(), child);
        }
    }
    const ComPtr<Item> removed = std::move(body_->slots[child.slot_]);
    --body_->live;
    Compact();
}

void ChildList::ChangeId(Item& child, DISPID id)
{
    if (!body_ || !body_->indexes)
        return;
    Indexes& indexes = *body_->indexes;
    if (indexes.shadows && indexes.byId.Find(child.Id()) == &child) {
        body_->indexes = nullptr;
        return;
    }
    indexes.byId.Erase(child.Id(), child);
    if (id > 0)
        indexes.shadows = !indexes.byId.Insert(id, child) || indexes.shadows;
}

Item* ChildList::Find(MemberKey key) const
{
    if (key.id != 0 ? key.id < 0 : key.name.empty())
        return nullptr;
    if (!body_)
        return FindInOrder(key);
    if (!body_->indexes && body_->live <= kSearchedInOrder)
        return FindInOrder(key);
    if (!body_->indexes) {
        // The list is a cache of its own children here, and so may be indexed by a search.
        body_->indexes = std::make_unique<Indexes>();
        for (const ComPtr<Item>& child : body_->slots) {
            if (child)
                body_->indexes->Insert(*child);
        }
    }
    const Indexes& indexes = *body_->indexes;
    return key.id != 0 ? indexes.byId.Find(key.id) : indexes.byName.Find(key.name);
}

std::vector<ComPtr<Item>> ChildList::Snapshot() const
{
    std::vector<ComPtr<Item>> children;
    const std::span<const ComPtr<Item>> slots = Slots();
    if (slots.empty())
        return children;
    children.reserve(body_ ? body_->live : 1);
    for (const ComPtr<Item>& child : slots) {
        if (child)
            children.push_back(child);
    }
    return children;
}

std::span<const ComPtr<Item>> ChildList::Slots() const
{
    if (body_)
        return body_->slots;
    if (only_)
        return {&only_, 1};
    return {};
}

Item* ChildList::FindInOrder(MemberKey key) const
{
    for (const ComPtr<Item>& child : Slots()) {
        if (!child)
            continue;
        if (key.id != 0 ? child->Id() == key.id : EqualsNoCase(child->Name(), key.name))
            return child.Get();
    }
    return nullptr;
}

void ChildList::Compact()
{
    std::vector<ComPtr<Item>>& slots = body_->slots;
    while (!slots.empty() && !slots.back())
        slots.pop_back();
    if (body_->live == 0) {
        body_ = nullptr;
        return;
    }
    const std::size_t holes = slots.size() - body_->live;
    if (holes <= kFewestHoles || holes <= body_->live)
        return;
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i])
            continue;
        slots[i]->slot_ = next;
        if (i != next)
            slots[next] = std::move(slots[i]);
        ++next;
    }
    slots.resize(next);
}

} // namespace hx::host
