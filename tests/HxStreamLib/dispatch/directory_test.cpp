/*
 * Checks what the library tells about its formats: which exist for a mode or an image, their
 * descriptions and patterns, their compressions and their save options. The queries return a count
 * and fill two variants that the fixture holds and each call overwrites. Expected patterns are
 * themselves looked up from format keys through PatternsOf, so the lists here name formats and not
 * file patterns. Comparisons are of whole lists, which makes the order part of what is tested.
 */
#include "platform/text/encoding.h"
#include "tests/HxStreamLib/dispatch/dispatcher_fixture.h"
#include "tests/support/texts.h"

namespace hx::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using TextList = std::vector<std::u16string>;

class DirectoryTest : public DispatcherTest {
protected:
    /// The patterns of those of the formats that the library registers.
    TextList PatternsOf(const TextList& keys) const
    {
        // A local result, because callers compare the return value with first, which must still
        // hold the answer of the query under test.
        Variant patterns;
        stream.GetFormatExtensions(HXU::MakeArray(std::vector<Bstr>(keys.begin(), keys.end())),
                                   patterns);
        return Texts(patterns);
    }

    Variant first;
    Variant second;
};

TEST_F(DirectoryTest, EachModeListsItsFormatsOnce)
{
    const TextList written = {u"avi", u"bmp", u"fits", u"jp2", u"jpg",
                              u"lmw", u"png", u"seq",  u"tif"};
    // Reading properties adds dv, ics, tim and zvi to the 19 formats that can be read. The
    // combined mode has the same 19 as reading but in another order: the ten that can only be
    // read, then the nine that can also be written, none of them twice. A mode of zero lists
    // nothing.
    const std::pair<hxfmFileMode, TextList> cases[] = {
        {hxSTREAM_WRITE, written},
        {hxSTREAM_READ,
         {u"avi", u"bmp", u"dcm", u"dlh", u"dm3", u"fits", u"jp2", u"jpg", u"lei", u"lmw", u"lsm",
          u"pct", u"pic", u"png", u"qrs", u"seq", u"stk", u"tga", u"tif"}},
        {hxSTREAM_READ_PROPERTIES, {u"avi", u"bmp", u"dcm", u"dlh", u"dm3", u"dv",  u"fits", u"ics",
                                    u"jp2", u"jpg", u"lei", u"lmw", u"lsm", u"pct", u"pic",  u"png",
                                    u"qrs", u"seq", u"stk", u"tga", u"tif", u"tim", u"zvi"}},
        {hxSTREAM_READ_WRITE,
         {u"dcm", u"dlh", u"dm3", u"lei", u"lsm", u"pct", u"pic", u"qrs", u"stk", u"tga", u"avi",
          u"bmp", u"fits", u"jp2", u"jpg", u"lmw", u"png", u"seq", u"tif"}},
        {hxfmFileMode{}, {}},
    };
    for (const auto& [mode, keys] : cases) {
        SCOPED_TRACE(mode);
        const LONG count = stream.GetAllFileFormats(mode, first, second);
        EXPECT_EQ(Texts(first), PatternsOf(keys));
        EXPECT_EQ(Texts(first).size(), count);
        EXPECT_EQ(Texts(second).size(), count);
    }
}

TEST_F(DirectoryTest, KeysAreLookedUpAndCountedWithOneTooMany)
{
    const auto keys = [](std::vector<Bstr> texts) { return HXU::MakeArray(texts); };
    // Two of the four keys lead to a description and the result is 3, one more than the texts
    // returned. Keys match in either case, as PNG shows.
    EXPECT_EQ(stream.GetFormatDescriptions(keys({u"exp", u"PNG", u"xyz", u"qcl"}), first), 3);
    EXPECT_THAT(Texts(first), ElementsAre(u"Portable Network Graphic (PNG)", u"Quillon Imaging"));
    // The list stops at ds, so the png after it is not reached: one pattern, and a result of 2.
    EXPECT_EQ(stream.GetFormatExtensions(keys({u"dm3", u"ds", u"png"}), first), 2);
    EXPECT_THAT(Texts(first), ElementsAre(u"*.dm3")) << "a format without attributes ends the list";
    // A single text is accepted in place of an array. A description is no key, so nothing is found
    // and the result is still 1.
    EXPECT_EQ(stream.GetFormatExtensions(u"Gatan Image", first), 1);
    EXPECT_THAT(Texts(first), IsEmpty());
}

