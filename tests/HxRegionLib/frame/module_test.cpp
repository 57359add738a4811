#include "common/registration/operators.h"
#include "interfaces/HxRegionLib/features.h"
#include "interfaces/HxRegionLib/library.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/host/custom_data.h"
#include "interfaces/host/image.h"
#include "platform/com/activation.h"
#include "platform/com/object.h"
#include "platform/com/shared_library.h"
#include "platform/text/encoding.h"
#include "platform/typelib/constants.h"
#include "platform/typelib/library_view.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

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

class Outer final : public Implements<IHxEngineEx> {};

class RegionLibClasses : public HostTest {
protected:
    bool CanUnload() const { return server_.Function<HRESULT()>("DllCanUnloadNow")() == S_OK; }

    void ExerciseClass(const typelib::Type& coclass)
    {
        const std::u16string progId = u"HxRegionLib." + coclass.name;
        EXPECT_EQ(FindClass(progId), coclass.guid);
        const auto plain = api::Dispatch::Create(coclass.guid);
        EXPECT_FALSE(CanUnload());

        const ComPtr<Outer> outer = Make<Outer>();
        const ComPtr<IUnknown> inner = CreateObject(coclass.guid, outer->ControllingUnknown());
        EXPECT_TRUE(TryQuery<IHxEngineEx>(Query<IDispatch>(inner.Get()).Get()));

        // Most may stand under regions. One that refuses must leave nothing behind either.
        const api::Image image = NewImage(hxptGray8, 4, 4);
        ToHResult([&] {
            engine.CreateObject(progId, engine.MemberObject(image, u"RegionFeatures"), u"Attached");
        });
        image.Close();
    }

private:
    const SharedLibrary server_{RegionLibrary().File().parent_path() / "HxRegionLib.so"};
};

TEST_F(RegionLibClasses, EachIsCreatedAggregatedAndAttachedAndLeavesNothingBehind)
{
    int registered = 0;
    for (const typelib::Type& type : RegionLibrary().Model().types) {
        if (type.kind != TKIND_COCLASS || ProgIdOf(type.guid).empty())
            continue;
        SCOPED_TRACE(ToUtf8(type.name));
        EXPECT_TRUE(type.flags & TYPEFLAG_FCANCREATE);
        ExerciseClass(type);
        EXPECT_TRUE(CanUnload());
        ++registered;
    }
    EXPECT_EQ(registered, 24);
}

} // namespace
} // namespace hx::test
