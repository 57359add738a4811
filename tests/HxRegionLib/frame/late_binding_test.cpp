// What a script sees of the library: names only, which the type library of each class and the
// operator type library that registration wrote resolve.

#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/measures.h"
#include "platform/automation/late_binding.h"
#include "platform/com/connection_point.h"
#include "platform/typelib/dispatch_impl.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::ElementsAre;

/// Counts the announcements that values have gone stale.
class StaleCounter final : public Implements<DispatchImpl<_DHxMeasuresEvents>> {
public:
    // The source calls through the dispatch interface, and DispatchImpl turns the call by number
    // into this method.
    HRESULT MeasuresGoneStale(IHxMeasures*, VARIANT, hxMeasurementDependencyFlags) override
    {
        ++heard;
        return S_OK;
    }
    HRESULT SelectChanged(IHxMeasures*) override { return S_OK; }
    HRESULT ComputeDone(IHxMeasures*) override { return S_OK; }
    HRESULT FilterDone(IHxMeasures*) override { return S_OK; }

    int heard = 0;
};

// Reads an object-valued property by its name and asks the object for IDispatch, so that the next
// name can be looked up on it.
ComPtr<IDispatch> Member(IDispatch* object, std::u16string_view name)
{
    return Query<IDispatch>(ObjectOf(GetProperty(object, name)));
}

// Holds the objects as a script would, as bare IDispatch pointers. Each member is reached through
// the one before it, so their order must stay.
class ScriptView : public HostTest {
protected:
    std::vector<double> Areas() const
    {
        return HXU::ToVector<double>(GetProperty(area.Get(), u"value"));
    }

    // Zero stands for a stale value. Each new computation gives a higher number than the last.
    LONG Sequence() const { return GetProperty(area.Get(), u"ValueSequence").As<LONG>(); }

    const api::Image image = NewImage(hxptGray8, 40, 30);
    const ComPtr<IDispatch> regions = Member(image.Raw(), u"RegionFeatures");
    const ComPtr<IDispatch> area = Member(regions.Get(), u"mRgnArea");
};

// Sides of a box are inclusive: 0 to 4 by 0 to 3 is 5 * 4 = 20, and 10 to 19 by 10 to 12 is 10 * 3
// = 30. The edit makes the second 5 * 5 = 25.
TEST_F(ScriptView, MeasuresBoxesAndHearsOnceThatAnEditMadeThemStale)
{
    CallMethod(regions.Get(), u"SetBox", {0, 0, 0, 4, 3});
    CallMethod(regions.Get(), u"SetBox", {1, 10, 10, 19, 12});
    PutProperty(area.Get(), u"Enabled", true);
    const auto counter = Make<StaleCounter>();
    // The sink is connected after the boxes are set, so that its count covers the one later edit
    // alone.
    const EventConnection connection(Member(regions.Get(), u"Measures").Get(),
                                     DIID__DHxMeasuresEvents, counter->ControllingUnknown());

    EXPECT_THAT(Areas(), ElementsAre(20, 30));
    const LONG first = Sequence();
    EXPECT_GT(first, 0);

    CallMethod(regions.Get(), u"SetBox", {1, 10, 10, 14, 14});
    EXPECT_EQ(counter->heard, 1);
    EXPECT_EQ(Sequence(), 0);
    // Reading the value computes it afresh, and this is what raises the sequence from zero again.
    EXPECT_THAT(Areas(), ElementsAre(20, 25));
    EXPECT_GT(Sequence(), first);
}

TEST_F(ScriptView, ANameThatNoLibraryKnowsHoldsTheScriptsOwnValue)
{
    PutProperty(regions.Get(), u"Remark", u"two boxes");
    EXPECT_EQ(GetProperty(regions.Get(), u"Remark").As<std::u16string>(), u"two boxes");
    // Names that a script makes up get numbers from 200000. The fallback of 0 lets an unknown name
    // fail here too.
    EXPECT_GE(FindMember(regions.Get(), u"Remark").value_or(0), 200000);
    // The value belongs to the one object it was put on. Another object answers the same name with
    // an empty value.
    EXPECT_TRUE(GetProperty(area.Get(), u"Remark").IsEmpty());
}

} // namespace
} // namespace hx::test
