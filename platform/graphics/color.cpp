#include "platform/graphics/color.h"

#include "platform/base/error.h"

namespace {

// What the top byte of an OLE_COLOR says about the rest.
constexpr DWORD kPlainColor = 0x00;
constexpr DWORD kNearestInPalette = 0x02;
constexpr DWORD kSystemColor = 0x80;
constexpr DWORD kValueMask = 0x00FFFFFF;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kDarkGrey = RGB(64, 64, 64);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);

constexpr COLORREF kSystemColors[] = {
    kLightGrey,         // scroll bar
    RGB(0, 128, 128),   // desktop
    kNavy,              // active caption
    kGrey,              // inactive caption
    kLightGrey,         // menu
    kWhite,             // window
    kBlack,             // window frame
    kBlack,             // menu text
    kBlack,             // window text
    kWhite,             // caption text
    kLightGrey,         // active border
    kLightGrey,         // inactive border
    kGrey,              // application workspace
    kNavy,              // highlight
    kWhite,             // highlighted text
    kLightGrey,         // button face
    kGrey,              // button shadow
    kGrey,              // disabled text
    kBlack,             // button text
    kLightGrey,         // inactive caption text
    kWhite,             // button highlight
    kDarkGrey,          // dark shadow
    kLightGrey,         // light edge
    kBlack,             // tool tip text
    RGB(255, 255, 225), // tool tip
};

} // namespace

HRESULT OleTranslateColor(OLE_COLOR color, void*, COLORREF* rgb) noexcept
{
    return hx::ToHResult([&] {
        const DWORD kind = color >> 24;
        const DWORD value = color & kValueMask;
        if (kind == kSystemColor && value < std::size(kSystemColors)) {
            hx::Out(rgb) = kSystemColors[value];
            return;
        }
        hx::Require(kind == kPlainColor || kind == kNearestInPalette, E_INVALIDARG);
        hx::Out(rgb) = value;
    });
}
