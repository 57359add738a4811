// The private records byte by byte: what we write is compared with records laid out by hand from
// their published layout, and records laid out by hand are read, also from big-endian files.

#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/pseudo_color.h"
#include "platform/text/encoding.h"
#include "tests/HxStreamLib/formats/tiff/tiff_fixture.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

/// The published sizes of the image's record, and of the capture record of the image and frames.
constexpr std::size_t kImageInfoBytes = 1352;
constexpr std::size_t kFrameInfoBytes = 2504;

/// Little-endian whatever the file, and without padding.
class Record {
public:
    // All bytes start at zero, so an expected record also asserts that every byte it doesn't set
    // was written as zero.
    explicit Record(std::size_t size) : bytes_(size) {}

    // The argument's type decides how many bytes are written: a plain literal such as 4 takes
    // four, 520.0 takes eight, and narrower or unsigned fields name their type explicitly. Fields
    // may start at any offset, for example a double at 356.
    template <class Number>
    Record& Put(std::size_t offset, Number value)
    {
        // The bounds check is made on the last byte of the value, then the pointer steps back to
        // its first. In a record of 1352 bytes an int at 1348 ends on byte 1351 and fits, while
        // one at 1349 makes at() throw.
        Store(&bytes_.at(offset + sizeof value - 1) - (sizeof value - 1), value);
        return *this;
    }

    /// A present word.
    Record& Set(std::size_t offset) { return Put<std::uint32_t>(offset, 1); }

    // Copies the characters alone. The terminator is whatever zero byte follows in the record, and
    // the caller must keep offset plus length within the record, as the copy checks no bounds.
    Record& Text(std::size_t offset, std::string_view text)
    {
        std::ranges::copy(text, bytes_.begin() + std::ptrdiff_t(offset));
        return *this;
    }

    // Refers into the record, so on a temporary chain it may be used only until the end of the
    // full expression.
    const Bytes& bytes() const { return bytes_; }
    // The type changes only how the tag is declared, not its bytes. The tests pass other types to
    // show that a reader takes the same record under them.
    RawTag Tag(std::uint32_t number, TIFFDataType type = TIFF_BYTE) const
    {
        return {number, type, bytes_};
    }

private:
    Bytes bytes_;
};

/// The words of a pseudo-colour record, where a double takes two.
class Words {
public:
    Words& Word(std::int32_t word)
    {
        words_.push_back(word);
        return *this;
    }

    // The halves follow the order in memory. On a little-endian host 10.0 is 0x4024000000000000
    // and becomes the words 0 and 0x40240000.
    Words& Real(double value)
    {
        const auto both = std::bit_cast<std::array<std::int32_t, 2>>(value);
        return Word(both[0]).Word(both[1]);
    }

    // Appends zero words; resize() gives the new elements the value 0.
    Words& Zeros(std::size_t count)
    {
        words_.resize(words_.size() + count);
        return *this;
    }

    // Returns a copy, which outlives the words it came from, unlike the reference that Record
    // gives.
    Bytes bytes() const { return {AsBytes(words_).begin(), AsBytes(words_).end()}; }
    RawTag Tag() const { return {hxttPseudoColor, TIFF_SLONG, bytes()}; }

private:
    std::vector<std::int32_t> words_;
};

/// Of kind 3: a ramp of 16 colours over 10 to 200, with a viewer style of 7 and the flag set.
Words RampWords()
{
    // Kind 3 holds no entries: six single words, two doubles of two words each and the flag make
    // 11 words, 44 bytes. The flag is stored as -1, not as 1.
    return Words()
        .Word(3)
        .Word(16)
        .Word(0x010203)
        .Word(0xFF0000)
        .Word(hxpmRamp)
        .Word(7)
        .Real(10)
        .Real(200)
        .Word(-1);
}

