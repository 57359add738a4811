// The way up the host's tree from an item.

#include "common/objects/ancestors.h"
#include "interfaces/HxRegionLib/regions.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

namespace hx::region {
namespace {

// Builds the chain that the search climbs: the regions are created under the lines, and the lines
// belong to the image. Each member uses earlier ones, so the order of declaration matters.
class Ancestors : public test::HostTest {
protected:
    const api::Image image = test::NewImage(hxptGray8, 4, 4);
    const api::Lines lines = MemberOf<api::Lines>(image.Raw(), u"LineFeatures");
    const api::Regions regions = Create<api::Regions>(u"HxRegions", lines.Get());

    const api::ObjMgrItem imageItem = engine.ItemOf(image);
    const api::ObjMgrItem linesItem = engine.ItemOf(lines);
    const api::ObjMgrItem regionsItem = engine.ItemOf(regions);
};

TEST_F(Ancestors, AreLookedForAboveTheItemAndAtMostOneStepUpOnRequest)
{
    const struct {
        const char* name;
        const api::ObjMgrItem& item;
        std::u16string_view type;
        bool parentOnly;
        // Null means that the search must come back empty.
        const api::ObjMgrItem* found;
    } cases[] = {
        {"the parent", regionsItem, kFeaturesType, false, &linesItem},
        {"the parent alone", regionsItem, kFeaturesType, true, &linesItem},
        {"the grandparent", regionsItem, kImageType, false, &imageItem},
        {"not the grandparent alone", regionsItem, kImageType, true, nullptr},
        {"not the item itself", linesItem, kFeaturesType, false, nullptr},
        {"up to the root", regionsItem, kImageSetType, false, nullptr},
    };
    for (const auto& [name, item, type, parentOnly, found] : cases) {
        // The lines are of the features type themselves, yet a search from them finds nothing,
        // because it begins at the parent. With parentOnly it also ends there, which hides the
        // image from the regions.
        const api::ObjMgrItem ancestor = FindAncestorOfType(item, type, parentOnly);
        EXPECT_EQ(ancestor, found ? *found : nullptr) << name;
    }
    // A null item has no ancestors and is no error.
    EXPECT_FALSE(FindAncestorOfType(nullptr, kImageType));
}

} // namespace
} // namespace hx::region
