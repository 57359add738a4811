/*
 * Checks how frames of several images are offered as one uniform sequence, and the helpers that
 * work on views of their areas. A container gets its context and then its source; after that it
 * hands out each frame in a common pixel type and, unless asked otherwise, in the size of the
 * first. The helper tests paint samples that encode their place, so a wrong offset, row or frame
 * shows up as a wrong number. Areas include their right and bottom edges throughout.
 */
#include "HxAlignLib/alignment/align_engine.h"
#include "HxAlignLib/frame/frames_container.h"
#include "HxAlignLib/frame/image_views.h"
#include "common/values/arrays.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using align::FramesContainer;
using align::PixelArea;
using align::ViewMode;

class Frames : public HostTest {
protected:
    Frames() { context_.SetHostEngine(engine); }

    /// A container over an array of images, frame after frame.
    LONG SetSource(FramesContainer& frames, const std::vector<api::Image>& images) const
    {
        // Each image becomes one item of the array, and an image with several frames adds them all
        // to the sequence.
        std::vector<Variant> items;
        for (const api::Image& image : images)
            items.emplace_back(image);
        auto source = std::make_unique<HXU::CHxSequenceAccess>(
            Variant::Missing(), HXU::MakeArray(items),
            HXU::SequenceOptions{.source = HXU::kAnyFrames});
        // The context goes in before the source. The container gets only a pointer to it, which
        // stays valid because the fixture outlives the containers local to a test.
        frames.SetContext(&context_);
        return frames.SetSource(std::move(source));
    }

    align::OperatorContext context_;
};

TEST_F(Frames, ShareTheLeastTypeThatHoldsEveryFrame)
{
    const auto grey8 = [] { return NewImage(hxptGray8, 8, 8); };
    // The common type need not be that of an input: RGB16 with GrayFloat gives RGBFloat, as only
    // that holds both the colours and the floats.
    const struct {
        std::vector<api::Image> images;
        LONG expected;
    } kCases[] = {
        {{grey8(), grey8(), NewImage(hxptGray16, 8, 8)}, hxptGray16},
        {{grey8(), NewImage(hxptRGB8, 8, 8)}, hxptRGB8},
        {{grey8(), NewImage(hxptGray32, 8, 8)}, hxptGray32},
        {{NewImage(hxptGray16, 8, 8), NewImage(hxptGrayFloat, 8, 8)}, hxptGrayFloat},
        {{NewImage(hxptRGB16, 8, 8), NewImage(hxptGrayFloat, 8, 8)}, hxptRGBFloat},
        {{NewImage(hxptGray12, 8, 8), grey8()}, hxptGray12},
    };
    for (const auto& c : kCases) {
        FramesContainer frames;
        EXPECT_EQ(SetSource(frames, c.images), LONG(c.images.size()));
        EXPECT_EQ(frames.CompatibleType(), c.expected);
        // Frame 0 often has a smaller type than the common one, so this also shows that the view
        // handed out is converted.
        const api::ImageData first = frames.GetFrame(0, true, false);
        EXPECT_EQ(first.PixelType().TypeCode(), c.expected);
    }
}

TEST_F(Frames, CopyTheTopLeftOfAFrameOfAnotherSize)
{
    FramesContainer frames;
    const api::Image wide = NoiseImage(hxptGray8, 70, 50);
    const api::Image narrow = NoiseImage(hxptGray8, 60, 40);
    SetSource(frames, {NewImage(hxptGray8, 64, 48), wide, narrow});
    // The first frame sets the size for all: 64 x 48, though the second is larger and the third
    // smaller.
    EXPECT_EQ(std::pair(frames.Width(), frames.Height()), std::pair(64, 48));

    const api::ImageData cut = frames.GetFrame(1, true, false);
    ASSERT_EQ(std::pair(cut.Width(), cut.Height()), std::pair(64, 48));
    // The last pixel of the cut lies at the same place in the source, so nothing was scaled or
    // centred.
    EXPECT_EQ(PixelAt(cut.Image(), 63, 47), PixelAt(wide, 63, 47));
    const api::ImageData padded = frames.GetFrame(2, true, false);
    EXPECT_EQ(PixelAt(padded.Image(), 59, 39), PixelAt(narrow, 59, 39));
    // The source ends at (59, 39); what the copy has beyond it is filled with zeros.
    EXPECT_EQ(PixelAt(padded.Image(), 63, 47), std::vector<double>{0.0});

    // Asked again, a frame replaces its copy; at its own size it is the frame itself.
    EXPECT_NE(frames.GetFrame(1, true, false).Image(), cut.Image());
    EXPECT_EQ(frames.GetFrame(1, true, true).Image(), wide);
}

