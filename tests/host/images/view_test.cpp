/*
 * Checks the views that images hand out: the area they cover, conversion of samples on the way out
 * and back, interpolation between pixels, and reduced views. A view that converts nothing points
 * straight into the frame, while a converting one keeps samples of its own, which reach the image
 * on Commit or when the view is released. Tests that write through a converting view therefore
 * commit it or let it go before they look at the image.
 */
#include "common/values/arrays.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_storage.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using HXU::MakeArray;
using HXU::ToVector;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;
using ViewTest = HostTest;

/// Each pixel is 100 y + x.
api::Image Coordinates(int width, int height)
{
    // For widths up to 100 a sample tells its own place: 203 is column 3 of row 2. Sixteen bits
    // are needed as soon as there is a row 3.
    return PaintImage(hxptGray16, width, height, 1,
                      [](const SamplePlace& at) { return 100 * at.y + at.x; });
}

api::PixelType Color8(hxColorClass colorClass)
{
    return MakePixelType(hxpsUnsigned, colorClass, 8, 3);
}

// The area is left, top, right, bottom, or empty for the whole frame. The ratio is source pixels
// per view pixel, either one number or a pair for x and y.
api::ImageData Scaled(const api::Image& image, const Variant& area, const Variant& ratio,
                      LONG flags = hxvfNone, double targetSize = 0)
{
    return image.As<api::ImageEx>().CreateScaledDataAccess(
        Variant(), hxiiAllChannels, hxiiCurrentFrame, area, ratio, targetSize, flags);
}

std::vector<double> RatioOf(const api::ImageData& view)
{
    return ToVector<double>(view.As<api::ImageDataScale>().SizeRatio());
}

TEST_F(ViewTest, PointsIntoTheFrameWhenNothingIsConverted)
{
    const api::Image image = Coordinates(5, 4);
    const api::ImageData whole = image.CreateDataAccess();
    // Passing the image as the type asks for its own type, so nothing is converted. The right and
    // bottom of 70 are cut back to the frame, leaving columns 3 and 4 of rows 2 and 3.
    const api::ImageData part = image.CreateDataAccess(image, 0, hxiiCurrentFrame, 3, 2, 70, 70);

    // Row 1 of the part is row 3 of the image, so it starts 3 * 5 + 3 = 18 samples in. The stride
    // stays that of the full row: five samples of two bytes.
    EXPECT_EQ(part.RowPointer(1, hxdaRead),
              static_cast<USHORT*>(whole.RowPointer(0, hxdaRead)) + 18);
    EXPECT_EQ(part.RowStride(), 10);
    EXPECT_THAT(Samples(part), ElementsAre(203, 204, 303, 304));
    EXPECT_REPORTED(hxheIndexOutOfRange, part.RowPointer(2, hxdaRead));
    EXPECT_REPORTED(hxheIndexOutOfRange, image.CreateDataAccess(Variant(), 1));
    EXPECT_REPORTED(hxheNoOverlap, image.CreateDataAccess(Variant(), 0, 0, 5, 0));
}

TEST_F(ViewTest, ReadsAndWritesArraysOfExactlyTheRightSize)
{
    const api::Image image = Coordinates(3, 3);
    const api::ImageData view = image.CreateDataAccess(Variant(), hxiiAllChannels, 0, 1, 1);

    view.WriteRow(0, MakeArray<USHORT>({40000, 2}));
    view.WriteArea(1, 1, 1, 1, MakeArray({7.0}));
    const Variant row = view.ReadRow(0);
    // The array holds signed 16-bit elements, so 40000 appears as -25536 with its bits unchanged;
    // the conversion in ReadPixel below gives 40000 again.
    EXPECT_THAT(row.Elements<SHORT>(), ElementsAre(SHORT(40000), 2));
    EXPECT_THAT(ToVector<double>(view.ReadPixel(0, 0)), ElementsAre(40000));
    EXPECT_THAT(ToVector<int>(view.ReadArea(1, 0, 1, 1)), ElementsAre(2, 7));

    // The row has two elements and the view four pixels. The samples checked afterwards show that
    // neither refused write touched the image.
    EXPECT_REPORTED(hxheWrongDimensions, view.WriteAll(row));
    EXPECT_REPORTED(hxheIndexOutOfRange, view.WriteRow(-1, row));
    EXPECT_THAT(Samples(image), ElementsAre(0, 1, 2, 100, 40000, 2, 200, 201, 7));

    const api::Image deep = NewImage(hxptGray32, 1, 1);
    // 3e9 is above the largest signed 32-bit number, so it survives only if the samples are
    // handled as unsigned.
    deep.CreateDataAccess().WriteAll(MakeArray({3e9}));
    EXPECT_THAT(Samples(deep), ElementsAre(3e9));
}

