/*
 * Writes images with attributes, frame values, pseudo-colours and display ranges to TIFF files,
 * then looks at them from two sides: the raw bytes of the private tags in each directory, and the
 * image that a fresh read gives back. Other cases go the opposite way and build files tag by tag,
 * to fix how older files, foreign files and damaged ones are understood. Whether private tags
 * count at all depends on a marker text in the file, so the built pages differ mainly in that
 * marker. The small helpers at the top make the values that several cases compare.
 */
#include "interfaces/host/attributes.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/pseudo_color.h"
#include "platform/automation/date.h"
#include "platform/text/encoding.h"
#include "tests/HxStreamLib/formats/tiff/tiff_fixture.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace std::literals;
using testing::ElementsAre;
using testing::IsEmpty;

// Gives an array whose elements are strings. The distinction matters in the settings test, where
// an array of variants that hold the same strings is a case of its own.
Variant TextArray(const std::vector<std::u16string>& texts)
{
    return SafeArray::From(texts);
}

// Sets a range and a viewer style besides the colour, so that a comparison after reading covers
// more than the end colour. Two calls with one colour give separate objects of equal content,
// which the test of shared pseudo-colours depends on.
api::PseudoColor Ramp(LONG endColor)
{
    const auto colors = api::PseudoColor::Create(CLSID_HxPseudoColor);
    colors.SetEndColor(endColor);
    colors.SetRange(10, 200);
    colors.SetViewerStyle(7);
    return colors;
}

// Makes 256 colours of three bytes each. The function gets the flat index from 0 to 767, so the
// caller decides whether the channels lie in three planes (i / 256) or side by side (i % 3).
// Results above 255 keep their low byte: index 256 + 7, returned as it is, is stored as 7.
RawTag ColorTable(std::uint32_t tag, const std::function<int(int)>& byteAt)
{
    RawTag table{tag, TIFF_BYTE, Bytes(768)};
    for (int i = 0; i < 768; ++i)
        table.data[i] = static_cast<std::uint8_t>(byteAt(i));
    return table;
}

// The raw tags are checked before the image is read back, so that a writer and a reader that share
// a mistake about an offset or a directory do not pass together.
TEST_F(TiffTest, ImageValuesGoIntoTheFirstDirectoryAndComeBack)
{
    const Values optics = {
        {u"ChannelName", u"Grün"},
        {u"EmissionWavelength", 520.0},
        {u"ExcitationWavelength", 488.0},
        {u"Magnification", 63.0},
        {u"NumericalAperture", 1.4},
        {u"RefractiveIndex", 1.518},
        {u"_BayerPixelFormat", 2},
        {u"_BayerPixelOffset", 1},
        {u"TintDisplayState", 1},
        {u"_2DRT_Deconvolve", 3},
        {u"_2DRT_SphericalAberration", 0.5},
        {u"_2DRT_Thickness", 4},
        {u"_2DRT_ISN", 0.25},
        {u"Tint", 0x00FF00},
        {u"StartingWavelength", 500.0},
        {u"EndingWavelength", 550.0},
        {u"ImagingModality", 5},
        {u"EmbeddingRefractiveIndex", 1.33},
        {u"SphericalAberration", -2.0},
        {u"CouplerMagnification", 0.63},
        {u"ZoomMagnification", 2.0},
        {u"EffectiveMagnification", 79.38},
    };
    const api::Image image = NoiseImage(hxptGray8, 5, 4, 3);
    SetAll(image.Attributes(), optics);
    // The settings lists are set apart from the optics because the attributes that are read back
    // are compared with the optics alone.
    SetAll(image.Attributes(), {{u"SettingsNameList", TextArray({u"Gain", u"Mode"})},
                                {u"SettingsValueList", TextArray({u"2", u"Fast"})},
                                {u"SettingsUnitList", TextArray({u"dB", u""})}});
    image.SetTitle(u"Title");
    image.SetDescription(u"5 µm");
    image.SetArtist(u"Artist");
    image.As<api::Dispatch>().Put(u"FramesPerSecond", 10.0);
    const auto file = Write("out.tif", image);

    // The sv literals count their explicit final zero, so these comparisons also require the
    // terminator to be stored with the text.
    EXPECT_EQ(AsText(TagBytes(file, hxttHXID)), "HX TIFF 4.0\0"sv);
    // A unit follows its value after a bar; where the unit is empty, as for Mode, the bar is left
    // out too.
    EXPECT_EQ(AsText(TagBytes(file, hxttLightFieldSettings)), "Gain=2 | dB \r\nMode=Fast \r\n\0"sv);
    const Bytes record = TagBytes(file, hxttIMAGE_INFO);
    // An assertion, not an expectation, since the lines below index into the record, up to the
    // double that begins at byte 456, and a missing tag would leave nothing to index.
    ASSERT_EQ(record.size(), 1352u);
    EXPECT_EQ(Load<double>(&record[44]), 1.4);
    EXPECT_EQ(Load<LONG>(&record[380]), 0x00FF00);
    EXPECT_EQ(Load<double>(&record[456]), 79.38);
    // These describe the whole image and so must be absent from the second directory. The frame
    // rate differs: it is found in the third directory as well.
    for (const std::uint32_t tag : {hxttHXID, hxttIMAGE_INFO, hxttLightFieldSettings})
        EXPECT_THAT(TagBytes(file, tag, 1), IsEmpty());
    EXPECT_EQ(Load<double>(&TagBytes(file, hxttFramesPerSecond, 2).at(0)), 10);

    const api::Image read = Read(file);
    ExpectExactly(read.Attributes(), optics);
    // The tint was set only as an attribute, yet it must also arrive as the tint of the display.
    EXPECT_EQ(read.DisplayChannels().As<api::DisplayTint>().Tint(), 0x00FF00);
    EXPECT_EQ(read.As<api::Dispatch>().Get(u"FramesPerSecond").As<double>(), 10);
    EXPECT_THAT((std::array{read.Title(), read.Description(), read.Artist()}),
                ElementsAre(u"Title", u"5 µm", u"Artist"));
}

