#include "platform/automation/bstr.h"

#include "platform/base/byte_order.h"
#include "platform/base/error.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using ByteCount = std::uint32_t;

// The byte count needs only half of it; the rest keeps the characters aligned like a pointer.
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kMaxLength = std::numeric_limits<ByteCount>::max() / sizeof(char16_t) - 1;

/// The one empty string, which every empty BSTR is and which is never freed: objects hand out
/// empty names and descriptions by the million, and each cost an allocation and its release.
alignas(kHeaderSize) char emptyBlock[kHeaderSize + sizeof(char16_t)] = {};

BSTR Empty()
{
    return reinterpret_cast<BSTR>(emptyBlock + kHeaderSize);
}

} // namespace

BSTR SysAllocString(const char16_t* text) noexcept
{
    if (!text)
        return nullptr;
    const std::size_t length = std::char_traits<char16_t>::length(text);
    return length > kMaxLength ? nullptr : SysAllocStringLen(text, static_cast<UINT>(length));
}

BSTR SysAllocStringLen(const char16_t* text, UINT length) noexcept
{
    if (length > kMaxLength)
        return nullptr;
    if (length == 0)
        return Empty();
    const ByteCount size = length * sizeof(char16_t);
    auto* block = static_cast<char*>(std::malloc(kHeaderSize + size + sizeof(char16_t)));
    if (!block)
        return nullptr;

    hx::Store(block + kHeaderSize - sizeof size, size);
    auto* characters = reinterpret_cast<BSTR>(block + kHeaderSize);
    if (text)
        std::memcpy(characters, text, size);
    else
        std::memset(characters, 0, size);
    characters[length] = 0;
    return characters;
}

void SysFreeString(BSTR text) noexcept
{
    if (text && text != Empty())
        std::free(reinterpret_cast<char*>(text) - kHeaderSize);
}

UINT SysStringLen(const char16_t* text) noexcept
{
    return SysStringByteLen(text) / sizeof(char16_t);
}

UINT SysStringByteLen(const char16_t* text) noexcept
{
    return text ? hx::Load<ByteCount>(reinterpret_cast<const char*>(text) - sizeof(ByteCount)) : 0;
}

BSTR hx::AllocBstr(std::u16string_view text)
{
    Require(text.size() <= kMaxLength, E_OUTOFMEMORY);
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    Require(copy, E_OUTOFMEMORY);
    return copy;
}