TEST_F(Frames, CanBeWalkedFromTheLastAndGiveTheirFrameObjects)
{
    FramesContainer frames;
    // The order is set before the source is. With 5 frames, index k then gives frame 4 - k.
    frames.SetReverseOrder(true);
    const api::Image stack = NoiseImage(hxptGray8, 8, 6, 5);
    SetSource(frames, {stack});
    EXPECT_EQ(frames.GetFrame(0, true, false).Frame(), 4);
    EXPECT_EQ(frames.GetFrame(4, true, false).Frame(), 0);
    // An index past the end gives an empty view rather than an error.
    EXPECT_FALSE(frames.GetFrame(5, true, false));

    stack.Frame(3).SetZ(7.5);
    // Unlike GetFrame, this counts in the source's own order even when reversed; a reversed index
    // 3 would name frame 1.
    EXPECT_EQ(frames.GetSourceFrameObject(3).Z(), 7.5);
    EXPECT_FALSE(frames.GetSourceFrameObject(5));
}

TEST_F(Frames, SwapQuadrantsOfEvenViewsOnly)
{
    const api::Image image = MakeImage(hxptGray8, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    const api::ImageData view = align::AccessImageData(image, ViewMode::Write, 0);
    // Each pixel moves by half the width and half the height, in place: the 1 goes from (0, 0) to
    // (2, 1) and the 7 from (2, 1) to (0, 0).
    EXPECT_EQ(align::SwapQuadrants(view), 0);
    EXPECT_THAT(Samples(image), testing::ElementsAre(7, 8, 5, 6, 3, 4, 1, 2));

    const api::Image odd = NoiseImage(hxptGray8, 5, 4);
    const std::vector<double> before = Samples(odd);
    // A width of 5 has no equal halves, so the view is refused before any sample changes. An empty
    // view has a code of its own.
    EXPECT_EQ(align::SwapQuadrants(align::AccessImageData(odd, ViewMode::Write, 0)), -121);
    EXPECT_EQ(Samples(odd), before);
    EXPECT_EQ(align::SwapQuadrants(nullptr), -117);
}

TEST_F(Frames, BlockRowsOfAnAreaAreItsRows)
{
    // An area narrower than its frame, of the image's own floats and as floats of bytes.
    const auto value = [](const SamplePlace& p) { return p.frame * 100.0 + p.y * 10.0 + p.x; };
    // Columns 1 to 4 and rows 1 to 3, thus 4 x 3 pixels. The largest sample of the image, 100 + 40
    // + 6 = 146, still fits a byte, so both types hold the same values.
    const PixelArea area{1, 1, 4, 3};
    for (const hxPixelTypeCode type : {hxptGrayFloat, hxptGray8}) {
        const api::Image image = PaintImage(type, 7, 5, 2, value);
        const api::ImageData view =
            image.CreateDataAccess(Variant(LONG(hxptGrayFloat)), hxiiAllChannels, 1, area.left,
                                   area.top, area.right, area.bottom);
        // Row 0, column 0 of the plane is the image's (1, 1) in frame 1, hence 111. A step from
        // row to row must follow the view's own spacing, not the 4 samples of the area.
        const align::ConstFloatPlane rows = align::BlockRowsOf<const float>(view);
        ASSERT_EQ(rows.Height(), 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(rows.Row(y)[x], float(100 + (y + 1) * 10 + x + 1)) << type;
        }
    }
    // Written through the rows of a view of the image's own samples, the frame holds them.
    const api::Image image = PaintImage(hxptGrayFloat, 7, 5, 2, value);
    const align::FloatPlane rows =
        align::BlockRowsOf<float>(align::AccessImageData(image, ViewMode::Write, 1, &area));
    // Column 3 of the area is column 4 of the image, and its rows 0 to 2 are rows 1 to 3.
    for (int y = 0; y < 3; ++y)
        rows.Row(y)[3] = -1.0f;
    const std::vector<double> samples = Samples(image);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            // Frame 1 starts after the 35 samples of frame 0, so the first one written, (4, 1),
            // has index 35 + 7 + 4 = 46. All others in the frame must keep their painted value.
            const bool written = x == 4 && y >= 1 && y <= 3;
            EXPECT_EQ(samples[std::size_t(35 + y * 7 + x)], written ? -1.0 : value({x, y, 0, 1}))
                << x << ", " << y;
        }
    }
}