/// The ImageDescription of each directory, empty where a directory has none.
std::vector<std::string> DescriptionsOf(const std::filesystem::path& file)
{
    const TiffHandle tiff(TIFFOpen(file.c_str(), "r"), TIFFClose);
    std::vector<std::string> descriptions;
    // Opening a file for reading makes its first directory the current one, so the body runs once
    // before the first step to the next directory.
    do {
        const char* text = nullptr;
        // The pointer belongs to libtiff and holds only while this directory is current; the
        // string copies the text before the loop moves on. A directory without the tag leaves the
        // pointer null, from which no string may be made.
        descriptions.push_back(TIFFGetField(tiff.get(), TIFFTAG_IMAGEDESCRIPTION, &text) ? text
                                                                                         : "");
    } while (TIFFReadDirectory(tiff.get()));
    return descriptions;
}

// A description that tells the layout of planes is true only of the stack as a whole, so it may
// stand on the first page alone. Ordinary text is repeated on every page.
TEST_F(TiffTest, OnlyTheFirstPageOfAStackDescribesItsPlanes)
{
    // Descriptions as OME files, ImageJ and tifffile write them for stacks of 7 planes.
    const std::u16string_view kLayouts[] = {
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME xmlns=\"http://www.openmicroscopy.org/"
        u"Schemas/OME/2016-06\"><Image ID=\"Image:0\"><Pixels SizeZ=\"7\"/></Image></OME>",
        u"<ome:OME xmlns:ome=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\"/>",
        u"ImageJ=1.52p\nimages=7\nslices=7\n",
        u"{\"shape\": [7, 4, 5]}",
    };
    for (const std::u16string_view layout : kLayouts) {
        SCOPED_TRACE(ToUtf8(layout));
        const api::Image one = NoiseImage(hxptGray8, 5, 4, 1);
        one.SetDescription(layout);
        // The text speaks of seven planes and this image has one, so it must not be written at
        // all.
        EXPECT_EQ(Read(Write("one.tif", one)).Description(), u"");
        // A stack's planes are its own, and its first page tells their layout for all.
        const api::Image stack = NoiseImage(hxptGray8, 5, 4, 7);
        stack.SetDescription(layout);
        const std::filesystem::path written = Write("stack.tif", stack);
        EXPECT_EQ(Read(written).Description(), layout);
        EXPECT_THAT(DescriptionsOf(written), ElementsAre(ToUtf8(layout), "", "", "", "", "", ""));
    }
    const api::Image plain = NoiseImage(hxptGray8, 5, 4, 1);
    const api::Image plainStack = NoiseImage(hxptGray8, 5, 4, 3);
    // These begin with a brace and an angle bracket like the layouts above but say nothing of
    // planes, so they must be kept. The first character alone may not decide.
    for (const std::u16string_view text : {u"{focused at 3 um}", u"<b>stained</b>"}) {
        plain.SetDescription(text);
        EXPECT_EQ(Read(Write("plain.tif", plain)).Description(), text);
        plainStack.SetDescription(text);
        const std::string bytes = ToUtf8(text);
        EXPECT_THAT(DescriptionsOf(Write("plain stack.tif", plainStack)),
                    ElementsAre(bytes, bytes, bytes));
    }
}

