// Masks and collections that another library implements.

#include "platform/com/activation.h"
#include "tests/HxRegionLib/features/features_fixture.h"

namespace hx::test {
namespace {

using testing::ElementsAre;
using ForeignObjects = FeaturesTest;

/// Aggregates one of the library's objects and shows only the given interfaces of it, so that it
/// works as ever but cannot be recognized. It must outlive all references to it.
class Disguise final : public IUnknown {
public:
    // The list is filled before the inner object is created, because creation gets this object as
    // its outer unknown and may already query it.
    Disguise(REFCLSID clsid, std::vector<IID> shown)
        : shown_(std::move(shown)), inner_(CreateObject(clsid, this))
    {
    }

    // A listed interface comes from the inner object; IUnknown leads back to this object, which
    // keeps COM identity in one place. Anything else yields null and E_NOINTERFACE, so a caller
    // cannot reach the private interfaces by which the library would know its own object.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (std::ranges::count(shown_, iid) > 0)
            return inner_->QueryInterface(iid, object);
        *object = iid == IUnknown::kIid ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }

    // The counts are constant because scope, not references, ends this object.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

private:
    std::vector<IID> shown_;
    ComPtr<IUnknown> inner_;
};

TEST_F(ForeignObjects, AMaskIsReadThroughItsSegments)
{
    Disguise foreign(CLSID_HxBitMask, {IID_IHxBitMask});
    const auto mask = api::BitMask::Query(&foreign);
    const api::Regions regions = RowOfBoxes(3);
    // The mask has no pixels yet, so no box is hit.
    EXPECT_THAT(LongsOf(regions.Selected(mask)), ElementsAre());

    // Row 1 gets two segments (0-1 and 3-3), row 2 none and row 3 one (20-21). They meet the boxes
    // at columns 0 and 20 but not the one at 10, and none touches another, which makes three
    // regions.
    mask.SetFromSegments(MakeArray({2, 0, 1}), MakeArray({0, 1, 3, 3, 20, 21}), 1);
    EXPECT_THAT(LongsOf(regions.Selected(mask)), ElementsAre(0, 2));
    regions.SetFromMask(mask);
    EXPECT_EQ(regions.Count(), 3);
    EXPECT_EQ(PictureOf(regions, 4, 2), ".... ##.#");
    EXPECT_THAT(BoundsOf(regions), ElementsAre(0, 1, 21, 3));
    EXPECT_ERROR(E_POINTER, regions.SetFromMask(nullptr));
}

TEST_F(ForeignObjects, ACollectionIsRefusedAndChangesNothing)
{
    Disguise foreign(CLSID_HxRegions, {IID_IHxFeatures, IID_IHxRegions, IID_IHxRegions2});
    const auto source = api::Regions::Query(&foreign);
    // The source has content, so the refusals below are not those of an empty collection.
    source.SetBox(0, 0, 0, 9, 9);

    const api::Regions regions = RowOfBoxes(2);
    // An equal counter afterwards shows that a refused call stopped before it changed anything.
    const LONG stamp = regions.ChangeCounter();
    for (const char16_t* method : {u"CopyFrom", u"Merge", u"MaskOff", u"Intersect",
                                   u"RemoveFeature", u"CleanUpBordersAndNoise"})
        EXPECT_ERROR(E_FAIL, regions.Call(method, {source}));
    EXPECT_ERROR(E_FAIL, regions.SetHoles(source));
    EXPECT_EQ(regions.ChangeCounter(), stamp);
}

} // namespace
} // namespace hx::test
