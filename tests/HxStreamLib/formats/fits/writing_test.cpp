/*
 * Checks the FITS files that the stream writes by taking them apart again with HdusOf, which looks
 * at cards and data without going through the reader under test. Images are either made in memory
 * or read from a file built with FileOf. The second kind remembers its origin: on writing, the
 * other HDUs and cards of that file are copied around the image, so several tests alter or remove
 * the origin between Read and Write. Output goes mostly to out.fits, again and again, so replacing
 * an existing file is exercised along the way.
 */
#include "common/values/arrays.h"
#include "interfaces/host/calibration.h"
#include "platform/automation/date.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/HxStreamLib/formats/fits/fits_fixture.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using Texts = std::vector<std::u16string>;

api::Image WithAttributes(const std::vector<std::pair<std::u16string, Variant>>& attributes)
{
    // A single pixel is enough, since the tests that use this look at the cards alone.
    const api::Image image = NewImage(hxptGray8, 1, 1);
    for (const auto& [key, value] : attributes)
        image.Attributes().SetValue(key, u"", value);
    return image;
}

TEST_F(FitsTest, WritesEachTypeAsTheStandardSays)
{
    const Variant doubles = MakePixelType(hxpsFloat, hxpcGray, 64, 1);
    // FITS has no unsigned 16-bit or 32-bit samples, so these are stored less the offset in BZERO:
    // 1 - 32768 = -32767 and 200 - 32768 = -32568. Samples of 12 bits take the 16-bit form. Bytes
    // and floats need no offset, and ValueOf then gives an empty text.
    const std::tuple<Variant, std::string_view, std::string_view, Bytes> cases[] = {
        {hxptGray8, "8", "", {1, 200}},
        {hxptGray12, "16", "32768", BigEndian<std::int16_t>({-32767, -32568})},
        {hxptGray32, "32", "2147483648", BigEndian<std::int32_t>({-2147483647, -2147483448})},
        {hxptGrayFloat, "-32", "", BigEndian({1.0F, 200.0F})},
        {doubles, "-64", "", BigEndian({1.0, 200.0})},
    };
    for (const auto& [type, bitpix, zero, data] : cases) {
        const Hdu hdu = HdusOf(Write("out.fits", MakeImage(type, 2, 1, {1, 200}))).at(0);
        EXPECT_EQ(hdu.ValueOf("BITPIX"), bitpix);
        EXPECT_EQ(hdu.ValueOf("BZERO"), zero);
        // A single frame gets its third axis too.
        EXPECT_EQ(hdu.ValueOf("NAXIS3"), "1");
        EXPECT_EQ(hdu.data, data) << bitpix;
    }
    // Its rows are long enough to be read in several runs.
    const api::Image stack = NoiseImage(hxptGray16, 3001, 100, 2);
    EXPECT_EQ(PixelBytes(Read(Write("stack.fits", stack))), PixelBytes(stack));
}

TEST_F(FitsTest, CalibratedValuesAreRoundedAndClamped)
{
    // Signed samples are held with a calibration that gives back the file's values, so writing
    // must go through it to arrive at the same bytes.
    const Bytes signedData = BigEndian<std::int16_t>({-32768, -5, 0, 32767});
    const api::Image loaded = Read(FileOf({ImageHdu(true, 16, {4, 1}, {}, signedData)}));
    EXPECT_EQ(HdusOf(Write("out.fits", loaded)).at(0).data, signedData);

    const api::Image image = MakeImage(hxptGray16, 4, 1, {0, 1, 2, 3});
    const auto calibration = Create<api::IntensityCalib>(u"HxCalLib.HxIntensityCalib");
    // The array holds pairs of stored and calibrated value: 0 gives -1e6, 1 gives -2.6, 2 gives
    // 2.5 and 3 gives 1e6. The ends are clamped to the 16-bit limits, -2.6 becomes -3, and 2.5
    // becomes 3, so halves round away from zero and not to the even 2.
    calibration.SetPoints(HXU::MakeArray<double>({0, -1e6, 1, -2.6, 2, 2.5, 3, 1e6}));
    image.SetIntensityCalibration(calibration);
    EXPECT_EQ(HdusOf(Write("out.fits", image)).at(0).data,
              BigEndian<std::int16_t>({-32768, -3, 3, 32767}));
}