TEST_F(TiffTest, SettingsAreWrittenOnlyWithAValueForEachName)
{
    const Variant two = TextArray({u"Gain", u"Mode"});
    // The first row shows that bars and equals signs in a value are written unescaped. In the
    // second, one unit for two names makes the whole list of units void, so that Gain loses its dB
    // too. The last three break the condition itself: too few values, values held as variants
    // instead of strings, and no names.
    const std::tuple<Variant, Variant, Variant, std::string_view> cases[] = {
        {two, TextArray({u"2", u"a | b=c"}), Variant(), "Gain=2 \r\nMode=a | b=c \r\n\0"sv},
        {two, TextArray({u"2", u"Fast"}), TextArray({u"dB"}), "Gain=2 \r\nMode=Fast \r\n\0"sv},
        {two, TextArray({u"2"}), TextArray({u"dB", u""}), ""sv},
        {two, SafeArray::From(std::vector<Variant>{Variant(u"2"), Variant(u"Fast")}), Variant(),
         ""sv},
        {TextArray({}), TextArray({}), Variant(), ""sv},
    };
    for (const auto& [names, values, units, text] : cases) {
        const api::Image image = NewImage(hxptGray8, 2, 2);
        SetAll(image.Attributes(), {{u"SettingsNameList", names}, {u"SettingsValueList", values}});
        // An empty variant means that the list of units is not set on the image, which is a
        // different case from a list of the wrong length.
        if (!units.IsEmpty())
            image.Attributes().SetValue(u"SettingsUnitList", u"", units);
        EXPECT_EQ(AsText(TagBytes(Write("out.tif", image), hxttLightFieldSettings)), text);
    }
}