TEST_F(TiffTest, WritesEachRecordFieldAtItsPlace)
{
    // Three frames, because each gets a different mix: frame 0 has capture data, frame 1 only a
    // time phase, frame 2 only a time point.
    const api::Image image = NewImage(hxptGray8, 2, 2, 3);
    SetAll(image.Frame(1).Attributes(), {{u"_TimePhaseIndex", 0}});
    SetAll(image.Frame(2).Attributes(), {{u"TimePoint", 9.5}});
    // The values are chosen to show conversions and omissions: a name outside ASCII, a tint that
    // the display overrides further down, and a starting wavelength with no ending one.
    SetAll(image.Attributes(), {{u"ChannelName", u"Grün"},
                                {u"EmissionWavelength", 520.0},
                                {u"_2DRT_SphericalAberration", 0.5},
                                {u"_2DRT_Thickness", 4},
                                {u"_2DRT_ISN", 0.25},
                                {u"Tint", 0x00FF00},
                                {u"StartingWavelength", 500.0},
                                {u"ImagingModality", 5},
                                {u"EffectiveMagnification", 79.38}});
    // 40000 doesn't fit a signed 16-bit number, so the vertical binning shows that the field is
    // written as unsigned.
    SetAll(image.Frame(0).Attributes(), {{u"Magnification", 63.0},
                                         {u"CaptureBinningX", 2},
                                         {u"CaptureBinningY", 40000},
                                         {u"CaptureGamma", 0.8},
                                         {u"CaptureSubRegionLeft", 1},
                                         {u"CaptureSubRegionTop", 2},
                                         {u"CaptureSubRegionRight", 3},
                                         {u"CaptureSubRegionBottom", 4},
                                         {u"CaptureResolutionInfoViewLeft", 5},
                                         {u"CaptureResolutionInfoViewTop", 6},
                                         {u"CaptureResolutionInfoViewRight", 7},
                                         {u"CaptureResolutionInfoViewBottom", 8},
                                         {u"CaptureDeviceSpecialDescription", u"cooled"},
                                         {u"Site", u"B2"},
                                         {u"DistanceFromCoverslip", 12.0},
                                         {u"_TimePhaseIndex", 2}});
    // The tint on display counts before the attribute.
    image.DisplayChannels().As<api::DisplayTint>().SetTint(0x00FFFF);
    const auto ramp = api::PseudoColor::Create(CLSID_HxPseudoColor);
    ramp.SetCount(16);
    ramp.SetStartColor(0x010203);
    ramp.SetEndColor(0xFF0000);
    ramp.SetMode(hxpmRamp);
    ramp.SetRange(10, 200);
    ramp.SetViewerStyle(7);
    ramp.SetViewerFlag(true);
    image.Frame(0).SetPseudoColor(ramp);
    const auto table = api::PseudoColor::Create(CLSID_HxPseudoColor);
    table.AddEntry(1, 2.5, 0x123456);
    image.Frame(1).SetPseudoColor(table);
    const auto file = Write("out.tif", image);

    // Each group of fields follows a word of 1 that marks it as present. The group at 376 covers
    // the tint at 380, the wavelengths at 384 and 392 and the modality at 400. The wavelengths are
    // expected to stay zero here, since the start was given without an end. The name is one byte
    // per character in Windows-1252, so "ü" is the single byte 0xFC.
    EXPECT_EQ(TagBytes(file, hxttIMAGE_INFO), Record(kImageInfoBytes)
                                                  .Set(4)
                                                  .Put(8, 520.0)
                                                  .Set(64)
                                                  .Text(68, "Gr\xFCn")
                                                  .Set(352)
                                                  .Put(356, 0.5)
                                                  .Put(364, 4)
                                                  .Put(368, 0.25)
                                                  .Set(376)
                                                  .Put(380, 0x00FFFF)
                                                  .Put(400, 5)
                                                  .Set(452)
                                                  .Put(456, 79.38)
                                                  .bytes());

    Record capture(kFrameInfoBytes);
    // The record opens with its version, which is 3 in what is written. The image's and the
    // frame's record share this layout, so one buffer is built up for both.
    capture.Put<std::uint32_t>(0, 3).Set(4).Put(8, 63.0);
    capture.Set(16).Put<std::uint16_t>(20, 2).Put<std::uint16_t>(22, 40000);
    capture.Set(324).Put(328, 0.8);
    capture.Set(364).Put(368, 1).Put(372, 2).Put(376, 3).Put(380, 4);
    capture.Set(384).Put(388, 5).Put(392, 6).Put(396, 7).Put(400, 8);
    capture.Set(964).Text(968, "cooled");
    // This has to be compared before the buffer gets the fields below, because the image's record
    // must not contain them.
    EXPECT_EQ(TagBytes(file, hxttIMAGE_INFO2), capture.bytes());
    // The site, the distance from the coverslip and the time phase belong to the frame alone. The
    // phase at 1532 directly follows the double at 1524.
    capture.Set(24).Text(28, "B2").Set(1520).Put(1524, 12.0).Put(1532, 2);
    EXPECT_EQ(TagBytes(file, hxttFRAME_INFO), capture.bytes());
    // A time phase makes a record even when it is 0, and a time point alone makes none.
    EXPECT_EQ(TagBytes(file, hxttFRAME_INFO, 1),
              Record(kFrameInfoBytes).Put<std::uint32_t>(0, 3).bytes());
    // Empty bytes stand for a tag that the directory doesn't have.
    EXPECT_EQ(TagBytes(file, hxttFRAME_INFO, 2), Bytes());
    EXPECT_EQ(TagBytes(file, hxttTIMEPOINT, 2), Record(8).Put(0, 9.5).bytes());

    // Frame 0 has a ramp and is written as kind 3. Frame 1 has a table and is written as kind 2: a
    // header of three words, then ten words per entry, namely two doubles for the limits, the
    // colour and five zeros.
    EXPECT_EQ(TagBytes(file, hxttPseudoColor), RampWords().bytes());
    EXPECT_EQ(TagBytes(file, hxttPseudoColor, 1),
              Words().Word(2).Word(1).Word(0).Real(1).Real(2.5).Word(0x123456).Zeros(5).bytes());
}

