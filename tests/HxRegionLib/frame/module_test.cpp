/*
 * Checks the library as a whole: what registration wrote, that every creatable class can be made,
 * aggregated and attached, and that nothing stays behind afterwards. The list of classes comes
 * from the registered type library, so a new class is exercised without being named here. Whether
 * objects are left over is asked of the library itself through DllCanUnloadNow, which makes every
 * handle still in scope count.
 */
#include "common/registration/operators.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/features.h"
#include "interfaces/HxRegionLib/library.h"
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/measure_classes.h"
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/HxRegionLib/threshold.h"
#include "interfaces/HxRegionLib/user_measure.h"
#include "interfaces/host/custom_data.h"
#include "interfaces/host/image.h"
#include "interfaces/host/object_link.h"
#include "platform/automation/error_info.h"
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

// Looks up a sample of members in the operator library by the interface that owns them. The owner
// matters, since Measures has number 8312 on regions but 8313 on lines.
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
    // The operator library is expected in the same directory as the registered region library.
    const typelib::LibraryView& operators =
        typelib::OpenLibrary(RegionLibrary().File().parent_path() / HXU::kOperatorLibraryFile);
    for (const auto& expected : kMembers) {
        const typelib::Member* member =
            operators.FindType(expected.owner)->FindMember(expected.name);
        // Stops here if the name is missing, because the next lines read through the pointer.
        ASSERT_TRUE(member) << expected.id;
        EXPECT_EQ(member->id, expected.id);
        EXPECT_EQ(member->custom.Text(kCategoryKey), expected.category);
    }
}

// Serves as the outer object of an aggregate. IHxEngineEx is its mark: whoever gets that interface
// has reached the outer object.
class Outer final : public Implements<IHxEngineEx> {};

class RegionLibClasses : public HostTest {
protected:
    // S_OK means that no object of the library is alive any more.
    bool CanUnload() const { return server_.Function<HRESULT()>("DllCanUnloadNow")() == S_OK; }

    // Takes one class through creation on its own, as part of an aggregate and under the regions
    // of an image. All handles are local, so the caller can check for leftovers as soon as it
    // returns.
    void ExerciseClass(const typelib::Type& coclass)
    {
        const std::u16string progId = u"HxRegionLib." + coclass.name;
        EXPECT_EQ(FindClass(progId), coclass.guid);
        const auto plain = api::Dispatch::Create(coclass.guid);
        // The object just created must hold the library. Without this check a server that always
        // agreed to unload would pass.
        EXPECT_FALSE(CanUnload());
        EXPECT_TRUE(TryQuery<ISupportErrorInfo>(plain.Raw()));
        // HxUserMeasure is the one class that is no operator, so it must lack the three interfaces
        // that tie an object to the host.
        const bool isOperator = coclass.guid != CLSID_HxUserMeasure;
        EXPECT_EQ(bool(TryQuery<IHxHasObject>(plain.Raw())), isOperator);
        EXPECT_EQ(bool(TryQuery<IHxObjConnection>(plain.Raw())), isOperator);
        EXPECT_EQ(bool(TryQuery<IHxObjStandardNotify>(plain.Raw())), isOperator);
        if (const auto measure = api::Measure::TryQuery(plain.Raw())) {
            // A new measurement is switched off and has no valid value yet.
            EXPECT_EQ(std::pair(measure.Enabled(), measure.IsValueStale()), std::pair(false, true));
        }

        const ComPtr<Outer> outer = Make<Outer>();
        const ComPtr<IUnknown> inner = CreateObject(coclass.guid, outer->ControllingUnknown());
        // An aggregated object must pass requests for interfaces to its outer object, even those
        // made through its own IDispatch.
        EXPECT_TRUE(TryQuery<IHxEngineEx>(Query<IDispatch>(inner.Get()).Get()));

        // Most may stand under regions. One that refuses must leave nothing behind either.
        const api::Image image = NewImage(hxptGray8, 4, 4);
        // The failure of a class that refuses is turned into a result and dropped. What counts is
        // the check for leftovers after the image is closed.
        ToHResult([&] {
            engine.CreateObject(progId, engine.MemberObject(image, u"RegionFeatures"), u"Attached");
        });
        image.Close();
    }

private:
    // Keeps the library loaded for the whole test, so that its exported function can be called at
    // any time.
    const SharedLibrary server_{RegionLibrary().File().parent_path() / "HxRegionLib.so"};
};