TEST_F(TiffTest, FrameValuesStayWithTheirPixels)
{
    // Set on the first frame, these come back as attributes of the image, and that frame then has
    // none of its own. The binning of 40000 exceeds 32767, so a reader that takes the field as a
    // signed 16-bit number would fail.
    const Values camera = {
        {u"CaptureBinningX", 2},
        {u"CaptureBinningY", 40000},
        {u"CaptureExposure", 0.1},
        {u"CaptureWhiteBalanceRed", 1.0},
        {u"CaptureWhiteBalanceGreen", 2.0},
        {u"CaptureWhiteBalanceBlue", 3.0},
        {u"CaptureDeviceModel", u"Camera"},
    };
    // CaptureExposure also occurs in the first frame's values, but as 0.1, so mixing up the two
    // frames would show.
    const Values own = {
        {u"Site", u"B2"},        {u"SphericalAberration", 1.5}, {u"DistanceFromCoverslip", 12.0},
        {u"_TimePhaseIndex", 2}, {u"CaptureExposure", 0.3},     {u"CaptureGain", 4.0},
        {u"TimePoint", 9.5},
    };
    // The 89 milliseconds are there to be lost: the date text of the single-frame file below must
    // end in .089.
    const DATE time = *DateFromCalendar({2012, 3, 4, 5, 6, 7, 89});
    const api::Image image = NoiseImage(hxptGray8, 5, 4, 3);
    SetAll(image.Frame(0).Attributes(), camera);
    const api::Frame last = image.Frame(2);
    SetAll(last.Attributes(), own);
    last.SetTime(time);
    last.SetX(1.5);
    last.SetY(-2.5);
    last.SetZ(3.5);
    // The time is compared exactly, not within a tolerance, so a rounding to whole seconds or
    // milliseconds that changes the stored number would fail.
    const auto expectLast = [&](const api::Frame& frame) {
        EXPECT_EQ(frame.Time(), time);
        EXPECT_THAT((std::array{frame.X(), frame.Y(), frame.Z()}), ElementsAre(1.5, -2.5, 3.5));
    };

    const auto file = Write("out.tif", image);
    // The middle frame was given no values, so it must have no record; the last one holds its own
    // exposure and not the image's.
    EXPECT_EQ(Load<double>(&TagBytes(file, hxttFRAME_INFO, 2).at(292)), 0.3);
    EXPECT_THAT(TagBytes(file, hxttFRAME_INFO, 1), IsEmpty());
    // Reading only the properties must give the same values as reading the pixels too.
    for (const hxfmFileMode mode : {hxSTREAM_READ, hxSTREAM_READ_PROPERTIES}) {
        const api::Image read = Open(file, mode).Read();
        ExpectExactly(read.Attributes(), camera);
        ExpectExactly(read.Frame(0).Attributes(), {});
        ExpectExactly(read.Frame(2).Attributes(), own);
        expectLast(read.Frame(2));
        // A frame without a position must stay without one and not come back at 0, 0.
        EXPECT_FALSE(read.Frame(1).HasXY());
    }
    // Starting at frame 1 renumbers what is read: the file's frame 2 becomes frame 2 - 1 = 1, and
    // its values must move with it.
    expectLast(Read(file, [](auto& s) { s.SetStartFrame(1); }).Frame(1));

    // With the third frame selected, the values must follow it into the new file, where it is
    // frame 0.
    image.SetFrameSelection(2);
    const auto single = Write("last.tif", image, [](auto& s) { s.SetFlags(hxsfIsSaveAs); });
    EXPECT_EQ(Open(single).DateTime(), u"2012:03:04 05:06:07.089");
    expectLast(Read(single).Frame(0));
}

TEST_F(TiffTest, TheOpticsOfTheFirstFrameBecomeTheImages)
{
    const api::Image image = NewImage(hxptGray8, 2, 2);
    const Values optics = {
        {u"NumericalAperture", 1.4}, {u"ChannelName", u"DAPI"}, {u"ExcitationWavelength", 358.0}};
    SetAll(image.Frame(0).Attributes(), optics);
    const auto file = Write("out.tif", image);
    // The tag holds three numbers, with -1 for those that are not known. Here only the numerical
    // aperture, the second, was set; the built file below sets only the first, the emission
    // wavelength. The tag number 0 is of no account, as only the data is compared.
    EXPECT_EQ(TagBytes(file, hxttLENS), NumberTag<double>(0, TIFF_DOUBLE, {-1, 1.4, -1}).data);
    ExpectExactly(Read(file).Attributes(), optics);

    // The host's dye of that name must not hand one file's values to the next.
    ExpectExactly(Read(Build({{.tags = {kMarker, TextTag(hxttCHANNEL, "DAPI"),
                                        NumberTag<double>(hxttLENS, TIFF_DOUBLE, {461, -1, -1})}}}))
                      .Attributes(),
                  {{u"ChannelName", u"DAPI"}, {u"EmissionWavelength", 461.0}});

    // A text where a number belongs makes the whole write fail; the value is not silently dropped.
    image.Frame(0).Attributes().SetValue(u"CaptureGain", u"", u"high");
    EXPECT_REPORTED(kWriteRefused, Write("out.tif", image));
}

