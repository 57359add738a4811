/*
 * Checks how an image is turned into what is shown: display range, channel response, tint, lookup
 * table, frame and size, and also the pseudo colors, dyes and lenses that feed into it. Most tests
 * build a tiny image with known samples, change settings on objects reached from the image, and
 * render it through a display created with that image. The settings belong to the image's own
 * objects, so the display picks them up without being told. Expected samples are listed pixel by
 * pixel, with the channels of a pixel side by side.
 */
#include "common/values/arrays.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/display.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/optics.h"
#include "interfaces/host/pseudo_color.h"
#include "platform/storage/compound_storage.h"
#include "platform/storage/persist.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using HXU::MakeArray;
using HXU::ToVector;
using testing::ElementsAre;

// Colors keep red in the lowest byte and blue in the third, the reverse of the usual RRGGBB
// notation.
constexpr LONG kRed = 0x0000FF;
constexpr LONG kGreen = 0x00FF00;
constexpr LONG kBlue = 0xFF0000;

class AppearanceTest : public HostTest {
protected:
    api::Display DisplayOf(const api::Image& image) const
    {
        return Create<api::Display>(u"HxDisplay", image.Raw());
    }

    // Const fixes only the wrapper; tests still add entries to the object behind it. The fixture
    // is built anew for each test, so entries don't carry over.
    const api::PseudoColor colors = api::PseudoColor::Create(CLSID_HxPseudoColor);
};

TEST_F(AppearanceTest, BestFitFollowsThePixelsUntilAnEndIsSet)
{
    const api::Image image = MakeImage(hxptGray16, 2, 1, {300, 400, 200, 900});
    const api::DisplayRange range = image.DisplayRange();
    EXPECT_EQ(range.White(), 65535);

    // The image has two frames, {300, 400} and {200, 900}. With the current frame alone white is
    // 400, and over both frames it is 900.
    range.SetBestFit(hxbfMinMax | hxbfCurrentFrame);
    EXPECT_EQ(range.White(), 400);
    range.SetBestFit(hxbfMinMax);
    EXPECT_EQ(range.White(), 900);
    image.CreateDataAccess().WriteAll(MakeArray<SHORT>({300, 1000}));
    EXPECT_EQ(range.White(), 1000);

    // Setting one end by hand stops the fit for both: white stays at 1000 although the next write
    // brings in 5000.
    range.SetBlack(250);
    image.CreateDataAccess().WriteAll(MakeArray<SHORT>({0, 5000}));
    EXPECT_EQ(range.Black(), 250);
    EXPECT_EQ(range.White(), 1000);
    EXPECT_EQ(image.RangeMaximum(), 65535);
}

TEST_F(AppearanceTest, EachChannelHasItsOwnResponse)
{
    const api::Image image = MakeImage(hxptRGB8, 1, 1, {64, 64, 64});
    const api::DisplayChannels channels = image.DisplayChannels();
    // Read before any is set, then each as it was set.
    EXPECT_EQ(channels.Item(2).Brightness(), 50);
    // The three channels start from the same sample, 64, so any difference in the rendered pixel
    // comes from these settings alone. Channel 0 is left untouched as the neutral case.
    channels.Item(1).SetGamma(2);
    channels.Item(2).SetContrast(100);
    channels.Item(2).SetBrightness(60);

    // 255 sqrt(64 / 255) = 127.7, and 127.5 + 2 (64 - 127.5) + 25.5 = 26.
    EXPECT_THAT(Samples(DisplayOf(image).Render(false)), ElementsAre(64, 128, 26));
    EXPECT_EQ(ToVector<int>(channels.Item(1).LookupTable())[64], 128);
    EXPECT_EQ(channels.Item(1).Gamma(), 2);
    EXPECT_EQ(channels.Item(2).Gamma(), 1);
    EXPECT_EQ(channels.Item(2).Brightness(), 60);
    EXPECT_EQ(channels.Item(0).Brightness(), 50);
    const std::vector<int> neutral = ToVector<int>(channels.Item(0).ResponseCurve());
    ASSERT_EQ(neutral.size(), 256);
    for (int level = 0; level < 256; ++level)
        EXPECT_EQ(neutral[level], level);
}

TEST_F(AppearanceTest, RendersTheCurrentFrameAtTheAskedSize)
{
    const api::Image image =
        MakeImage(hxptGrayFloat, 4, 1, {0, 0, 0, 0, /* second frame */ -5, 1, NAN, 70});
    image.SetCurrentFrame(1);
    image.DisplayRange().SetBlack(0);
    image.DisplayRange().SetWhite(5);
    const api::Display display = DisplayOf(image);

    // With black at 0 and white at 5, the sample 1 becomes 255 / 5 = 51. The -5 and the NaN are
    // drawn as 0, and 70 is cut to 255.
    EXPECT_TRUE(SameImage(display.Render(true), MakeImage(hxptGray8, 4, 1, {0, 51, 0, 255})));
    display.SetWidth(2);
    display.SetHeight(2);
    // Four columns go into two by picking samples, not by averaging: the second and fourth are
    // taken. The single row is repeated to fill the height.
    EXPECT_THAT(Samples(display.Render(true)), ElementsAre(51, 255, 51, 255));
}

