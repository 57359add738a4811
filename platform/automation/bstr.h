#pragma once

#include "platform/automation/vartype.h"

#include <string>
#include <string_view>
#include <utility>

/// Counted UTF-16 text: a 32-bit byte count lies before the characters and a zero after them.
/// Null is the empty text.
using BSTR = char16_t*;

/// The allocating functions give null when memory runs out.
BSTR SysAllocString(const char16_t* text) noexcept;
/// A null `text` gives `length` zero characters.
BSTR SysAllocStringLen(const char16_t* text, UINT length) noexcept;
void SysFreeString(BSTR text) noexcept;
UINT SysStringLen(const char16_t* text) noexcept;
UINT SysStringByteLen(const char16_t* text) noexcept;

namespace hx {

/// The characters of a BSTR, which may be null and may hold zeros.
inline std::u16string_view View(BSTR text) noexcept
{
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view(u"");
}

/// A new BSTR for the caller to own: `Out(name) = AllocBstr(name_)`.
[[nodiscard]] BSTR AllocBstr(std::u16string_view text);

/// Owns a BSTR, and has its layout.
class Bstr {
public:
    Bstr() noexcept = default;
    Bstr(std::u16string_view text) : text_(AllocBstr(text)) {}
    Bstr(const std::u16string& text) : text_(AllocBstr(text)) {}
    Bstr(const char16_t* text) : text_(text ? AllocBstr(text) : nullptr) {}
    Bstr(const Bstr& other) : text_(other.text_ ? AllocBstr(other.View()) : nullptr) {}
    Bstr(Bstr&& other) noexcept : text_(other.Detach()) {}
    ~Bstr() { SysFreeString(text_); }

    Bstr& operator=(Bstr other) noexcept
    {
        std::swap(text_, other.text_);
        return *this;
    }

    /// Takes over a BSTR that the caller owned.
    static Bstr Attach(BSTR text) noexcept
    {
        Bstr owner;
        owner.text_ = text;
        return owner;
    }

    [[nodiscard]] BSTR Detach() noexcept { return std::exchange(text_, nullptr); }

    /// Frees the text and gives the place for an out parameter to fill.
    BSTR* Put() noexcept
    {
        SysFreeString(Detach());
        return &text_;
    }

    BSTR Get() const noexcept { return text_; }
    std::u16string_view View() const noexcept { return hx::View(text_); }
    std::u16string String() const { return std::u16string(View()); }
    bool Empty() const noexcept { return SysStringLen(text_) == 0; }

    operator std::u16string_view() const noexcept { return View(); }
    bool operator==(std::u16string_view other) const noexcept { return View() == other; }

private:
    BSTR text_ = nullptr;
};

template <>
inline constexpr VARTYPE kVarTypeOf<Bstr> = VT_BSTR;
template <>
inline constexpr VARTYPE kVarTypeOf<BSTR> = VT_BSTR;

} // namespace hx
