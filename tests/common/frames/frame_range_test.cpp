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
    image.SetFrameSelection(MakeArray({4, 2}));
    image.SetCurrentFrame(3);
    const struct {
        Variant given;
        DefaultFrames byDefault;
        bool imageUsesSelection;
        std::vector<LONG> frames;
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
    EXPECT_EQ(range.IndexAt(2, false), -1);
}

TEST_F(FrameRange, RefusesWhatNamesNoFrames)
{
    EXPECT_ERROR(hxheIndexOutOfRange, range.Attach(image, Variant(5), {}));
    EXPECT_ERROR(hxheWrongInterface, range.Attach(image, Variant(engine), {}));
    EXPECT_EQ(range.Current(0), -1);
}

} // namespace
} // namespace HXU