TEST_F(Frames, ViewsOfTheSameFrameAndTheirMean)
{
    const api::Image image = PaintImage(hxptGrayFloat, 6, 4, 2,
                                        [](const SamplePlace& p) { return p.frame * 100.0 + p.x; });
    const PixelArea area{1, 1, 4, 2};
    const api::ImageData part = align::AccessImageData(image, ViewMode::Read, 1, &area);
    const api::ImageData same = align::ViewOfSameFrame(part, ViewMode::Read);
    EXPECT_EQ(std::tuple(same.Frame(), same.Left(), same.Top(), same.Right(), same.Bottom()),
              std::tuple(1, 1, 1, 4, 2));
    // Columns 1 to 4 of frame 1 hold 101 to 104 in both rows, so the mean is 102.5. A view that is
    // not of floats gives 0 instead of a mean.
    EXPECT_EQ(align::MeanOfFloatFrame(same), 102.5f);
    EXPECT_EQ(align::MeanOfFloatFrame(
                  align::AccessImageData(NoiseImage(hxptGray8, 4, 4), ViewMode::Read, 0)),
              0.0f);
}

TEST_F(Frames, TheEngineAnswersItsReferenceFrameAndFrameCountForItsAligners)
{
    // This local engine hides the fixture's host engine of the same name. It is itself a frames
    // container, so SetSource takes it.
    align::AlignEngine engine(context_);
    SetSource(engine, {NoiseImage(hxptGray8, 8, 8, 6)});
    ASSERT_EQ(engine.SetReferenceFrame(4), S_OK);
    // A start value that is no valid answer shows that the call really writes its result.
    std::int16_t value = -9;
    EXPECT_EQ(engine.GetProperty(align::AlignEngine::kReferenceFrameProperty, value), 0);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(engine.GetProperty(align::AlignEngine::kFrameCountProperty, value), 0);
    EXPECT_EQ(value, 6);
    // An unknown property also returns 0, so the status alone does not tell a caller whether the
    // value was set.
    EXPECT_EQ(engine.GetProperty(999, value), 0);
    EXPECT_EQ(value, 6); // left as it was
}

TEST_F(Frames, ConvertAndDuplicateAreasAsNewImages)
{
    const api::Image image = NoiseImage(hxptGray8, 10, 8, 2);
    // 6 - 2 + 1 = 5 columns and 4 - 1 + 1 = 4 rows.
    const PixelArea area{2, 1, 6, 4};
    const api::ImageData part = align::AccessImageData(image, ViewMode::Read, 1, &area);
    const api::Image floats = align::ConvertImageData(part, hxptGrayFloat);
    ASSERT_TRUE(floats);
    EXPECT_EQ(std::tuple(floats.Width(), floats.Height(), floats.TypeCode()),
              std::tuple(5, 4, hxptGrayFloat));
    EXPECT_EQ(PixelAt(floats, 0, 0), PixelAt(image, 2, 1, 1));
    EXPECT_FALSE(align::ConvertImageData(part, 9999)); // no such type: no image, no error

    const auto [view, copy] = align::DuplicateImageArea(image, ViewMode::Write, &area, 1);
    EXPECT_EQ(std::tuple(copy.Width(), copy.Height(), copy.FrameCount()), std::tuple(5, 4, 1));
    // The copy's last pixel, (4, 3), comes from (2 + 4, 1 + 3) = (6, 4) of frame 1; the copy holds
    // that one frame only.
    EXPECT_EQ(PixelAt(copy, 4, 3), PixelAt(image, 6, 4, 1));
    EXPECT_EQ(std::pair(view.Width(), view.Height()), std::pair(5, 4));
}

} // namespace
} // namespace hx::test
