#pragma once

namespace hx {

/// Whether any bit of `mask` is set in `flags`.
template <class Flags, class Mask>
constexpr bool HasAny(Flags flags, Mask mask)
{
    return (flags & static_cast<Flags>(mask)) != 0;
}

/// Whether every bit of `mask` is set in `flags`.
template <class Flags, class Mask>
constexpr bool HasAll(Flags flags, Mask mask)
{
    return (flags & static_cast<Flags>(mask)) == static_cast<Flags>(mask);
}

/// Sets or clears the bits of `mask`.
template <class Flags, class Mask>
constexpr void SetFlags(Flags& flags, Mask mask, bool on = true)
{
    flags = on ? flags | static_cast<Flags>(mask) : flags & ~static_cast<Flags>(mask);
}

} // namespace hx
