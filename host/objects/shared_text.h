#pragma once

#include "host/objects/compact_text.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace hx::host {

/// A text that equal texts given one after another share: the sets of one file all name it, and a
/// file may hold a great many sets.
using SharedText = std::shared_ptr<const std::u16string>;

/// The text, as the one given last if that was equal.
SharedText ShareText(std::u16string_view text);

/// The text, sharing the block of an equal one made this way lately: the images of a file's sets
/// are given the same few names, titles and descriptions one after another.
CompactText ShareRecentText(std::u16string_view text);

/// Whether the texts are equal, compared as memory at once rather than a unit at a time: the paths
/// and keys that a file's many sets and images are given are compared with those kept.
inline bool SameText(std::u16string_view one, std::u16string_view other)
{
    return one.size() == other.size() &&
           std::memcmp(one.data(), other.data(), one.size() * sizeof(char16_t)) == 0;
}

} // namespace hx::host