TEST_F(TiffTest, ReadsRecordsLaidOutByHand)
{
    const Record imageInfo = Record(kImageInfoBytes)
                                 .Set(4)
                                 .Put(8, 520.0)
                                 .Set(40)
                                 .Put(44, 1.4)
                                 .Set(64)
                                 .Text(68, "Cy5")
                                 .Set(328)
                                 .Put(332, 2)
                                 .Put(336, 1)
                                 .Put(340, 1)
                                 .Set(376)
                                 .Put(380, 0x0000FF)
                                 .Put(384, 600.0)
                                 .Put(392, 700.0)
                                 .Put(400, 3)
                                 .Set(428)
                                 .Put(432, 0.5);
    // A version of 0 makes no record, and the frame's record stands for the image's.
    const Record noRecord = Record(kFrameInfoBytes).Set(288).Put(292, 9.0);
    // Version 1 here, 5 in the second frame and 2 further down: each must be read, though only 3
    // is written.
    Record first(kFrameInfoBytes);
    first.Put<std::uint32_t>(0, 1).Set(288).Put(292, 0.25);
    first.Set(336).Put(340, 1.0).Put(348, 2.0).Put(356, 3.0);
    first.Set(700).Text(704, "Cam");
    // The phase at 1532 is set without the present word at 1520, so it has to be read
    // independently of the group before it.
    first.Set(24).Text(28, "A1").Set(1508).Put(1512, -1.5).Put(1532, 7);
    Record second(kFrameInfoBytes);
    second.Put<std::uint32_t>(0, 5).Set(300).Put(304, 3.0).Set(24).Text(28, "A2");

    // Kind 1 has a header of five words, two more than kind 2, before entries of the same ten
    // words.
    const Words oldest =
        Words().Word(1).Word(1).Word(0).Word(0).Word(-1).Real(1).Real(2.5).Word(0x123456).Zeros(5);

    // The "b" in the mode asks for a big-endian file. Records are tagged as bytes, which libtiff
    // never swaps, so they stay little-endian. The pseudo-colours are 32-bit words, which are
    // swapped one by one, so the two halves of a double keep their order.
    const api::Image read = Read(Build(
        {{.tags = {kMarker, imageInfo.Tag(hxttIMAGE_INFO, TIFF_SBYTE),
                   noRecord.Tag(hxttIMAGE_INFO2), first.Tag(hxttFRAME_INFO), RampWords().Tag()}},
         {.tags = {second.Tag(hxttFRAME_INFO, TIFF_SBYTE), oldest.Tag()}}},
        "wb"));

    // The capture fields of the first frame's record end up on the image. The exposure must be
    // 0.25 from that record, not the 9.0 of the record with version 0.
    ExpectExactly(read.Attributes(), {{u"ChannelName", u"Cy5"},
                                      {u"EmissionWavelength", 520.0},
                                      {u"NumericalAperture", 1.4},
                                      {u"Tint", 0x0000FF},
                                      {u"_BayerPixelFormat", 2},
                                      {u"_BayerPixelOffset", 1},
                                      {u"TintDisplayState", 1},
                                      {u"StartingWavelength", 600.0},
                                      {u"EndingWavelength", 700.0},
                                      {u"ImagingModality", 3},
                                      {u"CouplerMagnification", 0.5},
                                      {u"CaptureExposure", 0.25},
                                      {u"CaptureWhiteBalanceRed", 1.0},
                                      {u"CaptureWhiteBalanceGreen", 2.0},
                                      {u"CaptureWhiteBalanceBlue", 3.0},
                                      {u"CaptureDeviceModel", u"Cam"}});
    EXPECT_EQ(read.DisplayChannels().As<api::DisplayTint>().Tint(), 0x0000FF);
    // Only what is specific to the frame stays on frame 0, its capture fields having gone to the
    // image. Frame 1 keeps its own gain, as only the first frame's record can stand for the
    // image's.
    ExpectExactly(read.Frame(0).Attributes(),
                  {{u"Site", u"A1"}, {u"SphericalAberration", -1.5}, {u"_TimePhaseIndex", 7}});
    ExpectExactly(read.Frame(1).Attributes(), {{u"Site", u"A2"}, {u"CaptureGain", 3.0}});

    const api::PseudoColor colors = read.Frame(0).PseudoColor();
    EXPECT_THAT(
        (std::array{colors.Count(), colors.StartColor(), colors.EndColor(), colors.ViewerStyle()}),
        testing::ElementsAre(16, 0x010203, 0xFF0000, 7));
    double low = 0, high = 0;
    colors.GetRange(low, high);
    EXPECT_EQ(std::pair(low, high), std::pair(10.0, 200.0));
    EXPECT_TRUE(colors.ViewerFlag());
    // GetEntry() returns the colour and overwrites low and high with the entry's limits, so the
    // next check depends on this call.
    EXPECT_EQ(read.Frame(1).PseudoColor().GetEntry(0, low, high), 0x123456);
    EXPECT_EQ(std::pair(low, high), std::pair(1.0, 2.5));

    // The image's record alone gives the frame nothing.
    const Record imageOnly =
        Record(kFrameInfoBytes).Put<std::uint32_t>(0, 2).Set(300).Put(304, 3.0);
    const api::Image alone = Read(Build({{.tags = {kMarker, imageOnly.Tag(hxttIMAGE_INFO2)}}}));
    ExpectExactly(alone.Attributes(), {{u"CaptureGain", 3.0}});
    ExpectExactly(alone.Frame(0).Attributes(), {});
}