// The hues, saturations and lightnesses are those of Python's colorsys, times 255.
TEST_F(ViewTest, ConvertsColors)
{
    const api::Image image =
        MakeImage(hxptRGB8, 4, 1, {255, 0, 0, 20, 200, 90, 90, 20, 200, 77, 77, 77});
    const struct {
        Variant type;
        int channel;
        // Grey is 0.299 R + 0.587 G + 0.114 B: the second pixel gives 5.98 + 117.4 + 10.26 =
        // 133.64, or 134 in bytes. For pure red the two hue models differ in the last channel: HSL
        // takes (255 + 0) / 2, rounded to 128, and HSI takes 255 / 3 = 85.
        std::vector<double> expected;
    } kCases[] = {
        {hxptGray8, hxiiAllChannels, {76, 134, 61, 77}},
        {hxptGrayFloat, hxiiAllChannels, {76.245, 133.64, 61.45, 77}},
        {Variant(), 1, {0, 200, 20, 77}},
        {Color8(hxpcBGR), 0, {0, 90, 200, 77}},
        {Color8(hxpcHSL), hxiiAllChannels, {0, 255, 128, 102, 209, 110, 187, 209, 110, 0, 0, 77}},
        {Color8(hxpcHSI), hxiiAllChannels, {0, 255, 85, 102, 206, 103, 187, 206, 103, 0, 0, 77}},
    };
    // Taken by reference, because the case number comes from the element's address.
    for (const auto& c : kCases) {
        EXPECT_THAT(Samples(image.CreateDataAccess(c.type, c.channel)),
                    Pointwise(DoubleNear(1e-4), c.expected))
            << "case " << &c - kCases;
    }
}

TEST_F(ViewTest, HueModelsGoBackToTheColorsTheyCameFrom)
{
    const api::Image image = NoiseImage(hxptRGB8, 40, 40);
    for (const hxColorClass model : {hxpcHSL, hxpcHSI}) {
        const api::Image copy = image.FrameCopy(0, hxicfTemporary);
        // Float channels keep fractions such as a lightness of 127.5, which bytes would round away
        // before the trip back.
        const api::ImageData view = copy.CreateDataAccess(MakePixelType(hxpsFloat, model, 32, 3));
        view.WriteAll(view.ReadAll());
        // The view is still alive when the images are compared, so its samples have to be written
        // back here.
        view.Commit();
        EXPECT_TRUE(SameImage(copy, image)) << "model " << model;
    }
}

TEST_F(ViewTest, LooksUpAPalette)
{
    const api::PixelType type = MakePixelType(hxpsUnsigned, hxpcPalette, 8, 1);
    // Red is in the lowest byte: entry 0 is pure blue and entry 1 is 255, 16, 0. Index 200 is past
    // the end and reads as black.
    type.SetPalette(MakeArray<LONG>({0xFF0000, 0x0010FF}));
    const api::Image image = MakeImage(type, 3, 1, {1, 0, 200});

    const api::ImageData rgb = image.CreateDataAccess(hxptRGB8);
    EXPECT_THAT(Samples(rgb), ElementsAre(255, 16, 0, 0, 0, 255, 0, 0, 0));
    EXPECT_THAT(Samples(image.CreateDataAccess(hxptGray8)), ElementsAre(86, 29, 0));

    // The palette has no such color, so writing back picks the closest entry, which is 1.
    rgb.WriteArea(2, 0, 2, 0, MakeArray<BYTE>({250, 0, 9}));
    rgb.Commit();
    EXPECT_THAT(Samples(image), ElementsAre(1, 0, 1));
}