TEST_F(TiffTest, EachFrameKeepsItsPseudoColors)
{
    const auto table = api::PseudoColor::Create(CLSID_HxPseudoColor);
    table.AddEntry(1, 2.5, 0x123456);
    // The first two are equal but separate objects, which the reader is expected to give back as a
    // single one. The last is a table of entries, not a ramp.
    const std::vector<api::PseudoColor> colors = {Ramp(0x0000FF), Ramp(0x0000FF), Ramp(0xFF0000),
                                                  table};
    // One frame more than there are colours: the fifth is left without any, and after reading it
    // is expected to have those of the frame before it, hence the index min(4, 3) = 3 below.
    const api::Image image = NewImage(hxptGray8, 2, 2, 5);
    for (LONG i = 0; i < 4; ++i)
        image.Frame(i).SetPseudoColor(colors[i]);

    const auto file = Write("out.tif", image);
    EXPECT_EQ(TagBytes(file, hxttPseudoColor, 0).size(), 11 * 4u);
    EXPECT_EQ(TagBytes(file, hxttPseudoColor, 3).size(), 13 * 4u);
    const api::Image read = Read(file);
    for (LONG i = 0; i < 5; ++i)
        EXPECT_TRUE(read.Frame(i).PseudoColor().Equals(colors[std::min(i, 3)])) << i;
    EXPECT_EQ(read.Frame(0).PseudoColor().Raw(), read.Frame(1).PseudoColor().Raw());
    EXPECT_EQ(read.Frame(0).PseudoColor().ViewerStyle(), 7);
    EXPECT_TRUE(read.Frame(4).PseudoColor().Active());
}

TEST_F(TiffTest, ReadsTheTagsOfOlderFiles)
{
    // The doubles for x, y and z lead the 39. The 0.003 comes back as 3, so z is multiplied by
    // 1000 while x and y are taken as they are.
    std::vector<double> stage(39);
    std::ranges::copy(std::array{1.0, 2.0, 0.003}, stage.begin());
    const std::uint64_t epoch = 116444736000000000; // 1 January 1970
    // The 40 is the time per frame in milliseconds, as 1000 / 40 gives the expected 25 frames per
    // second. The separate position of 8, 9 must yield to the stage record's 1, 2. The tint table
    // is nonzero in its second 256 bytes only, the plane of green.
    const Page page{.tags = {
                        kOlderMarker,
                        NumberTag<std::uint16_t>(hxttFRAME_RATE, TIFF_SHORT, {40}),
                        NumberTag<double>(hxttXYPOSITION, TIFF_DOUBLE, {8, 9}),
                        NumberTag(hxttSTAGE_FRAMEINFO, TIFF_BYTE, stage),
                        NumberTag<std::uint64_t>(hxttTIMEPOINT, TIFF_LONG, {epoch}),
                        ColorTable(hxttFRAMETINTLUT, [](int i) { return i / 256 == 1 ? i : 0; }),
                    }};
    const api::Image image = Read(Build({page, page}, "wb"));
    const api::Frame frame = image.Frame(1);
    EXPECT_EQ(image.As<api::Dispatch>().Get(u"FramesPerSecond").As<double>(), 25);
    EXPECT_THAT((std::array{frame.X(), frame.Y(), frame.Z()}), ElementsAre(1, 2, 3));
    // Automation dates count days from 30 December 1899, and 1 January 1970 is day 25569.
    EXPECT_EQ(frame.Attributes().Value(u"TimePoint").As<double>(), 25569);
    EXPECT_EQ(image.DisplayChannels().As<api::DisplayTint>().Tint(), 0x00FF00);

    const auto colorsOf = [&](int bits, const std::function<int(int)>& byteAt) {
        return Read(Build({{.bits = bits,
                            .tags = {kMarker, ColorTable(hxttPSEUDOCOLORLUT, byteAt)}}}))
            .Frame(0)
            .PseudoColor();
    };
    // Here the three channels of a colour lie side by side. Only every third byte, the blue one,
    // rises from 0 to 255, and such a table must be recognised as a ramp that ends in blue.
    const api::PseudoColor ramp = colorsOf(8, [](int i) { return i % 3 == 2 ? i / 3 : 0; });
    EXPECT_EQ(ramp.Mode(), hxpmRamp);
    EXPECT_EQ(ramp.EndColor(), 0xFF0000);
    double low = 0, high = 0;
    // Entry 2 is made of bytes 6, 7 and 8, with red in the lowest byte of the colour. At 8 bits an
    // entry stands for one level, so its range is 2 to 2.
    EXPECT_EQ(colorsOf(8, [](int i) { return i; }).GetEntry(2, low, high), 0x080706);
    EXPECT_EQ(std::pair(low, high), std::pair(2.0, 2.0));
    // At 16 bits the 256 entries are spread over the levels up to 65535, so entry 128 begins at
    // 128 * 65535 / 256 = 32767.5.
    colorsOf(16, [](int i) { return i; }).GetEntry(128, low, high);
    EXPECT_EQ(low, 65535 / 2.0);
    // A table in which all colours are the same yields no pseudo-colours.
    EXPECT_FALSE(colorsOf(8, [](int) { return 127; }));
}