TEST_F(TiffTest, LongChannelNamesAreCutInTheRecordAndRefusedInTheTag)
{
    // Longer than both limits under test: the fixed field in the record and the length accepted
    // from the tag.
    const std::u16string name(300, u'c');
    const api::Image image = NewImage(hxptGray8, 2, 2);
    image.Attributes().SetValue(u"ChannelName", u"", name);
    image.Frame(0).Attributes().SetValue(u"ChannelName", u"", name);
    const auto file = Write("out.tif", image);
    // The name field runs from 68 up to the present word at 328. That is 260 bytes, so 259
    // characters and a terminator.
    EXPECT_EQ(TagBytes(file, hxttIMAGE_INFO),
              Record(kImageInfoBytes).Set(64).Text(68, std::string(259, 'c')).bytes());
    // The tag is written in full: 300 characters and the terminator.
    EXPECT_EQ(TagBytes(file, hxttCHANNEL).size(), 301u);
    // The tag holds the whole name but is refused on reading, so the shortened name from the
    // record is what remains.
    EXPECT_EQ(Read(file).Attributes().Value(u"ChannelName").As<std::u16string>(),
              name.substr(0, 259));

    // The file has no image record, so a name can come only from the tag.
    const auto named = [&](std::size_t length) {
        return Read(Build({{.tags = {kMarker, TextTag(hxttCHANNEL, std::string(length, 'c'))}}}))
            .Attributes();
    };
    EXPECT_TRUE(named(255).HasValue(u"ChannelName"));
    EXPECT_FALSE(named(300).HasValue(u"ChannelName"));
}

