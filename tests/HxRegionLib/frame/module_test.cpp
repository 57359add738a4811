#include "common/registration/operators.h"
#include "interfaces/HxRegionLib/features.h"
#include "interfaces/HxRegionLib/library.h"
#include "interfaces/HxRegionLib/measure_classes.h"
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/custom_data.h"
#include "interfaces/host/image.h"
#include "platform/typelib/library_view.h"
#include "tests/support/host.h"

namespace hx::test {
namespace {

const typelib::LibraryView& RegionLibrary()
{
    return typelib::OpenRegisteredLibrary(LIBID_HxRegionLib);
}

TEST(RegionLibRegistration, AddsItsMembersToTheOperatorLibrary)
{
    const struct {
        IID owner;
        std::u16string_view name;
        DISPID id;
        std::u16string_view category;
    } kMembers[] = {
        {IID_IHxImage, u"Aoi", 8051, u"ImageAoiOperator"},
        {IID_IHxImage, u"ReferenceImage", 8460, u"ImagePropertiesCOMRW"},
        {IID_IHxRegions2, u"Measures", 8312, u"RegionOperators"},
        {IID_IHxRegions2, u"mRgnArea", 21000, u"Measurement"},
        {IID_IHxLines, u"Measures", 8313, u"LineOperators"},
        {IID_IHxPoints, u"mlPtBestFitArcAsLine", 21707, u"Measurement"},
    };
    const typelib::LibraryView& operators =
        typelib::OpenLibrary(RegionLibrary().File().parent_path() / HXU::kOperatorLibraryFile);
    for (const auto& expected : kMembers) {
        const typelib::Member* member =
            operators.FindType(expected.owner)->FindMember(expected.name);
        ASSERT_TRUE(member) << expected.id;
        EXPECT_EQ(member->id, expected.id);
        EXPECT_EQ(member->custom.Text(kCategoryKey), expected.category);
    }
}

} // namespace
} // namespace hx::test