// The text differs from the marker in its last digit only, so the private position and frame rate
// must be ignored while the standard tags are still read.
TEST_F(TiffTest, TrustsNoPrivateTagOfAForeignFile)
{
    const Page page{.tags = {TextTag(hxttHXID, "HX TIFF 4.1"),
                             NumberTag<double>(hxttZPOSITION, TIFF_DOUBLE, {5}),
                             NumberTag<std::uint16_t>(hxttFRAME_RATE, TIFF_SHORT, {40})},
                    .more = [](TIFF* t) {
                        TIFFSetField(t, TIFFTAG_MAKE, "Maker");
                        TIFFSetField(t, TIFFTAG_MODEL, "Mark 2");
                        TIFFSetField(t, TIFFTAG_DATETIME, "1970:01:01 12:00:00");
                    }};
    const api::Image image = Read(Build({page, {}}));
    ExpectExactly(image.Attributes(), {{u"Make", u"Maker"}, {u"Model", u"Mark 2"}});
    EXPECT_FALSE(image.Frame(0).HasZ());
    // The second page has no date of its own and takes the first page's. Noon makes the half day.
    EXPECT_EQ(image.Frame(1).Time(), 25569.5);
    // Had the private tag been believed, its 40 would have given 25.
    EXPECT_EQ(image.As<api::Dispatch>().Get(u"FramesPerSecond").As<double>(), 15);
}

TEST_F(TiffTest, TheMarkerMayStandUnderItsOlderNumber)
{
    // Other text under the newer number decides the matter, even beside a valid older marker. The
    // comparison is exact: a trailing blank or small letters are enough to fail it.
    const std::pair<std::vector<RawTag>, bool> cases[] = {
        {{kMarker}, true},
        {{kOlderMarker}, true},
        {{TextTag(hxttHXID, ""), kOlderMarker}, true},
        {{TextTag(hxttHXID, "HX TIFF 4.1"), kOlderMarker}, false},
        {{TextTag(hxttHXID, "HX TIFF 4.0 ")}, false},
        {{TextTag(hxttHXIDOld, "hx tiff 4.0")}, false},
    };
    // Each case is copied, since a position is added to it. That private tag is the probe: the
    // frame has a z only if the file was taken for one of the program's own.
    for (auto [tags, isOwn] : cases) {
        tags.push_back(NumberTag<double>(hxttZPOSITION, TIFF_DOUBLE, {5}));
        EXPECT_EQ(Read(Build({{.tags = tags}})).Frame(0).HasZ(), isOwn) << AsText(tags[0].data);
    }
}

TEST_F(TiffTest, ForeignFilesGiveTheirIptcAndXmp)
{
    const auto embed = [](TIFF* t) {
        // The view's length is needed because of the zeros inside. The byte 0x0A counts the ten
        // bytes after it, five before the text and the five letters of Liver, whose own count is
        // the \x05; a longer caption must change both.
        constexpr auto kCaption = "8BIM\x04\x04\0\0\0\0\0\x0A\x1C\x02\x78\0\x05Liver"sv;
        constexpr auto kPacket = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"/>)"sv;
        TIFFSetField(t, TIFFTAG_PHOTOSHOP, std::uint32_t(kCaption.size()), kCaption.data());
        TIFFSetField(t, TIFFTAG_XMLPACKET, std::uint32_t(kPacket.size()), kPacket.data());
    };
    const api::Image image = Read(Build({{.more = embed}}));
    EXPECT_EQ(image.Description(), u"Liver");
    EXPECT_TRUE(image.Attributes().HasValue(u"XMPPacket"));
    // With the marker present, the same embedded caption must not become the description.
    EXPECT_EQ(Read(Build({{.tags = {kMarker}, .more = embed}})).Description(), u"");
}

