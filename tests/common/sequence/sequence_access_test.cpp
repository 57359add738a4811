/*
 * Checks how CHxSequenceAccess turns a source, and perhaps a target, into a sequence of frames.
 * Each test image has one value per frame, so the list of first samples that Walk returns tells
 * which frames were visited and in what order. The tests cover the ways of naming frames, the
 * modes, merging, pairing with a target, refused sources, the area of interest and progress. A
 * sequence is set up by its constructor or by Setup, then read and advanced in turn, and gives no
 * more data once closed.
 */
#include "common/host_access/aoi.h"
#include "common/module/module.h"
#include "common/sequence/sequence_access.h"
#include "common/values/arrays.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/frame.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

HXU::CHxModule& HXU::ThisModule()
{
    static CHxModule module({});
    return module;
}

namespace hx::test {
namespace {

using HXU::CHxSequenceAccess;
using HXU::SequenceMode;
using HXU::SequenceOptions;
using HXU::TargetUse;
using testing::ElementsAre;

const Variant kNone = Variant::Missing();

/// Every pixel of frame f is `base + f`.
api::Image Stack(int base, int frames, int width = 4, hxPixelTypeCode type = hxptGray8)
{
    return PaintImage(type, width, 3, frames, [=](SamplePlace p) { return base + p.frame; });
}

Variant Items(const std::vector<Variant>& items)
{
    return HXU::MakeArray(items);
}

// Reads before it advances, so it starts at the frame where the sequence stands and needs at least
// one frame. One sample is enough, as all pixels of a frame are equal.
std::vector<double> Walk(CHxSequenceAccess& sequence)
{
    std::vector<double> values;
    do {
        values.push_back(Samples(sequence.AccessFrameData()).front());
    } while (sequence.NextFrame());
    return values;
}

std::vector<double> Walk(const Variant& source, const SequenceOptions& options = {})
{
    CHxSequenceAccess sequence(kNone, source, options);
    return Walk(sequence);
}

// The frames of tens hold 10 to 12 and those of twenties 20 to 23, so each value names both image
// and frame.
class SequenceAccessTest : public HostTest {
protected:
    const api::Image tens = Stack(10, 3);
    const api::Image twenties = Stack(20, 4);
};

TEST_F(SequenceAccessTest, TakesEveryWayOfNamingFrames)
{
    // Lets the text "tens" find the image below.
    tens.SetName(u"tens");
    const Variant nested =
        Items({twenties.Frame(2), Variant(), Items({Variant(u"tens"), nullptr})});

    EXPECT_THAT(Walk(u"tens"), ElementsAre(10, 11, 12));
    // Numbers name whole images, here in the order in which the fixture made them.
    EXPECT_THAT(Walk(HXU::MakeArray({1, 0})), ElementsAre(20, 21, 22, 23, 10, 11, 12));
    EXPECT_THAT(Walk(twenties.Frames(HXU::MakeArray({3, 1}))), ElementsAre(23, 21));
    EXPECT_THAT(Walk(tens.CreateDataAccess(kNone, -1, 1)), ElementsAre(11));
    EXPECT_THAT(Walk(nested), ElementsAre(22, 10, 11, 12));
    // The four frames and one more: of the two items without an image, only one gets a place.
    EXPECT_EQ(CHxSequenceAccess(kNone, nested, {.acceptItemsWithoutImage = true}).FrameCount(), 5);

    EXPECT_ERROR(hxheImageRequired, Walk(kNone));
    EXPECT_ERROR(hxheWrongInterface, Walk(tens.PixelType()));
}

TEST_F(SequenceAccessTest, TheModeChoosesAmongTheFramesOfAnImage)
{
    twenties.SetCurrentFrame(2);
    twenties.SetFrameSelection(HXU::MakeArray({1, 3}));

    EXPECT_THAT(Walk(twenties, {.mode = SequenceMode::CurrentFrames}), ElementsAre(22));
    EXPECT_THAT(Walk(twenties), ElementsAre(21, 23));
    EXPECT_THAT(Walk(twenties, {.mode = SequenceMode::AllFrames}), ElementsAre(20, 21, 22, 23));
    // With the selection switched off, the default mode falls back to the current frame, not to
    // all frames.
    twenties.SetUseFrameSelection(false);
    EXPECT_THAT(Walk(twenties), ElementsAre(22));
}

TEST_F(SequenceAccessTest, WalksThePlanesOfASet)
{
    const api::ImageSet set = MakeImageSet({tens, twenties});
    // Channel 1 is twenties, and its plane 3 holds 23.
    set.SetCurrentLocation(SetLocation({{hxsdChannel, 1}, {hxsdZ, 3}}));
    // Two planes in Z leave the first two frames of each image in the region.
    set.ActiveRegion().Sections().Item(hxsdZ).SetExtent(2);

    EXPECT_THAT(Walk(set, {.mode = SequenceMode::CurrentFrames}), ElementsAre(23));
    EXPECT_THAT(Walk(set), ElementsAre(10, 11, 20, 21));
    EXPECT_THAT(Walk(set.ActiveRegion()), ElementsAre(10, 11, 20, 21));
    // The sources count through the whole set, not the region: 0 to 2 are tens, 3 is 20 and 4 is
    // 21.
    EXPECT_THAT(Walk(set.FrameSources().Item(4)), ElementsAre(21));

    CHxSequenceAccess all(kNone, Variant(set), {.mode = SequenceMode::AllFrames});
    EXPECT_EQ(all.FrameCount(), 7);
    EXPECT_EQ(all.Source().Entries().size(), 2);
}

TEST_F(SequenceAccessTest, MergesAnImageThatIsNamedAgain)
{
    const SequenceOptions merge{.mergeSameImage = true};
    EXPECT_THAT(Walk(Items({tens, tens})), ElementsAre(10, 11, 12, 10, 11, 12));
    EXPECT_THAT(Walk(Items({tens, tens}), merge), ElementsAre(10, 11, 12));
    // Frame 1 of tens moves up to the place where its image was first named, but the frames keep
    // the order in which they were given.
    EXPECT_THAT(Walk(Items({tens.Frame(2), twenties.Frame(0), tens.Frame(1)}), merge),
                ElementsAre(12, 11, 20));
    // Current frames are not merged, even when merging is asked for.
    EXPECT_THAT(
        Walk(Items({tens, tens}), {.mode = SequenceMode::CurrentFrames, .mergeSameImage = true}),
        ElementsAre(10, 10));
}

TEST_F(SequenceAccessTest, PairsASourceWithATarget)
{
    const SequenceOptions paired{.targetUse = TargetUse::Paired};
    const Variant wide = Stack(30, 5, 6);

    CHxSequenceAccess sequence(wide, Variant(tens), paired);
    // The target is 6 wide, but only as much of it is used as the source covers; the result image
    // keeps its full width.
    EXPECT_EQ(sequence.Target()->CurrentEntry().Area().Width(), 4);
    EXPECT_EQ(sequence.ResultImage().Width(), 6);
    EXPECT_THAT(Walk(sequence), ElementsAre(10, 11, 12));

    // A single source frame is repeated for each of the five frames of the target.
    sequence.Setup(wide, Variant(tens.Frame(1)), paired);
    EXPECT_THAT(Walk(sequence), ElementsAre(11, 11, 11, 11, 11));

    // Without a source the target image is walked itself, and there is no separate target.
    sequence.Setup(wide, kNone, paired);
    EXPECT_EQ(sequence.Target(), nullptr);
    EXPECT_TRUE(sequence.GoToFrame(3));
    EXPECT_THAT(Walk(sequence), ElementsAre(33, 34));

    EXPECT_ERROR(E_INVALIDARG,
                 sequence.Setup(wide, Variant(tens), {.targetUse = TargetUse::SameImage}));
    // The area of a view is fixed, so this source, 6 wide, cannot be cut down to a target that is
    // 4 wide.
    const Variant view = api::Image::Query(wide).CreateDataAccess();
    EXPECT_ERROR(hxheAreaFixed, sequence.Setup(Variant(tens), view, paired));
}

TEST_F(SequenceAccessTest, RefusesFramesThatDoNotMeetTheRequirements)
{
    // Two views of the same size, columns 0 to 1 and 2 to 3, so that nothing but their position
    // can be refused.
    const api::ImageData left = tens.CreateDataAccess(kNone, -1, 0, 0, 0, 1, 1);
    const api::ImageData right = tens.CreateDataAccess(kNone, -1, 0, 2, 0, 3, 1);
    const struct {
        Variant source;
        HXU::FrameRequirements required;
        HRESULT code;
    } cases[] = {
        {left, {.noDataObjects = true}, hxheImageDataRefused},
        {Items({tens, twenties}), {.oneImage = true}, hxheSeveralImages},
        {Items({tens, Stack(0, 1, 4, hxptGray16)}), {}, hxhePixelTypesDiffer},
        {Items({tens, Stack(0, 1, 5)}), {}, hxheSizesDiffer},
        {Items({left, right}), {.sameArea = true}, hxheAreasDiffer},
    };
    // Each source must pass once the requirements are lifted, which shows that the requirement
    // alone caused the error.
    for (const auto& [source, required, code] : cases) {
        EXPECT_ERROR(code, Walk(source, {.source = required}));
        EXPECT_NO_THROW(Walk(source, {.source = HXU::kAnyFrames}));
    }

    CHxSequenceAccess sequence(kNone, Variant(left), {});
    EXPECT_ERROR(hxheWrongPixelType, sequence.AccessFrameData({.type = hxptGray16}));
}

TEST_F(SequenceAccessTest, TheAreaOfInterestBoundsTheViewAndMasksWhatItsRectangleLeavesOut)
{
    using Rect = HXU::tCHxRect<LONG>;
    // Sets up a new sequence at each call, so it picks up the area of interest as it is at that
    // moment.
    const auto view = [&](const SequenceOptions& options, LONG flags = 0) {
        CHxSequenceAccess sequence(kNone, Variant(tens), options);
        const api::ImageData data = sequence.AccessFrameData({.flags = flags});
        const Rect bounds{data.Left(), data.Top(), data.Right(), data.Bottom()};
        return std::pair(bounds, bool(data.Mask()));
    };
    // The edges are inclusive: 4 columns and 3 rows give 3 and 2.
    const Rect whole{0, 0, 3, 2};
    const api::Regions aoi = HXU::GetImageAoi(tens.Get());
    EXPECT_EQ(view({}), std::pair(whole, false));

    // The box reaches from column 1 to 9 and from row -5 to 1. Cut to the image it is 1, 0, 3, 1,
    // and a plain rectangle needs no mask.
    aoi.SetBox(0, 1, -5, 9, 1);
    EXPECT_EQ(view({}), std::pair(Rect{1, 0, 3, 1}, false));
    EXPECT_EQ(view({.aoi = std::nullopt}), std::pair(whole, false));

    // A triangle with corners (1,0), (3,0) and (1,2). Its bounding rectangle also holds pixels
    // outside it, such as (3,2), so a mask is needed.
    aoi.SetFeaturePoints(0, HXU::MakeArray<float>({1, 0, 3, 0, 1, 2}));
    EXPECT_EQ(view({}), std::pair(Rect{1, 0, 3, 2}, true));
    EXPECT_EQ(view({}, HXU::FrameDataRequest::kNoMask), std::pair(Rect{1, 0, 3, 2}, false));

    aoi.Reset();
    EXPECT_EQ(view({}), std::pair(whole, false));
}

TEST_F(SequenceAccessTest, GivesEachStepOfEachFrameAnEqualShareOfTheProgress)
{
    ProgressRecorder recorder;
    CHxSequenceAccess sequence(kNone, Variant(twenties), {});
    // Two steps for each of four frames make eight equal shares.
    sequence.BeginProgress(u"Working", 2, u"");
    {
        // The level covers the first step of the first frame and ends with this block, before the
        // sequence is closed.
        HXU::ProgressLevel step(sequence, u"", 0, 1);
        sequence.StepOrAbort(1);
        EXPECT_DOUBLE_EQ(recorder.Reports().back().fraction, 1.0 / 8);
    }
    sequence.Close();
    EXPECT_EQ(recorder.Count(hxpeStopped), recorder.Count(hxpeStarted));
    EXPECT_ERROR(E_INVALIDARG, sequence.AccessFrameData());
}

} // namespace
} // namespace hx::test
