/*
 * Checks the font and picture objects and the translation of OLE colours. Fonts and pictures are
 * reached both through their own interfaces and by property name through IDispatch, and the two
 * ways must agree.
 */
#include "platform/automation/late_binding.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/picture.h"
#include "tests/support/errors.h"

namespace hx {
namespace {

TEST(Font, BothInterfacesSeeOneState)
{
    const ComPtr<IFontDisp> late = MakeFont({.underline = true});
    const ComPtr<IFont> early = late.As<IFont>();
    // CY counts ten-thousandths, so 105,000 is a size of 10.5.
    Check(early->put_Size(CY{105'000}));
    Check(early->put_Bold(1));
    PutProperty(late.Get(), u"name", u"Serif");
    PutProperty(late.Get(), u"Italic", true);

    EXPECT_EQ(GetProperty(late.Get(), u"SIZE").As<double>(), 10.5);
    // Combines what each side set: underline at creation, size and bold early bound, name and
    // italic late bound.
    EXPECT_EQ(DescribeFont(late.Get()), (FontDescription{u"Serif", 10.5, true, true, true, false}));
    EXPECT_EQ(early->put_Size(CY{0}), E_INVALIDARG);
    EXPECT_ERROR(DISP_E_UNKNOWNNAME, GetProperty(late.Get(), u"Colour"));
}

TEST(Picture, OwnsItsBitmapAndMeasuresItInHundredthsOfAMillimetre)
{
    // One byte per pixel, with a palette of a single colour that must be filled up to 256 entries.
    const ComPtr<IPicture> picture = MakePicture({96, 48, {RGB(1, 2, 3)}, Bytes(96 * 48)});
    const Bitmap* bitmap = nullptr;
    Check(picture->get_Handle(&bitmap));
    EXPECT_EQ(bitmap->palette.size(), 256u);
    // A COLORREF keeps red in its lowest byte, so RGB(1, 2, 3) reads 0x030201.
    EXPECT_EQ(bitmap->palette[0], 0x030201u);

    LONG width = 0;
    Check(picture->get_Width(&width));
    // 96 pixels make 2540 hundredths of a millimetre, one inch, so the scale is 96 pixels to the
    // inch; 48 pixels give 1270.
    EXPECT_EQ(width, 2540);
    EXPECT_EQ(GetProperty(picture.As<IDispatch>().Get(), u"Height").As<LONG>(), 1270);
    // 2 by 2 pixels need at least four bytes.
    EXPECT_ERROR(E_INVALIDARG, MakePicture({2, 2, {}, Bytes(3)}));
}

TEST(Color, OnlyKnownKindsTranslate)
{
    // The top byte tells the kind: 0x00 and 0x02 carry the colour itself, 0x80 a system colour
    // index. Index 5 is white here, while index 0x19 and the kind 0xFF are refused.
    const struct {
        OLE_COLOR color;
        HRESULT result;
        COLORREF rgb;
    } cases[] = {
        {0x00123456, S_OK, 0x123456},  {0x02123456, S_OK, 0x123456},  {0x80000005, S_OK, 0xFFFFFF},
        {0x80000019, E_INVALIDARG, 0}, {0xFFFFFFFF, E_INVALIDARG, 0},
    };
    for (const auto& c : cases) {
        // Reset for each case, so a failed translation is also shown to leave the output at 0.
        COLORREF rgb = 0;
        EXPECT_EQ(OleTranslateColor(c.color, nullptr, &rgb), c.result) << c.color;
        EXPECT_EQ(rgb, c.rgb);
    }
}

} // namespace
} // namespace hx
