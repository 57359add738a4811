/*
 * Wraps a bitmap in an object that reports its type and its size in hundredths of a millimetre.
 * MakePicture checks the bitmap and fills up its palette first, so the class relies on both. The
 * typed getters take their numbers from the same Get that answers late-bound callers, so the two
 * agree.
 */
#include "platform/graphics/picture.h"

#include "platform/base/numeric.h"
#include "platform/com/object.h"
#include "platform/graphics/property_dispatch.h"

namespace hx {
namespace {

constexpr std::size_t kPaletteSize = 256;

enum PictureProperty : DISPID { kType = 3, kWidth, kHeight };

constexpr DispatchProperty kProperties[] = {
    {u"Type", kType}, {u"Width", kWidth}, {u"Height", kHeight}};

LONG ToHundredthsOfMillimetre(int pixels)
{
    // An inch is 2540 hundredths of a millimetre: 96 pixels give 2540, and one pixel gives 26.46,
    // rounded to 26.
    constexpr double kPerPixel = 2540.0 / 96;
    return Saturate<LONG>(std::round(pixels * kPerPixel));
}

class Picture final : public Implements<IPicture, PropertyDispatch<IPictureDisp>> {
public:
    explicit Picture(Bitmap bitmap) : bitmap_(std::move(bitmap)) {}

    HRESULT get_Handle(const Bitmap** bitmap) override
    {
        return ToHResult([&] { Out(bitmap) = &bitmap_; });
    }

    HRESULT get_Type(SHORT* type) override { return GetNumber(kType, type); }
    HRESULT get_Width(LONG* width) override { return GetNumber(kWidth, width); }
    HRESULT get_Height(LONG* height) override { return GetNumber(kHeight, height); }

private:
    std::span<const DispatchProperty> Properties() const override { return kProperties; }

    Variant Get(DISPID id) const override
    {
        switch (id) {
        case kType:
            return PICTYPE_BITMAP;
        case kWidth:
            return ToHundredthsOfMillimetre(bitmap_.width);
        case kHeight:
            return ToHundredthsOfMillimetre(bitmap_.height);
        default:
            Throw(DISP_E_MEMBERNOTFOUND);
        }
    }

    template <class T>
    HRESULT GetNumber(DISPID id, T* number) const
    {
        // As converts the Variant to the width of the caller's number, SHORT for the type and LONG
        // for the sizes.
        return ToHResult([&] { Out(number) = As<T>(Get(id)); });
    }

    Bitmap bitmap_;
};

} // namespace

ComPtr<IPicture> MakePicture(Bitmap bitmap)
{
    // The signs are tested first, so the product is only formed from positive sizes. A bitmap of 3
    // by 2 needs exactly 6 pixels.
    Require(bitmap.width > 0 && bitmap.height > 0 && bitmap.palette.size() <= kPaletteSize &&
                std::ssize(bitmap.pixels) == CheckedProduct(bitmap.width, bitmap.height),
            E_INVALIDARG);
    // The added entries are 0, which is black, so that every index from 0 to 255 has a colour.
    bitmap.palette.resize(kPaletteSize);
    return Make<Picture>(std::move(bitmap));
}

} // namespace hx