TEST_F(AppearanceTest, RendersThroughEveryFormOfLookupTable)
{
    const api::Image image = MakeImage(hxptGray8, 2, 1, {51, 204});
    image.DisplayChannels().As<api::DisplayTint>().SetTint(kGreen);
    colors.AddEntry(200, 210, kBlue);
    // Without a table the green tint applies; any table replaces it. The pseudo color paints 204
    // blue and leaves 51, outside its entry, grey. Two colors split the range in halves. In the
    // last case the color red runs from 0 to 102, so 51 gives half red, 128, and 204 is cut to
    // 255.
    const struct {
        Variant table;
        std::vector<double> expected;
    } kCases[] = {
        {Variant(), {0, 51, 0, 0, 204, 0}},
        {colors, {51, 51, 51, 0, 0, 255}},
        {MakeArray({kRed, kBlue}), {255, 0, 0, 0, 0, 255}},
        {SafeArray::From(std::vector<Variant>{MakeArray({0.0, 102.0}), kRed}),
         {128, 0, 0, 255, 0, 0}},
    };
    const api::Display display = DisplayOf(image);
    for (const auto& c : kCases) {
        display.SetLookupTable(c.table);
        EXPECT_EQ(Samples(display.Render(false)), c.expected) << "case " << &c - kCases;
    }
}

TEST_F(AppearanceTest, AColorTableComesBackWithItsUsedMarks)
{
    std::vector<BYTE> triples;
    std::vector<BYTE> expected;
    for (int level = 0; level < 256; ++level) {
        // The products wrap at 256, for example 40 * 7 = 280 is stored as 24. Both lists wrap
        // alike, so the comparison holds.
        triples.insert(triples.end(), {BYTE(level), BYTE(level * 7), BYTE(255 - level)});
        expected.insert(expected.end(), {BYTE(level), BYTE(level * 7), BYTE(255 - level), 1});
    }
    colors.SetColorTable(MakeArray(triples));
    EXPECT_EQ(ToVector<BYTE>(colors.ColorTable()), expected);
    EXPECT_EQ(colors.Mode(), hxpmTable);
    EXPECT_EQ(colors.Count(), 256);

    const auto sparse = api::PseudoColor::Create(CLSID_HxPseudoColor);
    sparse.AddEntry(1, 1, kRed);
    const std::vector<BYTE> table = ToVector<BYTE>(sparse.ColorTable());
    // Four bytes for each index: red, green, blue and the used mark. Only index 1 was given a
    // color, so its neighbours keep mark 0.
    EXPECT_THAT(std::span(table).first(12), ElementsAre(0, 0, 0, 0, 255, 0, 0, 1, 0, 0, 0, 0));
}

TEST_F(AppearanceTest, APseudoColorSurvivesAStorageAndRefusesAForeignOne)
{
    colors.AddEntry(0.5, 9, kRed);
    colors.SetRange(-1, 10);
    colors.SetViewerStyle(3);
    colors.SetViewerFlag(true);
    const auto loaded = api::PseudoColor::Create(CLSID_HxPseudoColor);
    // Makes sure that the later equality comes from loading and was not there from the start.
    EXPECT_FALSE(loaded.Equals(colors));

    LoadFromBytes(*loaded.As<IPersistStorage>(), SaveToBytes(*colors.As<IPersistStorage>()));
    EXPECT_TRUE(loaded.Equals(colors));

    const Storage foreign = Storage::InMemory();
    foreign.WriteStream(u"HxPseudoColor", Bytes(5));
    EXPECT_EQ(loaded.As<IPersistStorage>()->Load(foreign.Get()), STG_E_INVALIDHEADER);
    // The refused load must leave the earlier content in place.
    EXPECT_TRUE(loaded.Equals(colors));
}

TEST_F(AppearanceTest, DyesAndLensesLeaveOnlyWhatTheyKnowOnTheImage)
{
    const api::Image image = NewImage(hxptGray8, 1, 1);
    const api::Attributes attributes = image.Attributes();
    const auto tint = image.DisplayChannels().As<api::DisplayTint>();
    const auto dyes = api::DyeList::Create(CLSID_HxDyeList);

    dyes.Find(u"$$tmpDye$$").SetColor(kRed);
    dyes.Find(u"$$tmpDye$$").Apply(image);
    // Neither an attribute nor a tint may come from this dye, even though a color was set under
    // its name.
    EXPECT_EQ(attributes.Count(), 0);
    EXPECT_EQ(tint.Tint(), hxTintNone);

    const api::Dye dye = dyes.Find(u"DAPI");
    dye.SetEmission(461);
    dye.SetColor(kBlue);
    dye.Apply(image, true);
    const api::Lens lens = api::LensList::Create(CLSID_HxLensList).Find(u"oil");
    lens.SetNumericalAperture(1.4);
    lens.Apply(image);

    EXPECT_EQ(tint.Tint(), kBlue);
    EXPECT_EQ(attributes.Value(u"ChannelName").As<std::u16string>(), u"DAPI");
    EXPECT_EQ(attributes.Value(u"EmissionWavelength").As<double>(), 461);
    EXPECT_EQ(attributes.Value(u"NumericalAperture").As<double>(), 1.4);
    // The excitation and the magnification were never set, so they must be absent and not stored
    // as zero.
    EXPECT_FALSE(attributes.HasValue(u"ExcitationWavelength"));
    EXPECT_FALSE(attributes.HasValue(u"Magnification"));
}

} // namespace
} // namespace hx::test