TEST_F(TiffTest, TheScaleRecordHasItsPublishedLayout)
{
    // The layout is packed: the name has 128 bytes from 11, the unit 128 from 139, and five
    // doubles from 267 end exactly at 307. Only the unit varies, as it may be spelled differently
    // when written back.
    const auto scaleWith = [](std::string_view unit) {
        return Record(307)
            .Put<std::uint8_t>(10, 1)
            .Text(11, "Objective")
            .Text(139, unit)
            .Put(267, 4.0)
            .Put(275, -2.0)
            .Put(283, 3.0)
            .Put(291, 4.0)
            .Put(299, 30.0);
    };
    const api::SpatialCalib read =
        Read(Build({{.tags = {kMarker, scaleWith("\xB5m").Tag(hxttLMWINSCALTAG)}}}))
            .SpatialCalibration();
    // Stops here if no calibration was read, as the checks below need one.
    ASSERT_TRUE(read);
    EXPECT_EQ(read.Name(), u"Objective");
    EXPECT_EQ(read.Unit(), hxluMicrometer);
    // The record stores the reciprocal of each scale, with its sign: 4.0 is read as 0.25 and -2.0
    // as -0.5. These powers of two invert exactly, which lets the written record be compared byte
    // for byte.
    EXPECT_THAT((std::array{read.ScaleX(), read.ScaleY(), read.Angle()}),
                testing::ElementsAre(0.25, -0.5, 30));
    EXPECT_EQ(std::pair(read.OriginX(), read.OriginY()), std::pair(3, 4));

    // The unit goes out under the name that the calibration gives it.
    const api::Image image = NewImage(hxptGray8, 2, 2);
    image.SetSpatialCalibration(read);
    EXPECT_EQ(TagBytes(Write("out.tif", image), hxttLMWINSCALTAG),
              scaleWith(ToWindows1252(read.UnitName())).bytes());
}

TEST_F(TiffTest, TheRangeRecordsHaveTheirPublishedLayout)
{
    // Passed to Read() to turn best fit off on the stream, since the black and white expected
    // below come from the record.
    const auto withoutFit = [](const api::Stream& s) { s.SetBestFitMode(false); };
    const Record range = Record(16).Put(0, -10.0).Put(8, 30.0);
    // Black at 25 % of the range, white at 75 %, and the flag word clear.
    const Record shown = Record(12)
                             .Put<std::uint16_t>(0, 16383)
                             .Put<std::uint16_t>(2, 49151)
                             .Put<std::uint16_t>(6, 1)
                             .Put<std::uint32_t>(8, 0x00FF0000);
    const api::Image read = Read(Build({{.bits = 32,
                                         .format = SAMPLEFORMAT_IEEEFP,
                                         .tags = {kMarker, range.Tag(hxttFLOATRANGETAG, TIFF_SHORT),
                                                  shown.Tag(hxttDISPRANGETAG)}}},
                                       "wb"),
                                 withoutFit);
    EXPECT_EQ(std::pair(read.RangeMinimum(), read.RangeMaximum()), std::pair(-10.0, 30.0));
    // The limits are fractions of 65535 over the range of 40. Black is -10 + 40 * 16383 / 65535,
    // about -0.00015, and white is -10 + 40 * 49151 / 65535, about 19.99985. Neither is exactly 0
    // or 20, hence the tolerance.
    EXPECT_NEAR(read.DisplayRange().Black(), 0, 0.001);
    EXPECT_NEAR(read.DisplayRange().White(), 20, 0.001);

    const auto file = Write("out.tif", read);
    // TagBytes() compares the content only, so the declared type is checked separately. The field
    // description belongs to the open file, and the temporary handle keeps that open until the end
    // of the expression.
    EXPECT_EQ(TIFFFieldDataType(TIFFFieldWithTag(OpenDirectory(file).get(), hxttFLOATRANGETAG)),
              TIFF_SHORT);
    EXPECT_EQ(TagBytes(file, hxttFLOATRANGETAG), range.bytes());
    // Writing the limits back must give the same 16-bit steps, with no drift from the conversion
    // to pixel values and back.
    EXPECT_EQ(TagBytes(file, hxttDISPRANGETAG), shown.bytes());
}

} // namespace
} // namespace hx::test