TEST_F(RegionLibClasses, EachIsCreatedAggregatedAndAttachedAndLeavesNothingBehind)
{
    int registered = 0;
    for (const typelib::Type& type : RegionLibrary().Model().types) {
        // Classes without a ProgID are skipped.
        if (type.kind != TKIND_COCLASS || ProgIdOf(type.guid).empty())
            continue;
        SCOPED_TRACE(ToUtf8(type.name));
        EXPECT_TRUE(type.flags & TYPEFLAG_FCANCREATE);
        ExerciseClass(type);
        EXPECT_TRUE(CanUnload());
        ++registered;
    }
    // The fixed number catches classes that the loop passes over without a word. It has to change
    // whenever a class with a ProgID is added or removed.
    EXPECT_EQ(registered, 24);
}

TEST_F(RegionLibClasses, ThresholdAndFractalDimensionStartFromTheirDefaults)
{
    const auto threshold = api::Threshold::Create(u"HxRegionLib.HxThreshold");
    EXPECT_EQ(threshold.AutoFindPhase(), 65535);
    EXPECT_EQ(threshold.Interpretation(), 1);
    // As a mask, -1 has every bit set and so leaves no channel out.
    EXPECT_EQ(threshold.ChannelMask(), -1);
    EXPECT_EQ(threshold.Smoothing(), 0);
    const auto options = threshold.As<api::ThresholdEx>();
    EXPECT_EQ(std::tuple(options.MinimumArea(), options.MaximumArea(), options.BorderExclusion()),
              std::tuple(0.0, 0.0, 0));
    EXPECT_EQ(HXU::ToVector<double>(options.ScalingSizeRatio()), (std::vector{1.0, 1.0}));
    // Each of the three ranges starts with the same limits.
    for (LONG range = 0; range < 3; ++range) {
        EXPECT_EQ(HXU::ToVector<double>(threshold.IntensityRange(range)),
                  (std::vector{128.0, 255.0}));
    }

    const auto fractal = api::FractalDimension::Create(u"HxRegionLib.HxFractalDimension");
    EXPECT_EQ(std::pair(fractal.StrideLengthMin(), fractal.StrideLengthMax()), std::pair(2, 100));
}

// A measurement attaches only as the property of its features, and it and its collection hold each
// other until they are detached.
TEST_F(RegionLibClasses, ATreeOfAllOperatorsAndMeasurementsGoesWithItsImage)
{
    {
        // The block ends before the final check, so that the local handles are gone when the
        // library is asked.
        const api::Image image = NewImage(hxptGray8, 4, 4);
        // Registered before the collections are filled, so that AddAll takes the user measure in
        // along with the built-in ones.
        engine.RegisterUserMeasure(u"Scripted", api::UserMeasure::Create(CLSID_HxUserMeasure));
        for (const auto* name : {u"RegionFeatures", u"LineFeatures", u"PointFeatures"}) {
            const api::Unknown features = engine.MemberObject(image, name);
            engine.MemberObject(features, u"Threshold");
            // The reference features have a collection of measures of their own, which is filled
            // as well.
            for (const api::Unknown& owner :
                 {features, api::Unknown(engine.MemberObject(features, u"Reference"))}) {
                MemberOf<api::Measures>(owner.Raw(), u"Measures").AddAll();
            }
            EXPECT_TRUE(MemberOf<api::Measures>(features.Raw(), u"Measures").Item(u"Scripted"));
        }
        const api::Unknown regions = engine.MemberObject(image, u"RegionFeatures");
        engine.MemberObject(regions, u"Colocalization");
        engine.MemberObject(engine.MemberObject(regions, u"Profiles"), u"ProfileEdges");
        // Registering null under the same name withdraws the user measure. A registration left in
        // place could hold the object beyond the life of the image.
        engine.RegisterUserMeasure(u"Scripted", nullptr);
        image.Close();
    }
    EXPECT_TRUE(CanUnload());
}

} // namespace
} // namespace hx::test
