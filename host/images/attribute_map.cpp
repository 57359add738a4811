#include "host/images/attribute_map.h"

#include "host/objects/shared_text.h"

#include <array>

namespace hx::host {
namespace {

/// The most entries that a search looks over one by one.
constexpr std::size_t kSearchedInOrder = 8;

constexpr std::u16string_view kSeparator = u"::";

/// How many of the keys given last are remembered to be shared.
constexpr std::size_t kSharedKeys = 16;

/// Whether the key is named in the group already, as "group::key".
bool IsQualified(std::u16string_view key, std::u16string_view group)
{
    return group.empty() ||
           (key.starts_with(group) && key.substr(group.size()).starts_with(kSeparator));
}

} // namespace

std::u16string AttributeMap::Qualify(std::u16string_view key, std::u16string_view group)
{
    if (IsQualified(key, group))
        return std::u16string(key);
    std::u16string qualified;
    qualified.reserve(group.size() + kSeparator.size() + key.size());
    return qualified.append(group).append(kSeparator).append(key);
}

bool AttributeMap::IsQualifiedInGroupAs(std::u16string_view qualified, std::u16string_view key,
                                        std::u16string_view group)
{
    if (IsQualified(key, group))
        return SameText(qualified, key);
    return qualified.size() == group.size() + kSeparator.size() + key.size() &&
           qualified.starts_with(group) && qualified.ends_with(key) &&
           qualified.substr(group.size()).starts_with(kSeparator);
}

namespace {

/// The keys given lately. Only the host's main thread reaches attributes.
struct RecentKeys {
    std::array<CompactText, kSharedKeys> keys;
    std::size_t filled = 0;
    /// Where the key given last is.
    std::size_t found = 0;
    /// The one that gives way to the next key that is not among them.
    std::size_t replaced = 0;
};

constinit RecentKeys recent;

} // namespace

CompactText AttributeMap::SharedKey(std::u16string_view key, std::u16string_view group)
{
    // The keys are held, so that a key given to one image after another is made once; the one
    // made longest ago gives way to a new one. The frames of an image are given one key after
    // another, and the images of a set their keys in one order, so the key found last is tried
    // first, and then the one after it.
    if (recent.filled > 0 && IsQualifiedAs(recent.keys[recent.found].View(), key, group))
        return recent.keys[recent.found];
    return SharedKeyAfterTheLast(key, group);
}

CompactText AttributeMap::SharedKeyAfterTheLast(std::u16string_view key, std::u16string_view group)
{
    const std::size_t last = recent.found;
    const auto finds = [&](std::size_t at) {
        if (at == last || !IsQualifiedAs(recent.keys[at].View(), key, group))
            return false;
        recent.found = at;
        return true;
    };
    if (recent.filled > 0) {
        const std::size_t next = last + 1 == recent.filled ? 0 : last + 1;
        if (finds(next))
            return recent.keys[recent.found];
        for (std::size_t at = 0; at < recent.filled; ++at) {
            if (at != next && finds(at))
                return recent.keys[recent.found];
        }
    }
    if (recent.filled < kSharedKeys) {
        recent.found = recent.filled++;
    } else {
        recent.found = recent.replaced;
        recent.replaced = (recent.replaced + 1) % kSharedKeys;
    }
    recent.keys[recent.found] = CompactText(Qualify(key, group));
    return recent.keys[recent.found];
}

AttributeMap::AttributeMap() = default;

AttributeMap::AttributeMap(const AttributeMap& other) : entries_(other.entries_) {}

AttributeMap::AttributeMap(AttributeMap&& other) noexcept = default;

AttributeMap& AttributeMap::operator=(const AttributeMap& other)
{
    if (this != &other) {
        entries_ = other.entries_;
        index_ = nullptr;
    }
    return *this;
}

AttributeMap& AttributeMap::operator=(AttributeMap&& other) noexcept = default;

AttributeMap::~AttributeMap() = default;

const Variant* AttributeMap::Find(std::u16string_view key, std::u16string_view group) const
{
    const std::size_t position = Position(key, group);
    return position < entries_.size() ? &entries_[position].value : nullptr;
}

void AttributeMap::Set(std::u16string_view key, std::u16string_view group, Variant value)
{
    if (const std::size_t position = Position(key, group); position < entries_.size()) {
        entries_[position].value = std::move(value);
        return;
    }
    entries_.push_back({SharedKey(key, group), std::move(value)});
    if (index_)
        index_->emplace(entries_.back().qualifiedKey.View(), entries_.size() - 1);
}

std::size_t AttributeMap::Position(std::u16string_view key, std::u16string_view group) const
{
    if (!index_ && entries_.size() <= kSearchedInOrder) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (IsQualifiedAs(entries_[i].qualifiedKey.View(), key, group))
                return i;
        }
        return entries_.size();
    }
    if (!index_) {
        index_ = std::make_unique<Index>();
        for (std::size_t i = 0; i < entries_.size(); ++i)
            index_->emplace(entries_[i].qualifiedKey.View(), i);
    }
    const auto found = index_->find(Qualify(key, group));
    return found == index_->end() ? entries_.size() : found->second;
}

} // namespace hx::host
