/*
 * Exercises the collection of image sets under a parent in the host tree: lookup, naming,
 * notifications and, above all, release. One fixture helper fetches the collection; another stores
 * a record on a set, which refers back to that set and so closes a reference cycle. A flag shared
 * with the test turns false when the record is destroyed. The release tests let go of their
 * references to the set first, then remove it or reset the engine and read the flag.
 */
#include "common/host_access/extended_properties.h"
#include "common/image_storage/image_storage.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/host_members.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/images.h"
#include "platform/automation/enum_variant.h"
#include "platform/com/object.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::ElementsAre;

/// What a library that opened a set keeps: a reference to the set, as the set keeps one to it.
class SetRecord final : public Implements<IUnknown> {
public:
    /// `alive` tells whether the record is, and may outlive it.
    SetRecord(api::ImageSet set, std::shared_ptr<bool> alive)
        : set_(std::move(set)), alive_(std::move(alive))
    {
        *alive_ = true;
    }
    ~SetRecord() { *alive_ = false; }

private:
    // Strong reference that closes the cycle of set, property and record. Counting alone cannot
    // free it, so something has to cut the cycle before the destructor can run.
    api::ImageSet set_;
    std::shared_ptr<bool> alive_;
};

class ImageSetsTest : public HostTest {
protected:
    // Asks for the child named ImageSets on each call; the same parent yields the same object, so
    // tests can call this inline.
    api::ImageSets Collection(IUnknown* parent) const
    {
        return engine.CreateObject(u"HxImageSetLib.HxImageSets", parent, u"ImageSets")
            .As<api::ImageSets>();
    }

    /// Records a library object on the set, as an opening library does.
    void RecordOpener(const api::ImageSet& set, const std::shared_ptr<bool>& alive) const
    {
        // The record has no other owner once this statement ends, so the property alone keeps it
        // alive.
        HXU::PutExtendedProperty(set.Get(), hxhmImageSetFile,
                                 Variant(Make<SetRecord>(set, alive).Get()));
    }

    std::vector<std::u16string> Names(const api::ImageSets& sets) const
    {
        std::vector<std::u16string> names;
        for (const Variant& set : Enumerate(sets.Get()))
            names.push_back(api::ImageSet::Query(set).Name());
        return names;
    }
};

TEST_F(ImageSetsTest, OneCollectionPerParentHoldsItsSetsInOrder)
{
    const api::ImageSets sets = Collection(engine.Get());
    EXPECT_EQ(Collection(engine.Get()), sets);
    const api::ImageSets other = Collection(Create<api::ImageSet>(u"HxImageSet").Get());
    EXPECT_FALSE(other == sets);

    const api::ImageSet first = sets.Add(u"first");
    sets.Add(u"second");
    EXPECT_EQ(sets.Count(), 2);
    EXPECT_EQ(sets.Item(0), first);
    // Names match without regard to case, yet the set keeps the spelling it was added with.
    EXPECT_EQ(sets.Item(u"SECOND").Name(), u"second");
    EXPECT_THAT(Names(sets), ElementsAre(u"first", u"second"));
    EXPECT_REPORTED(hxheIndexOutOfRange, sets.Item(2));
    EXPECT_ERROR(E_INVALIDARG, sets.Item(u"third"));

    const api::ObjMgrItem item = engine.ItemOf(first.Get());
    EXPECT_EQ(item.Parent(), engine.ItemOf(sets.Get()));
    EXPECT_TRUE(item.IsOfType(u"HxImageSet"));
    // The item shows the set's name until it is given one of its own.
    EXPECT_EQ(item.DisplayName(), u"first");
    first.SetName(u"renamed");
    EXPECT_EQ(item.DisplayName(), u"renamed");
    item.SetDisplayName(u"shown");
    EXPECT_EQ(first.Name(), u"renamed");
}

TEST_F(ImageSetsTest, ASetOfTheCollectionHasTheMembersAndEventsOfASet)
{
    const api::ImageSet set = Collection(engine.Get()).Add(u"cells");
    set.AddImage(NewImage(hxptGray8, 2, 2, 3), SetExtents({{hxsdZ, 3}}));
    // Made after AddImage, so that the changes expected below come from the location alone.
    NotificationRecorder recorder(set.Get());
    set.SetCurrentLocation(SetLocation({{hxsdZ, 2}}));
    EXPECT_THAT(recorder.TakeChanges(), ElementsAre(IHxImageSet::kIdCurrentLocation));

    // While it is being filled, the set says nothing.
    set.SetUpdating(true);
    // A real move, from 2 to 1, so the silence is due to the updating state. Ending the update
    // sends no late notice either.
    set.SetCurrentLocation(SetLocation({{hxsdZ, 1}}));
    set.SetUpdating(false);
    EXPECT_TRUE(recorder.Take().empty());

    const auto alive = std::make_shared<bool>(false);
    RecordOpener(set, alive);
    const api::ObjMgrItem opener = HXU::GetExtendedPropertyItem(set.Get(), hxhmImageSetFile);
    ASSERT_TRUE(opener);
    EXPECT_EQ(opener.Name(), u"ImageSetFile");
    EXPECT_EQ(opener.Value().Type(), VT_UNKNOWN);
    EXPECT_TRUE(*alive);
}