TEST_F(ViewTest, WritesBackOnlyTheRowsAndTheChannelThatWereWritten)
{
    const api::Image image = MakeImage(hxptRGB16, 1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    {
        const api::ImageData coarse = image.CreateDataAccess(hxptGray8);
        coarse.WriteRow(0, 255);
        // The write is still in the view's own samples. It reaches the image at the closing brace,
        // where 255 becomes 65535 in all three channels; rows 1 and 2 keep values that a trip
        // through 8-bit grey would have destroyed.
        EXPECT_THAT(PixelAt(image, 0, 0), ElementsAre(1, 2, 3));
    }
    image.CreateDataAccess(Variant(), 1).WriteRow(2, 500);
    EXPECT_THAT(Samples(image), ElementsAre(65535, 65535, 65535, 4, 5, 6, 7, 500, 9));
}

TEST_F(ViewTest, InterpolatesBetweenPixelCenters)
{
    const api::Image image = Coordinates(6, 6);
    const api::ImageData view = image.CreateDataAccess(Variant(), hxiiAllChannels, 0, 2, 1, 4, 3);
    // Pairs of x and y relative to the view, whose (0, 0) is the image's (2, 1). So (1.25, 0.5) is
    // column 3.25 of row 1.5 and gives 153.25. Half a pixel beyond the outer centers still counts
    // and takes the edge value, 104; farther out, NaN and huge positions give 0.
    const Variant positions =
        MakeArray<float>({0, 0, 1.25, 0.5, 2, 2, 2.5, -0.5, 2.75, 0, NAN, 0, 1e30f, 0});

    EXPECT_THAT(ToVector<double>(view.ValuesAt(positions, 0, true)),
                ElementsAre(102, 153.25, 304, 104, 0, 0, 0));

    const auto calibration = Create<api::IntensityCalib>(u"HxIntensityCalib");
    // The points make a line of slope 0.5 through -8, so 102 becomes 51 - 8 = 43. Positions
    // outside the view stay 0 and do not become -8.
    calibration.SetPoints(MakeArray<double>({0, -8, 1024, 504}));
    image.SetIntensityCalibration(calibration);
    EXPECT_THAT(ToVector<double>(view.ValuesAt(positions, 0, true)),
                ElementsAre(43, 68.625, 144, 44, 0, 0, 0));
    EXPECT_EQ(ToVector<double>(view.ValuesAt(positions, 0, false))[0], 102);
}

TEST_F(ViewTest, InterpolatesAChannelOrTheLuminance)
{
    const api::ImageData view =
        MakeImage(hxptRGB8, 2, 1, {100, 0, 0, 0, 0, 200}).CreateDataAccess();
    const Variant middle = MakeArray({0.5, 0.0});
    EXPECT_THAT(ToVector<double>(view.ValuesAt(middle, 2, false)), ElementsAre(100));
    // Halfway between the pixels the color is 50, 0, 100, so the luminance is 14.95 + 11.4 =
    // 26.35.
    EXPECT_THAT(ToVector<double>(view.ValuesAt(middle, hxiiAllChannels, false)),
                ElementsAre(DoubleNear(26.35, 1e-9)));
}

TEST_F(ViewTest, AReducedViewTakesTheMiddleOfEachCellWithinItsArea)
{
    const api::Image image = Coordinates(10, 4);
    const api::ImageData view = Scaled(image, MakeArray<LONG>({5, 0, 9, 3}), MakeArray({3.0, 2.0}));

    // Cells are counted from the image's origin, not the area's: 5 / 3 and 9 / 3 give cells 1 to
    // 3. Cells 1 and 3 have just columns 5 and 9 inside the area, and cell 2 spans 6 to 8 with 7
    // in the middle. Of two rows the upper one is taken.
    EXPECT_EQ(view.Left(), 1);
    EXPECT_EQ(view.Right(), 3);
    EXPECT_THAT(Samples(view), ElementsAre(5, 7, 9, 205, 207, 209));
    EXPECT_ERROR(E_ACCESSDENIED, view.RowPointer(0, hxdaWrite));
    EXPECT_ERROR(E_INVALIDARG, Scaled(image, Variant(), 0.5));
}

TEST_F(ViewTest, TellsTheRatioThatItReallyUses)
{
    const api::Image image = NewImage(hxptGray16, 2048, 1024);
    constexpr LONG kPercent = hxvfTargetSize | hxvfNaturalRatio;
    // A natural ratio is a whole number, so 2.4 becomes 2. A target size is a share of the pixels:
    // 25 percent means half of each side, and 20 percent needs 3, since 2 would still leave 25.
    // The ratio never falls below 1. The frame has 4 megabytes, so 0.25 is a sixteenth, which
    // gives 4.
    const struct {
        double ratio;
        LONG flags;
        double targetSize;
        double expected;
    } kCases[] = {
        {2.4, hxvfNone, 0, 2.4}, {2.4, hxvfNaturalRatio, 0, 2},
        {1, kPercent, 25, 2},    {1, kPercent, 20, 3},
        {1, kPercent, 400, 1},   {1, kPercent | hxvfTargetMegabytes, 0.25, 4},
    };
    for (const auto& c : kCases) {
        const api::ImageData view = Scaled(image, Variant(), c.ratio, c.flags, c.targetSize);
        EXPECT_THAT(RatioOf(view), ElementsAre(c.expected, c.expected)) << "case " << &c - kCases;
        EXPECT_EQ(view.As<api::ImageDataScale>().Status(), hxdsAsRequested);
    }
    // No reduction reaches a size of 0, so a view is still made but its status says that the
    // target was missed.
    EXPECT_EQ(Scaled(image, Variant(), 1, kPercent, 0).As<api::ImageDataScale>().Status(),
              hxdsTargetMissed);
    EXPECT_THAT(ToVector<double>(image.As<api::ImageEx>().DoCommand(hxiscfLevelForScale, 3.9)),
                ElementsAre(4, 4, 512, 256, 0, 0));
}

} // namespace
} // namespace hx::test