TEST_F(TiffTest, RangesSurvive)
{
    // Best fit is turned off for the reads, so that the comparison is with the range stored in the
    // file.
    const auto withoutFit = [](const api::Stream& s) { s.SetBestFitMode(false); };
    const auto shownFrom = [](hxPixelTypeCode type, double black, double white) {
        const api::Image image = NewImage(type, 2, 2);
        if (type == hxptGrayFloat) {
            image.SetRangeMinimum(-10);
            image.SetRangeMaximum(30);
        }
        image.DisplayRange().SetWhite(white);
        image.DisplayRange().SetBlack(black);
        return image;
    };
    const auto words = Write("words.tif", shownFrom(hxptGray16, 0x102, 0x304));
    // The range begins the tag as 16-bit words, low byte first: 0x102 is stored as 2, 1 and 0x304
    // as 4, 3.
    EXPECT_EQ(TagBytes(words, hxttDISPRANGETAG), (Bytes{2, 1, 4, 3, 0, 0, 1, 0, 0, 0, 0xFF, 0}));
    EXPECT_EQ(Read(words, withoutFit).DisplayRange().White(), 0x304);

    const api::Image floats =
        Read(Write("floats.tif", shownFrom(hxptGrayFloat, 0, 20)), withoutFit);
    // The image's range must come back exactly, while the display range, which lies at a quarter
    // and at three quarters of it, may be off by 0.001.
    EXPECT_EQ(std::pair(floats.RangeMinimum(), floats.RangeMaximum()), std::pair(-10.0, 30.0));
    EXPECT_NEAR(floats.DisplayRange().Black(), 0, 0.001);
    EXPECT_NEAR(floats.DisplayRange().White(), 20, 0.001);

    // The tag's words end at 65535, so a white of 100,000 does not fit and the tag is left out
    // altogether.
    EXPECT_THAT(TagBytes(Write("wide.tif", shownFrom(hxptGray32, 5, 100'000)), hxttDISPRANGETAG),
                IsEmpty());
}

TEST_F(TiffTest, SurvivesDamagedPrivateTags)
{
    // The image is given values for the image, for single frames and for the display, so that its
    // file holds many kinds of private tag to damage.
    const api::Image image = NoiseImage(hxptGray16, 2, 2, 2);
    SetAll(image.Attributes(), {{u"ChannelName", u"DAPI"}, {u"NumericalAperture", 1.4}});
    SetAll(image.Frame(1).Attributes(), {{u"CaptureExposure", 0.3}, {u"TimePoint", 9.5}});
    image.Frame(0).SetPseudoColor(Ramp(0xFF));
    image.Frame(1).SetTime(40000.5);
    image.Frame(1).SetZ(3.5);
    image.DisplayRange().SetWhite(900);

    // The second file brings the tags that only older files have, in big-endian order, to reach
    // the readers that the first file does not.
    const Page older{.width = 2,
                     .height = 2,
                     .tags = {kOlderMarker,
                              NumberTag<std::uint16_t>(hxttFRAME_RATE, TIFF_SHORT, {40}),
                              NumberTag<double>(hxttXYPOSITION, TIFF_DOUBLE, {8, 9}),
                              NumberTag<double>(hxttLENS, TIFF_DOUBLE, {461, 1.4, 1.5}),
                              NumberTag(hxttSTAGE_FRAMEINFO, TIFF_BYTE, std::vector(39, 1.0)),
                              NumberTag<std::uint64_t>(hxttTIMEPOINT, TIFF_LONG, {1ULL << 57}),
                              ColorTable(hxttPSEUDOCOLORLUT, [](int i) { return i / 96; })}};
    ReadDamagedCopies({Write("a.seq", image), Build({older}, "wb")});
}

} // namespace
} // namespace hx::test
