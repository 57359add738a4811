/*
 * Tests a storage base class through two small implementations: one with resolution levels and
 * adjustable behaviour, one that overrides just the hooks for opening, capabilities and
 * dimensions. Calls go in through the interface, the base class validates and converts them, and
 * the hooks see regions in the pixels of a level. A caller first queries which region and scale it
 * can have, then reads with that answer. The tests also cover error texts, counted users and the
 * commands that search for a level.
 */
#include "common/image_storage/image_storage.h"

#include "common/values/arrays.h"
#include "interfaces/host/errors.h"
#include "platform/automation/error_info.h"
#include "platform/com/object.h"
#include "tests/support/errors.h"

#include <gmock/gmock.h>

namespace HXU {
namespace {

using Rect = tCHxRect<LONG>;
using testing::ElementsAre;

// Right and bottom are inclusive, so this is the whole of 640 x 480.
constexpr Rect kWhole{0, 0, 639, 479};
constexpr LONG kPyramid =
    hxiscReadRegions | hxiscPartialRows | hxiscPartialColumns | hxiscFixedLevels;

/// Three frames of 640 x 480. It delivers the coarsest level that is fine enough, or with
/// `roundsUp` the finest that is coarse enough.
struct Pyramid : hx::Implements<CHxImageStorageForFilesImpl> {
    LONG capabilities = kPyramid;
    // The uneven 4.5 shows how searches for whole scales round, and its width of 640 / 4.5 is cut
    // to 142.
    std::vector<double> scales = {1, 2, 4.5};
    bool roundsUp = false;
    LONG tile = 1;
    StorageRegion lastRead;

    bool OpenStorage() override { return true; }
    LONG GetStorageCapabilities() override { return capabilities; }
    StorageDimensions GetStorageDimensions() override { return {640, 480, 3}; }

    void GetResolutionLevels(ResolutionLevels& levels) override
    {
        for (const double scale : scales)
            levels.push_back({{scale, scale}, LONG(640 / scale), LONG(480 / scale)});
    }

    // For a wanted scale of 3 this stops at 2, or with `roundsUp` at 4.5. The bound on i keeps the
    // coarsest level for anything beyond it, and a scale below 1 gets the full resolution.
    ResolutionLevel GetLevelScale(LevelScale wanted, bool) override
    {
        ResolutionLevels levels;
        GetResolutionLevels(levels);
        std::size_t i = 0;
        while (i + 1 < scales.size() &&
               (roundsUp ? scales[i] < wanted.x : scales[i + 1] <= wanted.x))
            ++i;
        return levels[i];
    }

    bool AlignRegion(StorageRegion& region, LONG, const Rect&) override
    {
        // Moves just the left edge, down to a multiple of the tile in level pixels: with tiles of
        // 16, column 20 becomes 16.
        region.area.left -= region.area.left % tile;
        return true;
    }

    LONG ReadRegionData(void*, const StorageRegion& region) override
    {
        lastRead = region;
        // Reported before the throw, as a hook would that describes its failure itself and then
        // fails.
        if (!reported.empty())
            hx::SetThreadError({.description = std::u16string(reported)});
        if (failure)
            throw *failure;
        // A nonzero return value is a failure as well: 0x1E for frame 2 reaches the caller as
        // STG_E_READFAULT.
        return region.frame == 2 ? 0x1E : 0;
    }

    std::optional<hx::Error> failure;
    std::u16string_view reported;
};

struct ImageStorage : testing::Test {
    struct Answer {
        Rect area;
        double scale;
        LONG width;
        LONG height;
        bool operator==(const Answer&) const = default;
    };

    ImageStorage() { storage.Open(); }

    // QueryRegion changes the area and scale in place, so the copies made here carry its answer
    // back. No value means that the region was refused, while invalid arguments throw. `limit` is
    // the area beyond which the region may not grow.
    std::optional<Answer> Query(Rect area, double scale, Rect limit = kWhole, LONG frame = 0,
                                LONG frames = 1) const
    {
        double scaleY = scale;
        LONG width = 0, height = 0;
        if (!storage.QueryRegion(frame, frames, area.left, area.top, area.right, area.bottom, 3,
                                 limit.left, limit.top, limit.right, limit.bottom, scale, scaleY,
                                 width, height))
            return std::nullopt;
        return Answer{area, scale, width, height};
    }

    std::vector<double> Run(ULONG command, const hx::Variant& data = {}) const
    {
        return ToVector<double>(storage.DoCommand(command, data));
    }

