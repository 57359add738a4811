/*
 * Attaches a frame range to images and reads back the frames it visits, its bounds and whether it
 * needs a mask. The frames come from the given value or, when that is missing, from the default
 * mode and the image's own selection. One range is attached again and again, so each Attach also
 * has to replace what the one before left.
 */
#include "common/frames/frame_range.h"

#include "common/values/arrays.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/frame.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

namespace HXU {
namespace {

using hx::Variant;

struct FrameRange : hx::test::HostTest {
    const hx::api::Image image = hx::test::NewImage(hxptGray8, 4, 3, 5);
    CHxFrameRange range;
};

TEST_F(FrameRange, CoversWhatItIsGivenOrElseWhatTheImageSelects)
{
    // Selection and current frame have no frame in common, so the defaults cannot be mistaken for
    // each other. The order 4, 2 must be kept.
    image.SetFrameSelection(MakeArray({4, 2}));
    image.SetCurrentFrame(3);
    const struct {
        Variant given;
        DefaultFrames byDefault;
        bool imageUsesSelection;
        std::vector<LONG> frames;
        // True for one index or one frame object, but false for an array, even of one element.
        bool single;
    } kCases[] = {
        {{}, DefaultFrames::AsImageSays, true, {4, 2}, false},
        {{}, DefaultFrames::AsImageSays, false, {3}, true},
        {{}, DefaultFrames::CurrentFrame, true, {3}, true},
        {{}, DefaultFrames::ImageSelection, false, {4, 2}, false},
        {{}, DefaultFrames::AllFrames, true, {0, 1, 2, 3, 4}, false},
        {1, {}, true, {1}, true},
        {MakeArray({1}), {}, true, {1}, false},
        {image.Frame(2), {}, true, {2}, true},
        {image.Frames(MakeArray({0, 3})), {}, true, {0, 3}, false},
    };
    for (const auto& [given, byDefault, imageUsesSelection, frames, single] : kCases) {
        image.SetUseFrameSelection(imageUsesSelection);
        range.Attach(image, given, {byDefault});
        std::vector<LONG> visited;
        for (LONG position = 0; position < range.Count(); ++position)
            visited.push_back(range.Current(position));
        EXPECT_EQ(visited, frames);
        EXPECT_EQ(range.IsSingleFrame(), single);
    }
    EXPECT_EQ(range.AoiBounds(), (tCHxRect<LONG>{0, 0, 3, 2}));
    // The range still covers frames 0 and 3 of the last case; 2 is neither a position nor a frame
    // in it.
    EXPECT_EQ(range.IndexAt(2, false), -1);
}

TEST_F(FrameRange, CoversTheBoundsOfTheAreaOfInterestAndMasksOnlyWhatIsNoBox)
{
    using Rect = tCHxRect<LONG>;
    const hx::api::Image large = hx::test::NewImage(hxptGray8, 100, 80);
    const hx::api::Regions aoi = GetImageAoi(large.Raw());
    // Returns the bounds and whether there is a mask. Without a scope the area of interest is
    // ignored.
    const auto attach = [&](std::optional<AoiScope> scope) {
        range.Attach(large, Variant::Missing(), {.aoi = scope});
        return std::pair(range.AoiBounds(), static_cast<bool>(range.Aoi()));
    };
    EXPECT_EQ(attach(AoiScope::WholeSet), std::pair(Rect{0, 0, 99, 79}, false));

    aoi.SetBox(0, -10, 20, 30, 200);
    EXPECT_EQ(attach(std::nullopt), std::pair(Rect{0, 0, 99, 79}, false));
    EXPECT_EQ(attach(AoiScope::WholeSet), std::pair(Rect{0, 20, 30, 79}, false));
    // The bottom is clipped to 79. The top, 10, lies above the box that starts at 20, so the
    // bounds no longer equal the area and a mask is needed.
    range.SetAoiBounds({0, 10, 30, 500});
    EXPECT_EQ(range.AoiBounds(), (Rect{0, 10, 30, 79}));
    EXPECT_TRUE(range.Aoi());

    // Centre 50, 40 with a width of 20 and a height of 10 gives columns 40 to 60 and rows 35 to
    // 45.
    aoi.SetEllipse(0, 50, 40, 20, 10);
    EXPECT_EQ(attach(AoiScope::Image), std::pair(Rect{40, 35, 60, 45}, true));
}

TEST_F(FrameRange, RefusesWhatNamesNoFrames)
{
    // The image has five frames, so 5 is the first index past the end.
    EXPECT_ERROR(hxheIndexOutOfRange, range.Attach(image, Variant(5), {}));
    EXPECT_ERROR(hxheWrongInterface, range.Attach(image, Variant(engine), {}));
    EXPECT_EQ(range.Current(0), -1);
}

} // namespace
} // namespace HXU