TEST_F(FitsTest, ARefusedImageLeavesNoFile)
{
    // An HDU of the origin that cannot be copied is met only after the image has been written.
    const auto origin =
        FileOf({ImageHdu(true, 8, {1, 1}, {}, {5}), ImageHdu(false, 7, {1, 1}, {}, {9})});
    const api::Image refused[] = {NewImage(hxptRGB8, 2, 2), Read(origin)};
    // Lists the whole folder, so a temporary file left behind would fail the test as surely as
    // out.fits itself.
    const auto entries = [&] {
        return std::vector(std::filesystem::directory_iterator(folder.Path()),
                           std::filesystem::directory_iterator());
    };
    for (const api::Image& image : refused) {
        EXPECT_REPORTED(kWriteRefused, Write("out.fits", image));
        EXPECT_THAT(entries(), ElementsAre(origin));
    }
    EXPECT_THAT(
        DetailOfFailure(HXU::ReportedCode(kWriteRefused), [&] { Write("out.fits", refused[1]); }),
        testing::HasSubstr("HDU 1 of the file that the image was read from cannot be "
                           "copied. FITS error"));
    EXPECT_REPORTED(stream::kInvalidDestination, Open(folder / "missing/out.fits", hxSTREAM_WRITE));

    // Made after the listings above, which expect the origin alone. A refused write must leave the
    // bytes of a file already at the destination as they were.
    const auto earlier = MakeFile("out.fits", Bytes{1, 2, 3});
    EXPECT_REPORTED(kWriteRefused, Write("out.fits", refused[1]));
    EXPECT_EQ(ReadWholeFile(earlier), (Bytes{1, 2, 3}));
}

TEST_F(FitsTest, ScaledIntegersKeepTheirFractions)
{
    const std::vector<std::string> cards = {"BSCALE  = 0.25", "BZERO   = -1", "BLANK   = 255"};
    // Each sample is 3 * 0.25 - 1 = -0.25, which rounding to an integer type would lose.
    const api::Image image = Read(FileOf({ImageHdu(true, 8, {2880, 1}, cards, Bytes(2880, 3))}));
    EXPECT_THAT(Samples(image), testing::Each(-0.25));
    const Hdu saved = HdusOf(Write("out.fits", image)).at(0);
    // Joining the three values checks them at once: the result is "-32" only if the file has float
    // samples and neither BSCALE nor BLANK. A scale kept beside values already scaled would be
    // applied twice.
    EXPECT_EQ(saved.ValueOf("BITPIX") + saved.ValueOf("BSCALE") + saved.ValueOf("BLANK"), "-32");
}

TEST_F(FitsTest, TheImageTakesItsOldPlaceAmongTheOtherHdus)
{
    // CONTINUE belongs to the card before it, so these cards have to stay in this order and
    // without others between them.
    const std::vector<std::string> kept = {
        "OBJECT  = 'M13&'",     "CONTINUE  'north' / target",
        "HIERARCH ESO DET = 5", "HIERARCH ESO INS = 'a&'",
        "CONTINUE  'b'",        "HISTORY " + std::string(70, 'h')};
    // These two must not be copied: the checksum is that of other bytes, and the scaling belongs
    // to the old samples.
    std::vector<std::string> cards = {"CHECKSUM= 'stale'", "BSCALE  = 1"};
    cards.insert(cards.end(), kept.begin(), kept.end());
    const auto origin = FileOf({ImageHdu(true, 8, {}, {"EXTEND  =                    T"}),
                                ImageHdu(false, 8, {2, 1}, cards, {1, 2}),
                                ImageHdu(false, 8, {1, 1}, {"EXTNAME = 'MASK'"}, {9})});
    const api::Image image = Read(origin);
    const std::vector<Hdu> before = HdusOf(origin);
    const std::vector<Hdu> after = HdusOf(Write("out.fits", image));
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_THAT(after[1].data, ElementsAre(1, 2));
    // The search looks for the kept cards as one unbroken run; an empty result means that one was
    // lost, altered or moved.
    EXPECT_FALSE(std::ranges::search(after[1].cards, kept).empty());
    // PCOUNT is mandatory in an extension, so it could come both from the writer and from the
    // copied cards.
    EXPECT_THAT(after[1].cards, Contains(testing::StartsWith("PCOUNT")).Times(1));
    EXPECT_EQ(after[1].ValueOf("CHECKSUM") + after[1].ValueOf("BSCALE"), "");

    // What has become of the origin since must never cost the image.
    resize_file(origin, 4 * 2880);
    EXPECT_REPORTED(kWriteRefused, Write("out.fits", image));
    resize_file(origin, 2880);
    EXPECT_THAT(HdusOf(Write("out.fits", image)).at(1).data, ElementsAre(1, 2));
    // The destination is now the origin under another name. The image is written alone then, as it
    // is once the origin has been removed.
    create_symlink(origin, folder / "link.fits");
    EXPECT_EQ(HdusOf(Write("link.fits", image)).size(), 1);
    remove(origin);
    EXPECT_EQ(HdusOf(Write("out.fits", image)).size(), 1);
}

