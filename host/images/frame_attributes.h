#pragma once

#include "host/images/attribute_map.h"

#include <memory>

namespace hx::host {

/// The values of one frame by key and group, in the order in which they were first set, as an
/// AttributeMap keeps them. An image may have millions of frames, and most are given no value or
/// one, a time point: so the first is kept in place, under a key that it shares with the frames
/// that were given the same one lately, and only a second value makes a map.
class FrameAttributes {
public:
    FrameAttributes() = default;
    FrameAttributes(const FrameAttributes& other);
    FrameAttributes& operator=(const FrameAttributes& other);
    FrameAttributes(FrameAttributes&&) noexcept = default;
    FrameAttributes& operator=(FrameAttributes&&) noexcept = default;

    /// Null when absent.
    const Variant* Find(std::u16string_view key, std::u16string_view group = {}) const;
    void Set(std::u16string_view key, std::u16string_view group, Variant value);

    std::size_t Count() const;
    /// "group::key", or the key alone in the empty group.
    std::u16string_view KeyAt(std::size_t index) const;

private:
    /// Null while the frame has no value.
    CompactText firstKey_;
    Variant firstValue_;
    std::unique_ptr<AttributeMap> others_;
};

} // namespace hx::host
