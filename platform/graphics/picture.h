#pragma once

#include "platform/automation/dispatch.h"
#include "platform/base/byte_order.h"

namespace hx {

/// An image of up to 256 colours.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> palette;
    Bytes pixels; ///< Indices into the palette; rows from the top, without padding.
};

} // namespace hx

inline constexpr SHORT PICTYPE_BITMAP = 1;

struct IPicture : IUnknown {
    static constexpr IID kIid = hx::Guid("7BF80980-BF32-101A-8BBB-00AA00300CAB");
    using Base = IUnknown;

    /// The bitmap, which lives as long as the picture. Its palette has 256 entries.
    virtual HRESULT get_Handle(const hx::Bitmap** bitmap) = 0;
    virtual HRESULT get_Type(SHORT* type) = 0;

    /// In hundredths of a millimetre, at 96 pixels to the inch.
    virtual HRESULT get_Width(LONG* width) = 0;
    virtual HRESULT get_Height(LONG* height) = 0;
};

/// Type, Width and Height of IPicture, late bound.
struct IPictureDisp : IDispatch {
    static constexpr IID kIid = hx::Guid("7BF80981-BF32-101A-8BBB-00AA00300CAB");
    using Base = IDispatch;
};

namespace hx {

/// A picture that owns the bitmap, and also answers IPictureDisp. Pixels that do not fill the size
/// exactly are E_INVALIDARG.
ComPtr<IPicture> MakePicture(Bitmap bitmap);

} // namespace hx