TEST_F(FitsTest, AttributesGiveTheDateAndTheExposure)
{
    // Joins observer, date and exposure in this order, and a missing card adds nothing, so a
    // single comparison also shows which ones are absent.
    const auto written = [&](const api::Image& image) {
        const Hdu hdu = HdusOf(Write("out.fits", image)).at(0);
        return hdu.ValueOf("OBSERVER") + hdu.ValueOf("DATE-OBS") + hdu.ValueOf("EXPTIME");
    };
    const Variant date = Variant::Date(*DateFromCalendar({2004, 3, 5, 14, 30, 9}));
    // An exposure given as the number 5.0 writes nothing, while one given as text is quoted and
    // cut to 19 characters.
    EXPECT_EQ(written(WithAttributes({{u"DateAcquisition", date}, {u"CaptureExposure", 5.0}})),
              "'2004-03-05T14:30:09'");
    EXPECT_EQ(written(WithAttributes({{u"CaptureExposure", u"00:00:01.250 and then some"}})),
              "'00:00:01.250 and th'");

    // The place in the list matters: the creator is taken from the second text, the date from the
    // third, and the exposure from a field within the sixth camera text. The date found here goes
    // before DateAcquisition.
    const Texts origin = {u"", u"creator=Ada Byron", u"2011-07-04"};
    const Texts camera = {u"", u"", u"", u"", u"", u"Gain=3 ExposureTiming=12.5 Mode=1"};
    EXPECT_EQ(written(WithAttributes({{u"SourceFullPath", u"/data/a.SPE"},
                                      {u"DateAcquisition", date},
                                      {u"HistoryOrigin1", SafeArray::From(origin)},
                                      {u"HOEDevicesCameras1", SafeArray::From(camera)}})),
              "'Ada Byron''2011-07-04'12.5");

    // A copy of a FITS file keeps those of the file, unless the image gives them anew.
    const api::Image copied = Read(FileOf(
        {ImageHdu(true, 8, {1, 1},
                  {"DATE-OBS= '2020-01-02T03:04:05'", "EXPTIME =                 12.5"}, {7})}));
    EXPECT_EQ(written(copied), "'2020-01-02T03:04:05'12.5");
    // The new date must replace the card of the file and not join it, while the exposure, not
    // given anew, stays.
    copied.Attributes().SetValue(u"DateAcquisition", u"", date);
    const Hdu again = HdusOf(Write("out.fits", copied)).at(0);
    EXPECT_THAT(again.cards, Contains(testing::StartsWith("DATE-OBS")).Times(1));
    EXPECT_EQ(again.ValueOf("DATE-OBS") + again.ValueOf("EXPTIME"), "'2004-03-05T14:30:09'12.5");
}

TEST_F(FitsTest, SettingsAreContinuedOverCards)
{
    // Writes one setting whose value is `length` times the letter v and returns the cards from the
    // first HIERARCH card to the end, so a stray card after the setting would show.
    const auto cardsOf = [&](const std::u16string& name, int length, const std::u16string& unit) {
        const auto list = [](const std::u16string& text) { return SafeArray::From(Texts{text}); };
        const Hdu hdu =
            HdusOf(Write("out.fits", WithAttributes({
                                         {u"SettingsNameList", list(name)},
                                         {u"SettingsValueList", list(std::u16string(length, u'v'))},
                                         {u"SettingsUnitList", list(unit)},
                                     })))[0];
        EXPECT_EQ(hdu.ValueOf("LONGSTRN"), "'OGIP 1.0'");
        const auto isSetting = [](const std::string& card) { return card.starts_with("HIERARCH"); };
        return std::vector(std::ranges::find_if(hdu.cards, isSetting), hdu.cards.end());
    };
    const auto piece = [](int length, std::string_view end) {
        return "CONTINUE  '" + std::string(length, 'v').append(end);
    };
    // The dot of the name becomes a blank, and the value starts empty with an ampersand, which
    // leaves all of the text to CONTINUE cards.
    const std::string key = "HIERARCH PI A B='&'";
    EXPECT_THAT(cardsOf(u"A.B", 0, u""), ElementsAre(key, piece(0, "'")));
    // A card has 80 columns, and "CONTINUE  '" takes 11. The last piece needs one more for its
    // quote, so 68 letters fit; a piece that goes on needs two for "&'", so 67 fit. 150 letters
    // become 67 + 67 + 16.
    EXPECT_THAT(cardsOf(u"A.B", 68, u""), ElementsAre(key, piece(68, "'")));
    EXPECT_THAT(cardsOf(u"A.B", 150, u""),
                ElementsAre(key, piece(67, "&'"), piece(67, "&'"), piece(16, "'")));
    // 11 + 64 letters + the five of "' /us" fill exactly 80 columns, and the micro sign is written
    // as u. One letter more sends the unit to a card of its own. With 68 letters not even the
    // ampersand fits, so the last letter moves on with the unit.
    EXPECT_THAT(cardsOf(u"A.B", 64, u"µs"), ElementsAre(key, piece(64, "' /us")));
    EXPECT_THAT(cardsOf(u"A.B", 65, u"ms"), ElementsAre(key, piece(65, "&'"), "CONTINUE   /ms"));
    EXPECT_THAT(cardsOf(u"A.B", 68, u"ms"), ElementsAre(key, piece(67, "&'"), piece(1, "' /ms")));
    // A name too long for a card loses leading parts up to a dot until it fits. Without a dot
    // there is nothing to drop, and the setting is left out.
    EXPECT_THAT(cardsOf(std::u16string(70, u'x') + u".A.B", 1, u""),
                ElementsAre(key, piece(1, "'")));
    EXPECT_THAT(cardsOf(std::u16string(70, u'x'), 1, u""), ElementsAre());
}

} // namespace
} // namespace hx::test
