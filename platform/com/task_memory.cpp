/*
 * Allocates and frees with malloc and free, and moves zero-terminated UTF-16 text into and out of
 * such memory.
 */
#include "platform/com/task_memory.h"

#include "platform/base/error.h"
#include "platform/base/scope.h"

#include <cstdlib>

void* CoTaskMemAlloc(std::size_t size) noexcept
{
    return std::malloc(size);
}

void CoTaskMemFree(void* memory) noexcept
{
    std::free(memory);
}

namespace hx {

LPOLESTR AllocateTaskText(std::u16string_view text)
{
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    Require(copy, E_OUTOFMEMORY);
    // `text.copy` returns the number of characters written, which is the terminator's index: 3 for
    // "abc".
    copy[text.copy(copy, text.size())] = u'\0';
    return copy;
}

std::u16string TakeTaskText(LPOLESTR text)
{
    // This runs after the result has been built, and also when building it throws.
    const ScopeExit release([text] { CoTaskMemFree(text); });
    return text ? text : u"";
}

} // namespace hx
