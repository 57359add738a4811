#pragma once

// Memory that a callee allocates and its caller frees.

#include "platform/base/types.h"

#include <string>
#include <string_view>

void* CoTaskMemAlloc(std::size_t size) noexcept;
void CoTaskMemFree(void* memory) noexcept;

namespace hx {

/// A zero-terminated copy for a caller to free.
LPOLESTR AllocateTaskText(std::u16string_view text);

/// Frees such a text and returns what it held. Null gives an empty text.
std::u16string TakeTaskText(LPOLESTR text);

} // namespace hx
