/*
 * Checks how an operator finds its image, features and area of interest from its place in the
 * host's tree, and how its subscriptions follow when that place changes. A probe operator is moved
 * from parent to parent, and notifications are sent from the items around it. Counting what
 * arrives shows both subscriptions that are missing and ones that were left behind or made twice.
 */
#include "HxRegionLib/frame/features_operator.h"
#include "interfaces/HxRegionLib/ref_features.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

namespace hx::region {
namespace {

/// An operator that counts the notifications that reach it. Its interface is of no importance.
class Probe final : public HXU::CHxOperator<IHxRefFeatures, CHxFeaturesOperator> {
public:
    // Borrows the class of the reference features, whose interface the probe implements as stubs.
    Probe() : CHxDispatchImpl(CLSID_HxRefFeatures) {}

    using CHxFeaturesOperator::FollowFeatures;
    using CHxFeaturesOperator::FollowImage;

    /// Whether a notification of the item arrives, and only once.
    bool Hears(const api::ObjMgrItem& item)
    {
        events_ = 0;
        item.Notify(hxoePropertyChanged, 1);
        // Comparing with exactly 1 also catches an item that is subscribed to twice.
        return events_ == 1;
    }

    HRESULT get_ReferenceFeature(IHxFeatures**) override { return E_NOTIMPL; }
    HRESULT putref_ReferenceFeature(IHxFeatures*) override { return E_NOTIMPL; }
    HRESULT Duplicate(IHxRefFeatures**) override { return E_NOTIMPL; }

private:
    void OnItemEvent(const api::ObjMgrItem&, LONG, const VARIANT&) override { ++events_; }

    int events_ = 0;
};

class Operator : public test::HostTest {
protected:
    const ComPtr<Probe> probe = Make<Probe>();
    const api::ObjMgrItem item = engine.ItemOf(probe->ControllingUnknown());
    const api::Image image = test::NewImage(hxptGray8, 4, 4);
};

// Both subscriptions are requested while the operator still has no parent. They must be remembered
// and take effect once there is something to follow.
TEST_F(Operator, FindsItsSurroundingsAndTakesItsSubscriptionsAlong)
{
    probe->FollowImage();
    probe->FollowFeatures();
    EXPECT_FALSE(probe->CachedImage() || probe->InputFeatures() || probe->InputAoi());

    const auto lines = MemberOf<api::Lines>(image.Raw(), u"LineFeatures");
    const auto calibration = Create<api::SpatialCalib>(u"HxSpatialCalib");
    image.SetSpatialCalibration(calibration);
    item.SetParent(engine.ItemOf(lines));
    EXPECT_EQ(probe->CachedImage(), image);
    EXPECT_EQ(probe->InputFeatures(), lines);
    EXPECT_EQ(probe->InputAoi(), MemberOf<api::Regions>(image.Raw(), u"Aoi"));
    EXPECT_EQ(probe->GetSpatialCalibration(), calibration);
    EXPECT_TRUE(probe->Hears(engine.ItemOf(image)));
    EXPECT_TRUE(probe->Hears(engine.ItemOf(lines)));
    // The area of interest is found but was never asked to be followed, so its notifications must
    // not arrive.
    EXPECT_FALSE(probe->Hears(probe->AoiItem()));

    const api::Image other = test::NewImage(hxptGray8, 4, 4);
    item.SetParent(engine.ItemOf(other));
    EXPECT_TRUE(probe->Hears(engine.ItemOf(other)));
    // Moving to another image must end the subscriptions to the old image and its lines, not just
    // add new ones.
    EXPECT_FALSE(probe->Hears(engine.ItemOf(image)) || probe->Hears(engine.ItemOf(lines)));

    // Taken out of the tree, the operator must drop the image it had cached and its subscription
    // to it.
    item.Remove();
    EXPECT_FALSE(probe->CachedImage() || probe->InputAoi() || probe->Hears(engine.ItemOf(other)));
}

TEST_F(Operator, AnImageSetStandsInForTheImage)
{
    const api::ImageSet set = test::MakeImageSet({image});
    item.SetParent(engine.ItemOf(set));
    EXPECT_EQ(probe->SourceDispatch(), set);
    EXPECT_TRUE(probe->InputAoi());
    // A set offers no single image, so there is neither a cached image nor an intensity
    // calibration, although an area of interest is found.
    EXPECT_FALSE(probe->CachedImage() || probe->GetIntensityCalibration());

    probe->FollowImage();
    EXPECT_TRUE(probe->Hears(probe->ImageSetItem()));
    // With true, the image set is no longer followed. The image further down still is, as the last
    // check shows.
    probe->FollowImage(true);
    EXPECT_FALSE(probe->Hears(probe->ImageSetItem()));

    // An image below the set comes first.
    const api::Image member = test::NewImage(hxptGray8, 4, 4);
    engine.ItemOf(member).SetParent(engine.ItemOf(set));
    item.SetParent(engine.ItemOf(member));
    EXPECT_EQ(probe->CachedImage(), member);
    // Once an image is found on the way up, the set above it is not taken as the source.
    EXPECT_FALSE(probe->ImageSetItem());
    EXPECT_TRUE(probe->Hears(engine.ItemOf(member)));
}

} // namespace
} // namespace hx::region
