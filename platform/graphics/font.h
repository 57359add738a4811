#pragma once

#include "platform/automation/currency.h"
#include "platform/automation/dispatch.h"

#include <string>

/// The look of a text. Nothing is drawn here: whoever displays the text picks the nearest face.
struct IFont : IUnknown {
    static constexpr IID kIid = hx::Guid("BEF6E002-A874-101A-8BBA-00AA00300CAB");
    using Base = IUnknown;

    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;

    /// In points, above 0.
    virtual HRESULT get_Size(CY* size) = 0;
    virtual HRESULT put_Size(CY size) = 0;

    virtual HRESULT get_Bold(BOOL* on) = 0;
    virtual HRESULT put_Bold(BOOL on) = 0;
    virtual HRESULT get_Italic(BOOL* on) = 0;
    virtual HRESULT put_Italic(BOOL on) = 0;
    virtual HRESULT get_Underline(BOOL* on) = 0;
    virtual HRESULT put_Underline(BOOL on) = 0;
    virtual HRESULT get_Strikethrough(BOOL* on) = 0;
    virtual HRESULT put_Strikethrough(BOOL on) = 0;
};

/// The properties of IFont, late bound.
struct IFontDisp : IDispatch {
    static constexpr IID kIid = hx::Guid("BEF6E003-A874-101A-8BBA-00AA00300CAB");
    using Base = IDispatch;
};

namespace hx {

struct FontDescription {
    std::u16string name = u"Sans";
    double points = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;

    bool operator==(const FontDescription&) const = default;
};

/// A new font, which also answers IFont.
ComPtr<IFontDisp> MakeFont(const FontDescription& description = {});

/// What any object that answers IFont says of itself.
FontDescription DescribeFont(IUnknown* font);

} // namespace hx
