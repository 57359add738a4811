/*
 * Checks when an image asks its storage for pixels, which frames it keeps in its cache, and when
 * it opens and closes the storage. Two fake storages compute their pixels and log each request,
 * NumberedFrames by frame index and PatternFrames by area. A frame served from the cache leaves no
 * entry, so the tests compare the log as well as the pixel values. Each test holds its own
 * reference to the storage, which lets it read the log and the open state after the image has
 * closed.
 */
#include "common/image_storage/image_storage.h"
#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/images.h"
#include "platform/automation/safe_array.h"
#include "platform/com/object.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using StorageTest = HostTest;

/// Whole 8-bit frames whose first pixel is 10 more than their index.
class NumberedFrames final : public Implements<HXU::CHxImageStorageForFilesImpl> {
public:
    explicit NumberedFrames(HXU::StorageDimensions dimensions) : dimensions_(dimensions) {}

    // Frame indices in the order in which they were delivered. A repeated index means that the
    // image had dropped the frame and had to ask again.
    std::vector<LONG> reads;
    // While this is a failing code, every read fails with it; setting it back to S_OK makes reads
    // work again.
    HRESULT failure = S_OK;

private:
    bool OpenStorage() override { return true; }
    // Without the flags for partial rows or columns, each request covers a whole frame.
    // ReadRegionData relies on that when it treats the first byte as pixel (0, 0).
    LONG GetStorageCapabilities() override { return hxiscReadRegions; }
    HXU::StorageDimensions GetStorageDimensions() override { return dimensions_; }

    LONG ReadRegionData(void* data, const HXU::StorageRegion& region) override
    {
        Check(failure);
        // Only the first byte of the frame is filled in afterwards. The tests expect the other
        // pixels to read as 0, so a frame two pixels wide gives 10, 0.
        reads.push_back(region.frame);
        *static_cast<BYTE*>(data) = BYTE(10 + region.frame);
        return 0;
    }

    HXU::StorageDimensions dimensions_;
};

// Takes the dimensions from the image, so the storage fits it and a refusal must have another
// cause than size.
ComPtr<NumberedFrames> AttachFrames(const api::Image& image)
{
    auto storage = Make<NumberedFrames>(
        HXU::StorageDimensions{image.Width(), image.Height(), image.FrameCount()});
    image.As<api::ImageEx>().AttachStorage(storage);
    return storage;
}

// Brings the frame into memory if it is not there, so some tests call it just for that effect.
// With NumberedFrames the result names the frame: 12 is frame 2.
double FirstPixel(const api::Image& image, int frame)
{
    return PixelAt(image, 0, 0, frame).front();
}

TEST_F(StorageTest, ReadsAFrameOnceWhenItIsNeededAndClosesWithTheImage)
{
    api::Image image = NewImage(hxptGray8, 2, 1, 3, hxicfFramesOnDemand);
    image.DisplayRange().SetBestFit(hxbfMinMax | hxbfCurrentFrame);
    EXPECT_EQ(image.DisplayRange().White(), 0);

    const auto storage = AttachFrames(image);
    // This fourth frame lies beyond the three that the storage was made with. It stays black and
    // never appears among the reads.
    image.AppendFrames();
    EXPECT_THAT(storage->reads, IsEmpty());
    // Best fit needs the extremes of the current frame, so asking for white loads frame 0, whose
    // largest sample is 10. Samples then loads frames 1 and 2 but does not read frame 0 again.
    EXPECT_EQ(image.DisplayRange().White(), 10);
    EXPECT_THAT(Samples(image), ElementsAre(10, 0, 11, 0, 12, 0, 0, 0));
    EXPECT_THAT(storage->reads, ElementsAre(0, 1, 2));

    EXPECT_TRUE(storage->IsOpen());
    // Gives up the test's reference without calling Close; the storage must be closed all the
    // same.
    image = nullptr;
    EXPECT_FALSE(storage->IsOpen());
}

