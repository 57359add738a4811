/*
 * Stores the attribute values of one frame in a single 64-bit slot whose meaning held_ tells: a
 * number's own bits, the address of one Variant, or the address of an AttributeMap. Set goes to
 * Keep for a first value and to SetBeside after that, which replaces the value or builds the map,
 * and the readers branch on held_ in the same way. What the slot points to is owned here, so
 * copying clones it, moving hands it over and Clear deletes it.
 */
#include "host/images/frame_attributes.h"

#include <utility>

namespace hx::host {

FrameAttributes::FrameAttributes(const FrameAttributes& other)
    : key_(other.key_), slot_(other.slot_), held_(other.held_)
{
    if (held_ == kApart)
        slot_ = std::bit_cast<std::uint64_t>(new Variant(*other.Apart()));
    else if (held_ == kSeveral)
        slot_ = std::bit_cast<std::uint64_t>(new AttributeMap(*other.Several()));
}

FrameAttributes& FrameAttributes::operator=(const FrameAttributes& other)
{
    if (this != &other)
        *this = FrameAttributes(other);
    return *this;
}

// The source is marked as holding nothing, so that its destructor does not delete what the copied
// address in slot_ now owns here.
FrameAttributes::FrameAttributes(FrameAttributes&& other) noexcept
    : key_(std::move(other.key_)), slot_(other.slot_), held_(std::exchange(other.held_, kNothing))
{
}

FrameAttributes& FrameAttributes::operator=(FrameAttributes&& other) noexcept
{
    if (this != &other) {
        Clear();
        key_ = std::move(other.key_);
        slot_ = other.slot_;
        held_ = std::exchange(other.held_, kNothing);
    }
    return *this;
}

FrameAttributes::~FrameAttributes()
{
    Clear();
}

void FrameAttributes::Clear() noexcept
{
    if (held_ == kApart)
        delete Apart();
    else if (held_ == kSeveral)
        delete Several();
    held_ = kNothing;
}

// Writes over slot_ without freeing what it pointed to, so callers come here with nothing held.
// The key is theirs to set.
void FrameAttributes::Keep(Variant value)
{
    if (IsPlainNumber(value.vt)) {
        held_ = value.vt;
        slot_ = std::bit_cast<std::uint64_t>(value.llVal);
        return;
    }
    slot_ = std::bit_cast<std::uint64_t>(new Variant(std::move(value)));
    held_ = kApart;
}

Variant FrameAttributes::One() const
{
    if (held_ == kApart)
        return *Apart();
    VARIANT number{};
    number.vt = held_;
    number.llVal = std::bit_cast<LONGLONG>(slot_);
    return Variant::Attach(number);
}

std::optional<Variant> FrameAttributes::Find(std::u16string_view key,
                                             std::u16string_view group) const
{
    if (held_ == kSeveral) {
        const Variant* found = Several()->Find(key, group);
        return found ? std::optional<Variant>(*found) : std::nullopt;
    }
    if (held_ == kNothing || !AttributeMap::IsQualifiedAs(key_.View(), key, group))
        return std::nullopt;
    return One();
}

void FrameAttributes::Set(std::u16string_view key, std::u16string_view group, Variant value)
{
    if (held_ == kNothing) {
        key_ = AttributeMap::SharedKey(key, group);
        Keep(std::move(value));
        return;
    }
    SetBeside(key, group, std::move(value));
}

void FrameAttributes::SetBeside(std::u16string_view key, std::u16string_view group, Variant value)
{
    if (held_ == kSeveral) {
        Several()->Set(key, group, std::move(value));
        return;
    }
    if (AttributeMap::IsQualifiedAs(key_.View(), key, group)) {
        Clear();
        Keep(std::move(value));
        return;
    }
    // The map is filled before the old value is cleared: One() still reads slot_, and a throw on
    // the way leaves the frame as it was. key_ is qualified already, so it goes in with the empty
    // group.
    auto several = std::make_unique<AttributeMap>();
    several->Set(key_.View(), {}, One());
    several->Set(key, group, std::move(value));
    Clear();
    key_ = CompactText();
    slot_ = std::bit_cast<std::uint64_t>(several.release());
    held_ = kSeveral;
}

std::size_t FrameAttributes::Count() const
{
    if (held_ == kSeveral)
        return Several()->Entries().size();
    return held_ == kNothing ? 0 : 1;
}

std::u16string_view FrameAttributes::KeyAt(std::size_t index) const
{
    return held_ == kSeveral ? Several()->Entries()[index].qualifiedKey.View() : key_.View();
}

} // namespace hx::host
