#pragma once

#include "host/images/attribute_map.h"

#include <bit>
#include <cstdint>
#include <optional>

namespace hx::host {

/// The values of one frame by key and group, in the order in which they were first set, as an
/// AttributeMap keeps them. An image may have millions of frames, and most are given no value or
/// one, a time point: so the first is kept in place, a number in the frame itself, under a key that
/// it shares with the frames that were given the same one lately, and only a second value makes a
/// map, which then holds them all.
class FrameAttributes {
public:
    FrameAttributes() = default;
    FrameAttributes(const FrameAttributes& other);
    FrameAttributes& operator=(const FrameAttributes& other);
    FrameAttributes(FrameAttributes&& other) noexcept;
    FrameAttributes& operator=(FrameAttributes&& other) noexcept;
    ~FrameAttributes();

    /// Nothing when absent.
    std::optional<Variant> Find(std::u16string_view key, std::u16string_view group = {}) const;
    void Set(std::u16string_view key, std::u16string_view group, Variant value);

    std::size_t Count() const;
    /// "group::key", or the key alone in the empty group.
    std::u16string_view KeyAt(std::size_t index) const;

private:
    /// What `held_` is when it is not the type of a number kept in place.
    enum Holding : VARTYPE {
        kNothing = 0xFFFF,
        /// A value that owns something, such as a text or an object, apart.
        kApart = 0xFFFE,
        /// Several values, in a map.
        kSeveral = 0xFFFD,
    };

    /// Set where the frame has a value already: most frames are given one, once.
    [[gnu::noinline]] void SetBeside(std::u16string_view key, std::u16string_view group,
                                     Variant value);
    void Keep(Variant value);
    void Clear() noexcept;
    Variant One() const;
    Variant* Apart() const { return std::bit_cast<Variant*>(slot_); }
    AttributeMap* Several() const { return std::bit_cast<AttributeMap*>(slot_); }

    /// The key of the one value; absent without a value and with several.
    CompactText key_;
    /// The number itself, as a VARIANT holds it, or the address of what is kept apart.
    std::uint64_t slot_ = 0;
    VARTYPE held_ = kNothing;
};

} // namespace hx::host