    const hx::ComPtr<Pyramid> pyramid = hx::Make<Pyramid>();
    // The same object as `pyramid`: tests adjust the hooks through that one and call through this
    // one. It is initialized from `pyramid`, which therefore has to be declared first.
    const hx::api::ImageStorage storage = pyramid;
};

TEST_F(ImageStorage, OfWholeFramesWidensOrRefusesARegion)
{
    pyramid->capabilities = hxiscReadRegions;
    EXPECT_EQ(Query({10, 10, 20, 20}, 4), (Answer{kWhole, 1, 640, 480}));
    // The region would have to grow to row 479, past the limit of 400, so it is refused instead of
    // widened.
    EXPECT_EQ(Query({10, 10, 20, 20}, 1, {0, 0, 639, 400}), std::nullopt);
    EXPECT_EQ(Query(kWhole, 1, kWhole, 0, 2), std::nullopt);
    // Column 640 is one past the last. Below, two frames from frame 2 on would need a fourth
    // frame. Both are errors of the caller and not refusals.
    EXPECT_ERROR(E_INVALIDARG, Query({0, 0, 640, 479}, 1));
    EXPECT_ERROR(E_INVALIDARG, Query(kWhole, 1, kWhole, 2, 2));
    pyramid->capabilities = hxiscNone;
    EXPECT_EQ(Query(kWhole, 1), std::nullopt);
}

TEST_F(ImageStorage, WithLevelsNegotiatesAndReadsInTheirPixels)
{
    // Scale 3 gets the level of scale 2, where 100 x 10 pixels become 50 x 5.
    EXPECT_EQ(Query({0, 0, 99, 9}, 3), (Answer{{0, 0, 99, 9}, 2, 50, 5}));
    pyramid->tile = 16;
    // Aligned, the region still holds every pixel asked for, though the centre of the level's
    // last pixel lies before it.
    EXPECT_EQ(Query({40, 0, 99, 9}, 2), (Answer{{32, 0, 99, 9}, 2, 34, 5}));

    // One byte is enough, since ReadRegionData ignores the buffer.
    char data[1];
    storage.ReadRegion(data, 1, 1, 32, 0, 99, 9, 2, 2);
    // The columns 32 to 99 at scale 2 are 16 to 49 of the level, the 34 pixels that the query
    // promised.
    EXPECT_EQ(pyramid->lastRead.area, (Rect{16, 0, 49, 4}));
    EXPECT_ERROR(STG_E_READFAULT, storage.ReadRegion(data, 2, 1, 0, 0, 0, 0, 1, 1));
}

TEST_F(ImageStorage, AFailedReadLeavesItsTextForTheCaller)
{
    char data[1];
    // The text comes from the exception unless the hook has reported its own, which then wins. An
    // error without text still has to leave an empty description.
    const struct {
        hx::Error failure;
        /// What the hook reports itself, before it throws.
        std::u16string_view reported;
        std::u16string_view text;
    } kFailures[] = {
        {hx::Error(STG_E_READFAULT, "A tile cannot be read."), u"", u"A tile cannot be read."},
        {hx::Error(E_FAIL, "Not a JPEG file"), u"", u"Not a JPEG file"},
        {hx::Error(E_FAIL), u"", u""},
        {hx::Error(E_FAIL, "No such file"), u"Cannot open it.\nNo such file",
         u"Cannot open it.\nNo such file"},
    };
    for (const auto& [failure, reported, text] : kFailures) {
        pyramid->failure = failure;
        pyramid->reported = reported;
        // Stale information of an earlier call is replaced, never passed on.
        hx::SetThreadError({.description = u"stale"});
        // The raw method returns the code instead of throwing, so the error information is still
        // there to be taken from the thread.
        EXPECT_EQ(storage.Raw()->ReadRegion(data, 0, 1, 0, 0, 0, 0, 1, 1), failure.Code());
        const std::optional<hx::ErrorDetails> details = hx::TakeThreadError();
        ASSERT_TRUE(details);
        EXPECT_EQ(details->description, text);
    }
}

TEST_F(ImageStorage, ClosesWhenItsLastUserLeaves)
{
    // A release without a user must neither close the storage nor count against later users: two
    // more users and one release still give 1.
    Run(hxiscfReleaseUser);
    Run(hxiscfAddUser);
    Run(hxiscfAddUser);
    Run(hxiscfReleaseUser);
    EXPECT_THAT(Run(hxiscfUserCount), ElementsAre(1));
    EXPECT_TRUE(pyramid->IsOpen());
    Run(hxiscfReleaseUser);
    EXPECT_ERROR(hxheWrongState, Query(kWhole, 1));
    EXPECT_EQ(storage.GetCapabilities(), kPyramid);
}

TEST_F(ImageStorage, FindsALevelForAScale)
{
    // Whole-number searches report 4.5 as 4 but keep its width of 142. For 8 that 4 divides the
    // wanted scale; for 6 it does not, so the level of scale 2 is taken. A search for at least 9
    // has to settle for the coarsest level.
    const struct {
        ULONG search;
        double wanted;
        double scale;
        double width;
    } kCases[] = {
        {hxiscfLevelForScale, 5, 4.5, 142},       {hxiscfLevelForScale, 1e9, 4.5, 142},
        {hxiscfIntegerLevelForScale, 5, 4, 142},  {hxiscfDividingLevelForScale, 8, 4, 142},
        {hxiscfDividingLevelForScale, 6, 2, 320}, {hxiscfDividingLevelForScale, 0.5, 1, 640},
        {hxiscfFirstLevelAtLeast, 1.5, 2, 320},   {hxiscfFirstLevelAtLeast, 9, 4.5, 142},
    };
    for (const auto& [search, wanted, scale, width] : kCases)
        EXPECT_THAT(Run(search, wanted), ElementsAre(scale, scale, width, testing::_, 0, 0))
            << wanted;
    EXPECT_ERROR(E_INVALIDARG, Run(hxiscfLevelForScale, 0));
    // Each level takes six numbers, so index 12 is the scale of the third level.
    EXPECT_EQ(Run(hxiscfIntegerResolutionLevels).at(12), 4);

    // This one answers the same unsuitable level until it is asked for the full resolution.
    pyramid->roundsUp = true;
    // Neither 4 nor 2 divides 3, so the search has to end at the full resolution.
    EXPECT_THAT(Run(hxiscfDividingLevelForScale, 3), ElementsAre(1, 1, 640, 480, 0, 0));
}

TEST_F(ImageStorage, ListsEveryLevelOfADeepPyramidInOrder)
{
    pyramid->scales = {1, 2, 4, 8, 16, 32};
    const std::vector<double> numbers = Run(hxiscfResolutionLevels);
    // Six levels of six numbers each; a shorter list would make the indexing below invalid.
    ASSERT_EQ(numbers.size(), 36u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(numbers[6 * i], pyramid->scales[i]);
        EXPECT_EQ(numbers[6 * i + 2], 640 / pyramid->scales[i]);
    }
    // The first scale not below 20 is 32, where 640 x 480 shrinks to 20 x 15.
    EXPECT_THAT(Run(hxiscfFirstLevelAtLeast, 20), ElementsAre(32, 32, 20, 15, 0, 0));
}

/// Only whole frames at full resolution, as most file formats give them.
struct Plain : hx::Implements<CHxImageStorageForFilesImpl> {
    bool OpenStorage() override { return true; }
    LONG GetStorageCapabilities() override { return hxiscReadRegions; }
    StorageDimensions GetStorageDimensions() override { return {640, 480, 1}; }
};

TEST(PlainImageStorage, AnswersEveryLevelQuestionWithTheFullResolution)
{
    const hx::api::ImageStorage storage = hx::Make<Plain>();
    LONG width = 0, height = 0, frames = 0;
    // Dimensions are refused until the storage has been opened.
    EXPECT_ERROR(hxheWrongState, storage.GetDimensions(width, height, frames));
    storage.Open();
    // Plain does not override the hooks for levels, so the base class has to supply the single
    // level of scale 1 itself, also for a wanted scale of 1e6.
    for (const ULONG command : {hxiscfResolutionLevels, hxiscfIntegerResolutionLevels}) {
        EXPECT_THAT(ToVector<double>(storage.DoCommand(command, {})),
                    ElementsAre(1, 1, 640, 480, 0, 0));
    }
    for (const ULONG search : {hxiscfLevelForScale, hxiscfIntegerLevelForScale,
                               hxiscfDividingLevelForScale, hxiscfFirstLevelAtLeast}) {
        for (const double wanted : {1.0, 3.0, 1e6}) {
            EXPECT_THAT(ToVector<double>(storage.DoCommand(search, wanted)),
                        ElementsAre(1, 1, 640, 480, 0, 0))
                << search << " " << wanted;
        }
    }
}

} // namespace
} // namespace HXU
