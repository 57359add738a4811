#pragma once

#include "platform/base/hresult.h"

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<COLORREF>(red | green << 8 | blue << 16);
}

constexpr BYTE GetRValue(COLORREF color)
{
    return static_cast<BYTE>(color);
}

constexpr BYTE GetGValue(COLORREF color)
{
    return static_cast<BYTE>(color >> 8);
}

constexpr BYTE GetBValue(COLORREF color)
{
    return static_cast<BYTE>(color >> 16);
}

/// Red, green and blue of an Automation colour. With no desktop to ask, a system colour
/// (0x80000000 + index) is that of a plain light theme; a palette index is E_INVALIDARG.
HRESULT OleTranslateColor(OLE_COLOR color, void* reserved, COLORREF* rgb) noexcept;