TEST_F(ImageSetsTest, SetFileEventsReachTheSinksOfTheSetOnly)
{
    const api::ImageSet set = Collection(engine.Get()).Add(u"cells");
    NotificationRecorder recorder(set.Get());
    const auto alive = std::make_shared<bool>(false);
    const auto writer = Make<SetRecord>(set, alive);
    const api::ObjMgrItem item = engine.ItemOf(set.Get());
    EXPECT_FALSE(item.Notify(hxiseSaving, Variant(writer.Get())));
    EXPECT_FALSE(item.Notify(hxiseRead, Variant(writer.Get())));

    const auto sent = recorder.Take();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].code, hxiseSaving);
    EXPECT_EQ(sent[1].code, hxiseRead);
    // Compared as IUnknown, which COM uses for identity: the sink must get the very object passed
    // to Notify.
    EXPECT_EQ(api::Unknown::Query(sent[1].data), api::Unknown(writer.Get()));
    EXPECT_FALSE(set.Modified());
}

TEST_F(ImageSetsTest, RemovingASetReleasesItAndWhatOpenedIt)
{
    const api::ImageSets sets = Collection(engine.Get());
    const api::Image image = NewImage(hxptGray8, 2, 2);
    const auto alive = std::make_shared<bool>(false);
    {
        // Kept in an inner scope because a reference left in the test would hold the set, and with
        // it the record, past Remove.
        const api::ImageSet set = sets.Add(u"a");
        set.AddImage(image);
        RecordOpener(set, alive);
        sets.Add(u"b");
    }
    // Held across the removal, so that the same link is seen to lose its target while the image
    // lives on.
    const api::ObjMgrItem link = HXU::GetExtendedPropertyItem(image.Get(), hxhmImageSet);
    ASSERT_TRUE(link.Target());

    sets.Remove(u"a");
    EXPECT_FALSE(*alive);
    EXPECT_FALSE(link.Target());
    EXPECT_THAT(Names(sets), ElementsAre(u"b"));

    sets.Remove(sets.Item(0));
    EXPECT_EQ(sets.Count(), 0);
    EXPECT_ERROR(E_INVALIDARG, sets.Remove(Create<api::ImageSet>(u"HxImageSet")));

    // A set that leaves the tree by itself between two removals is no longer listed.
    for (const std::u16string_view name : {u"c", u"d", u"e"})
        sets.Add(name);
    sets.Remove(u"c");
    // Takes the item out directly, not through the collection. The list shrinks from d and e to d,
    // which the next removal must still find.
    HXU::HostItemFromUnknown(sets.Item(u"e").Get()).Remove();
    sets.Remove(u"d");
    EXPECT_EQ(sets.Count(), 0);
}

TEST_F(ImageSetsTest, AResetReleasesSetsAndWhatOpenedThem)
{
    const auto alive = std::make_shared<bool>(false);
    // The collection and the set are temporaries, so at the reset the test holds nothing but the
    // flag.
    RecordOpener(Collection(engine.Get()).Add(u"a"), alive);
    ASSERT_TRUE(*alive);
    engine.Reset();
    EXPECT_FALSE(*alive);
}

/// Whole frames of one value, read through the library object that opened the set.
class OpenerStorage final : public Implements<HXU::CHxImageStorageForFilesImpl> {
public:
    explicit OpenerStorage(ComPtr<IUnknown> opener) : opener_(std::move(opener)) {}

private:
    bool OpenStorage() override { return true; }
    LONG GetStorageCapabilities() override { return hxiscReadRegions; }
    HXU::StorageDimensions GetStorageDimensions() override { return {2, 2, 1}; }
    LONG ReadRegionData(void*, const HXU::StorageRegion&) override { return 0; }

    // Lengthens the cycle: the set's image reads through this storage, which holds the opener,
    // which holds the set.
    ComPtr<IUnknown> opener_;
};

TEST_F(ImageSetsTest, AResetReleasesSetsWhoseImagesStillReadThroughWhatOpenedThem)
{
    const auto alive = std::make_shared<bool>(false);
    {
        const api::ImageSet set = Collection(engine.Get()).Add(u"a");
        const auto opener = Make<SetRecord>(set, alive);
        HXU::PutExtendedProperty(set.Get(), hxhmImageSetFile, Variant(opener.Get()));
        const auto storage = Make<OpenerStorage>(opener);
        set.AddImage(engine.Images().As<api::ImagesEx>().AddOverStorage(
            u"a", 2, 2, 1, hxptGray8, hxicfHidden, storage->ControllingUnknown()));
    }
    ASSERT_TRUE(*alive);
    // Two cycles now pass through the set, by its property and by its image. Cutting just one
    // would leave the record alive.
    engine.Reset();
    EXPECT_FALSE(*alive);
}

} // namespace
} // namespace hx::test