TEST_F(StorageTest, AStorageThatTakesAnothersPlaceIsTheOneReadAndClosesWithTheImage)
{
    const api::Image image = NewImage(hxptGray8, 2, 1, 2, hxicfFramesOnDemand);
    const auto first = AttachFrames(image);
    // Fewer frames than the image has are accepted; only the first of the two frames is then read
    // from the storage.
    const auto second = Make<NumberedFrames>(HXU::StorageDimensions{2, 1, 1});
    image.As<api::ImageEx>().AttachStorage(second);
    EXPECT_FALSE(first->IsOpen());
    EXPECT_TRUE(second->IsOpen());
    // The second has one frame; the other is black.
    EXPECT_THAT(Samples(image), ElementsAre(10, 0, 0, 0));
    EXPECT_THAT(first->reads, IsEmpty());
    EXPECT_THAT(second->reads, ElementsAre(0));

    image.Close();
    EXPECT_FALSE(second->IsOpen());
}

TEST_F(StorageTest, DropsOldFramesButNoneThatIsWrittenOrInAView)
{
    // Two of these frames fit the cache. Their pages are never touched, so they cost no memory.
    const api::Image image = NewImage(hxptGray8, 10'000, 10'000, 100'000, hxicfFramesOnDemand);
    const auto storage = AttachFrames(image);
    // Changes one pixel of frame 0. The storage would deliver 10 there, so dropping this frame
    // would lose the 99.
    image.CreateDataAccess(Variant(), 0, 0, 0, 0, 0, 0).WriteAll(99);
    const api::ImageData held = image.CreateDataAccess(Variant(), 0, 1);
    // The pointer goes straight into frame 1, so the frame has to stay in memory as long as the
    // view does.
    held.RowPointer(0, hxdaRead);
    for (const int frame : {2, 3, 4})
        FirstPixel(image, frame);
    storage->reads.clear();

    // Frames 0 and 1 are kept for the reasons above and frame 4 is the newest, so none of them is
    // read again. Frame 2 has been dropped and comes last, because loading it could push out
    // another.
    EXPECT_EQ(FirstPixel(image, 0), 99);
    EXPECT_EQ(FirstPixel(image, 1), 11);
    EXPECT_EQ(FirstPixel(image, 4), 14);
    EXPECT_EQ(FirstPixel(image, 2), 12);
    EXPECT_THAT(storage->reads, ElementsAre(2));
}

TEST_F(StorageTest, APassThroughTheFramesKeepsOnlyItsNewestFrame)
{
    // Frames read one after the other leave none behind them in the cache; frames read out of
    // order stay in it.
    const api::Image image = NewImage(hxptGray8, 4, 4, 8, hxicfFramesOnDemand);
    const auto storage = AttachFrames(image);
    for (const int frame : {0, 1, 2, 3})
        FirstPixel(image, frame);
    // The frames are tiny, so cache size plays no part. Frame 3 is still there as the newest of
    // the pass, while 2 was left behind and is read again. Frames 6 and 4 are out of order, so
    // each is read once and found on its second visit.
    for (const int frame : {3, 2, 6, 4, 6, 4})
        EXPECT_EQ(FirstPixel(image, frame), 10 + frame);
    EXPECT_THAT(storage->reads, ElementsAre(0, 1, 2, 3, 2, 6, 4));
}

TEST_F(StorageTest, AWithdrawnHoldLetsItsFramesLeaveTheCacheButNotAView)
{
    const api::Image image = NewImage(hxptGray8, 4, 4, 8, hxicfFramesOnDemand);
    const auto storage = AttachFrames(image);
    // Loaded out of order on purpose: frames read one after the other would leave the cache by
    // themselves.
    for (const int frame : {5, 3, 1, 6})
        FirstPixel(image, frame);
    const api::ImageData held = image.CreateDataAccess(Variant(), 0, 6);
    held.RowPointer(0, hxdaRead);
    // A negative count withdraws the hold, for several frames at once here and for a single one
    // through Frame below. Frame 6 is named too, but the view on it keeps it in memory. Frame 5
    // gets a positive hold and stays, so only 3 and 1 are read again.
    image.HoldFrames(-1, Variant(SafeArray::From(std::vector<LONG>{3, 6})), 0);
    image.Frame(1).Hold(-1);
    image.HoldFrames(1, Variant(5), 0);
    storage->reads.clear();

    for (const int frame : {5, 6, 3, 1})
        EXPECT_EQ(FirstPixel(image, frame), 10 + frame);
    EXPECT_THAT(storage->reads, ElementsAre(3, 1));
}

TEST_F(StorageTest, PassesAFailureOnAndTriesAgain)
{
    const api::Image image = NewImage(hxptGray8, 1, 1, 1, hxicfFramesOnDemand);
    const auto storage = AttachFrames(image);
    storage->failure = STG_E_READFAULT;
    EXPECT_ERROR(STG_E_READFAULT, FirstPixel(image, 0));
    // The failed read must not be remembered as a black or finished frame; the next request goes
    // to the storage again.
    storage->failure = S_OK;
    EXPECT_EQ(FirstPixel(image, 0), 10);
}

TEST_F(StorageTest, RefusesFramesThatWouldNotFit)
{
    const auto image = NewImage(hxptGray8, 4, 4, 1, hxicfFramesOnDemand).As<api::ImageEx>();
    EXPECT_REPORTED(hxheSizesDiffer,
                    image.AttachStorage(Make<NumberedFrames>(HXU::StorageDimensions{4, 5, 1})));
    // This size does fit. The image was made without hxicfFramesOnDemand, and such an image takes
    // no storage at all.
    EXPECT_REPORTED(hxheWrongState, AttachFrames(NewImage(hxptGray8, 4, 4)));
}

/// 8-bit frames whose pixel at (x, y) of frame f is x + 3y + 50f, read in any part.
class PatternFrames final : public Implements<HXU::CHxImageStorageForFilesImpl> {
public:
    explicit PatternFrames(LONG capabilities) : capabilities_(capabilities) {}

    // Shared by the storage and by PatternWithin, so both sides of a comparison use one formula.
    // In frames of 40 x 30 x 2 the largest value is 39 + 87 + 50 = 176, so the mask cuts nothing
    // off.
    static double At(LONG x, LONG y, LONG frame) { return double((x + 3 * y + 50 * frame) & 0xFF); }

    // The area of each request, with right and bottom included, as the image asked for it rather
    // than as the view did.
    std::vector<HXU::tCHxRect<LONG>> regions;

private:
    bool OpenStorage() override { return true; }
    LONG GetStorageCapabilities() override { return capabilities_; }
    HXU::StorageDimensions GetStorageDimensions() override { return {40, 30, 2}; }

    LONG ReadRegionData(void* data, const HXU::StorageRegion& region) override
    {
        regions.push_back(region.area);
        // The buffer starts at the top left of the requested area, not of the frame, and its rows
        // follow each other without padding, so one pointer runs through all of them.
        auto* pixel = static_cast<BYTE*>(data);
        for (LONG y = region.area.top; y <= region.area.bottom; ++y) {
            for (LONG x = region.area.left; x <= region.area.right; ++x)
                *pixel++ = BYTE(At(x, y, region.frame));
        }
        return 0;
    }

    LONG capabilities_;
};

// Lists the samples row by row, the order in which Samples returns those of a view.
std::vector<double> PatternWithin(const LONGRECT& area, LONG frame)
{
    std::vector<double> samples;
    for (LONG y = area.top; y <= area.bottom; ++y) {
        for (LONG x = area.left; x <= area.right; ++x)
            samples.push_back(PatternFrames::At(x, y, frame));
    }
    return samples;
}

TEST_F(StorageTest, AViewOfAnAreaReadsOnlyWhatTheStorageMustDeliverForIt)
{
    const LONGRECT area{5, 7, 14, 9};
    const struct {
        LONG capabilities;
        LONG creationFlags;
        // What the image must ask for to get columns 5 to 14 of rows 7 to 9. With partial rows and
        // columns it is just that; with partial rows alone the columns widen to 0 to 39; with
        // neither it is the whole frame.
        HXU::tCHxRect<LONG> read;
    } kStorages[] = {
        {hxiscReadRegions | hxiscPartialRows | hxiscPartialColumns, 0, {5, 7, 14, 9}},
        {hxiscReadRegions | hxiscPartialRows, hxicfNeverLoadWhole, {0, 7, 39, 9}},
        {hxiscReadRegions, hxicfNeverLoadWhole, {0, 0, 39, 29}},
    };
    for (const auto& [capabilities, flags, read] : kStorages) {
        SCOPED_TRACE(capabilities);
        const auto storage = Make<PatternFrames>(capabilities);
        const api::Image image = engine.Images().As<api::ImagesEx>().AddOverStorage(
            u"areas", 40, 30, 2, hxptGray8, flags | hxicfHidden, storage->ControllingUnknown());
        const api::ImageData view = image.CreateDataAccess(Variant(), hxiiAllChannels, 1, area.left,
                                                           area.top, area.right, area.bottom);
        EXPECT_EQ(Samples(view), PatternWithin(area, 1));
        // One request has to be enough. The assertion ends the test if there is none, since the
        // next line takes element 0.
        ASSERT_EQ(storage->regions.size(), 1);
        EXPECT_EQ(storage->regions[0], read);

        // Nothing holds such a frame whole, so nothing can be written into it.
        EXPECT_ERROR(E_ACCESSDENIED, view.RowPointer(0, hxdaWrite));
        EXPECT_REPORTED(hxheUnsupportedSize, image.FrameCopy(1, hxicfHidden));
    }
}

// 200,000 x 200,000 RGB is 120 GB, more than any machine that runs this has.
TEST_F(StorageTest, AnImageNeverLoadedWholeIsBlackAreasUntilAStorageComes)
{
    const api::Image image =
        engine.Images().Add(u"slide", 200'000, 200'000, 1, hxptRGB8, hxicfNeverLoadWhole);
    // Four columns by two rows of three channels, hence 24 zeros; only this small area needs
    // memory.
    const api::ImageData view =
        image.CreateDataAccess(Variant(), hxiiAllChannels, 0, 150'000, 70'000, 150'003, 70'001);
    EXPECT_EQ(Samples(view), std::vector<double>(4 * 2 * 3, 0.0));
    EXPECT_ERROR(E_ACCESSDENIED, view.RowPointer(0, hxdaWrite));
}

TEST_F(StorageTest, AnImageOverAStorageReadsNothingUntilAViewAsks)
{
    auto storage = Make<NumberedFrames>(HXU::StorageDimensions{3, 2, 4});
    const api::Image image = engine.Images().As<api::ImagesEx>().AddOverStorage(
        u"over", 3, 2, 4, hxptGray8, hxicfHidden, storage->ControllingUnknown());
    EXPECT_TRUE(storage->IsOpen());
    EXPECT_THAT(storage->reads, IsEmpty());
    // The caller passed only hxicfHidden; loading frames on demand is added because the image lies
    // over a storage.
    EXPECT_EQ(image.As<api::ImageEx>().CreationFlags(), hxicfHidden | hxicfFramesOnDemand);

    EXPECT_EQ(FirstPixel(image, 2), 12);
    EXPECT_THAT(storage->reads, ElementsAre(2));
    // Frame 3 has not been loaded yet, so the request has to reach the storage and meet the
    // failure.
    storage->failure = STG_E_READFAULT;
    EXPECT_ERROR(STG_E_READFAULT, image.CreateDataAccess(Variant(), 0, 3).RowPointer(0, hxdaRead));

    // A storage without an owner of its own leaves the question to the image's set.
    const auto images = image.As<api::ImageEx>();
    EXPECT_TRUE(images.DoCommand(hxiscfOwner, Variant()).IsMissing());
    const api::ImageSet set = MakeImageSet({image});
    EXPECT_EQ(api::ImageSet::Query(images.DoCommand(hxiscfOwner, Variant())), set);
}

TEST_F(StorageTest, AnImageOverAStorageThatDoesNotFitIsNotMade)
{
    auto storage = Make<NumberedFrames>(HXU::StorageDimensions{3, 2, 4});
    const api::Images images = engine.Images();
    const LONG before = images.Count();
    EXPECT_REPORTED(hxheSizesDiffer,
                    images.As<api::ImagesEx>().AddOverStorage(u"over", 4, 2, 4, hxptGray8, 0,
                                                              storage->ControllingUnknown()));
    // A refused image must leave no trace: the collection keeps its count, and the storage, three
    // pixels wide against the four asked for, is not left open.
    EXPECT_EQ(images.Count(), before);
    EXPECT_FALSE(storage->IsOpen());
}

} // namespace
} // namespace hx::test