TEST_F(DirectoryTest, AnImageIsOfferedTheFormatsThatCanHoldIt)
{
    // Pixel type and frame count both narrow the choice: ten frames rule out bmp and png for a
    // gray image, and no format takes HSI.
    const std::pair<api::Image, TextList> cases[] = {
        {NewImage(hxptGray16, 2, 2), {u"fits", u"lmw", u"png", u"seq", u"tif"}},
        {NewImage(hxptGray8, 2, 2, 10), {u"avi", u"lmw", u"seq", u"tif"}},
        {NewImage(hxptGrayFloat, 2, 2), {u"fits", u"lmw", u"seq", u"tif"}},
        {NewImage(hxptPalette, 2, 2), {u"avi", u"bmp", u"lmw", u"png", u"seq", u"tif"}},
        {NewImage(hxptRGB8, 2, 2),
         {u"avi", u"bmp", u"jp2", u"jpg", u"lmw", u"png", u"seq", u"tif"}},
        {NewImage(hxptRGB12, 2, 2), {u"lmw", u"seq", u"tif"}},
        {NewImage(MakePixelType(hxpsUnsigned, hxpcMultiChannel, 8, 4), 2, 2),
         {u"png", u"seq", u"tif"}},
        {NewImage(MakePixelType(hxpsUnsigned, hxpcHSI, 8, 3), 2, 2), {}},
    };
    const auto ask = [&](const Variant& image) {
        return stream.GetCompatibleFileFormats(hxSTREAM_WRITE, image, {}, first, second);
    };
    for (const auto& [image, keys] : cases) {
        // Here the result is the exact number of patterns, unlike the lookups by key.
        EXPECT_EQ(ask(image), PatternsOf(keys).size());
        EXPECT_EQ(Texts(first), PatternsOf(keys));
    }
    EXPECT_ERROR(E_INVALIDARG, ask(1));
    // A pixel type object is refused with another code than a plain number, although
    // GetCompressionTypes accepts one.
    EXPECT_ERROR(E_POINTER, ask(small.PixelType()));
}

TEST_F(DirectoryTest, CompressionsAreThoseThatSuitTheImage)
{
    const auto image = [](hxPixelTypeCode type) { return NewImage(type, 2, 2); };
    // The argument may be empty, a pixel type code, an image or a pixel type object. For tif the
    // bare code hxptGray16 gives the same four compressions as no argument gives for TIFF, while
    // the pixel type object of such an image leaves only none and LZW. An unknown key gives an
    // empty list and not an error.
    const std::tuple<std::u16string, Variant, std::vector<LONG>> cases[] = {
        {u"TIFF", {}, {hxscNone, hxscLZW, hxscLZWDiff, hxscJPEG}},
        {u"tif", hxptGray16, {hxscNone, hxscLZW, hxscLZWDiff, hxscJPEG}},
        {u"tif", image(hxptRGB8), {hxscNone, hxscLZW, hxscLZWDiff, hxscJPEG}},
        {u"seq", image(hxptPalette), {hxscNone, hxscLZW, hxscLZWDiff}},
        {u"tif", image(hxptGray16).PixelType(), {hxscNone, hxscLZW}},
        {u"bmp", image(hxptRGB8), {hxscNone}},
        {u"bmp", image(hxptGray8), {hxscNone, hxscRLE}},
        {u"jpg", image(hxptGray16), {hxscJPEG}},
        {u"png", {}, {hxscZIP}},
        {u"xyz", {}, {}},
    };
    for (const auto& [key, argument, codes] : cases) {
        SCOPED_TRACE(ToUtf8(key));
        EXPECT_EQ(stream.GetCompressionTypes(key, hxSTREAM_WRITE, argument, first, second),
                  codes.size());
        EXPECT_EQ(HXU::ToVector<LONG>(second), codes);
    }
    stream.GetCompressionTypes(u"png", hxSTREAM_WRITE, {}, first, second);
    EXPECT_THAT(Texts(first), ElementsAre(u"Zip"));
}

TEST_F(DirectoryTest, ASaveOptionNamesThePropertyThatHoldsIt)
{
    LONG number = 0;
    LONG property = 0;
    std::u16string description;
    hxsovtValueType type = hxsovtString;
    hxsguiGuiRepresentation gui = hxsguiFile;
    Variant initial;
    // The property is read through SubClass below, which needs a stream that has a format.
    stream.Open(PathText(smallFile));
    stream.GetAdditionalOptions(number, u"png", hxSTREAM_WRITE, description, type, gui, first,
                                second, initial, property);
    EXPECT_EQ(std::tuple(number, type, gui), std::tuple(0, hxsovtInteger, hxsguiSlider));
    // The two variants carry the bounds of the slider, 1 and 9.
    EXPECT_TRUE(SameValue(first, Variant(1)) && SameValue(second, Variant(9)));
    EXPECT_TRUE(SameValue(stream.SubClass().Get(property), initial));

    stream.GetAdditionalOptions(number, u"dm3", hxSTREAM_WRITE, description, type, gui, first,
                                second, initial, property);
    // The same variable passes the option's index in and the outcome back: it stays 0 when the
    // option exists and becomes -1 when the format has none.
    EXPECT_EQ(number, -1);
}

} // namespace
} // namespace hx::test
