#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace hx::host {

/// A text that equal texts given one after another share: the sets of one file all name it, and a
/// file may hold a great many sets.
using SharedText = std::shared_ptr<const std::u16string>;

/// The text, as the one given last if that was equal.
SharedText ShareText(std::u16string_view text);

} // namespace hx::host
