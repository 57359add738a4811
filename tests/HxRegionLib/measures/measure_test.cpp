// What all measurements have in common, seen through scripted ones.

#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/frame/missing_value.h"
#include "interfaces/host/errors.h"
#include "tests/HxRegionLib/measures/scripted_measures.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace hx::region;
using HXU::MakeArray;
using HXU::ToVector;
using testing::ElementsAre;
using testing::IsEmpty;

using Measure = ScriptedMeasuresTest;

TEST_F(Measure, DoesNothingUntilItIsAttachedAndAfterItIsRemoved)
{
    // Run on a measurement that was never attached and on one that was removed, since both must
    // answer alike: stale, without user data, and failing with E_FAIL.
    const auto expectDetached = [](const api::Measure& measure) {
        EXPECT_TRUE(measure.IsValueStale());
        EXPECT_TRUE(measure.UserData().IsEmpty());
        EXPECT_ERROR(E_FAIL, measure.Compute());
        EXPECT_ERROR(E_FAIL, measure.DisplayName());
        EXPECT_ERROR(E_FAIL, measure.Attributes(hxmaidID));
        EXPECT_ERROR(E_FAIL, measure.Mean());
        EXPECT_ERROR(E_FAIL, measure.SetUserData(1));
    };
    const auto fresh = api::Measure::Create(CLSID_HxCallUserMeasure);
    expectDetached(fresh);
    EXPECT_EQ(std::tuple(fresh.Enabled(), fresh.RangeMin()), std::tuple(false, -1.7e308));

    AddBoxes(1);
    const auto [script, measure] = Define(u"m", {1});
    measure.SetUserData(u"note");
    EXPECT_EQ(measure.Mean(), 1);
    engine.ItemOf(measure).Remove();
    expectDetached(measure);
    EXPECT_EQ(measures.Count(), 0);
}

TEST_F(Measure, ComputesOnceAndNumbersItsValues)
{
    const auto [script, measure] = Define(u"m", {1});
    EXPECT_EQ(measure.ValueSequence(), 0);
    measure.Compute();
    measure.Get(u"value");
    const LONG first = measure.ValueSequence();
    EXPECT_EQ(script->computations, 1);

    AddBoxes(1);
    // Zero stands for having no current value, so the number vanishes as soon as a box is added.
    // Asked about a given number, ValueSequence returns it while that value is current and 0 once
    // a later one has replaced it.
    EXPECT_EQ(measure.ValueSequence(), 0);
    measure.Compute();
    const LONG second = measure.ValueSequence();
    EXPECT_GT(second, first);
    EXPECT_EQ(measure.ValueSequence(second), second);
    EXPECT_EQ(measure.ValueSequence(first), 0);
}

TEST_F(Measure, AnnouncesStalenessOnceAndNeverServesAnOldValue)
{
    const auto [script, measure] = Define(u"m", {1});
    measure.Compute();
    NotificationRecorder recorder(measure.Raw());

    // The second argument asks for an announcement. A silent call marks the value stale without
    // using up the notice, so the next call with true still fires, and the one after it does not.
    measure.SetValueStale(hxmdfFeatureData, false);
    EXPECT_THAT(recorder.TakeChanges(), IsEmpty());
    measure.SetValueStale(hxmdfFeatureData, true);
    measure.SetValueStale(hxmdfFeatureData, true);
    EXPECT_THAT(recorder.TakeChanges(), ElementsAre(IHxMeasure::kIdIsValueStale));

    // A reason that was never announced must not mask the next change of its kind.
    measure.Compute();
    measure.SetValueStale(hxmdfFeatureData | hxmdfUserData, false);
    measure.Compute();
    AddBoxes(1);
    EXPECT_TRUE(measure.IsValueStale());
    EXPECT_ERROR(E_INVALIDARG, measure.SetValueStale(hxmdfNoDependencies));
}

TEST_F(Measure, AnnouncesOnlyPropertiesThatChange)
{
    const auto [script, measure] = Define(u"m", {1}, {{hxmaidDefaultRangeMin, 3}});
    measure.Compute();
    NotificationRecorder recorder(measure.Raw());
    // The second round repeats the same settings and must add nothing. The minimum is silent even
    // in the first, because 3 is already its default. The array is built anew each time yet counts
    // as unchanged, so user data is compared by content.
    for (int round = 0; round < 2; ++round) {
        measure.SetRangeMin(3);
        measure.SetRangeMax(2);
        measure.SetEnabled(true);
        measure.SetUserData(MakeArray({1, 2}));
    }
    EXPECT_THAT(recorder.TakeChanges(),
                ElementsAre(IHxMeasure::kIdRangeMax, IHxMeasure::kIdEnabled,
                            IHxMeasure::kIdIsValueStale, IHxMeasure::kIdUserData));
    EXPECT_THAT(ToVector<LONG>(measure.UserData()), ElementsAre(1, 2));
}

TEST_F(Measure, StaysDisabledOnAnImageThatDoesNotSuitIt)
{
    const auto enables = [&](const api::Regions& owner, std::u16string_view name) {
        const auto measure = MemberOf<api::Measure>(owner.Raw(), name);
        measure.SetEnabled(true);
        EXPECT_EQ(measure.Attributes(hxmaidCanBeEnabled).As<bool>(), measure.Enabled());
        return measure.Enabled();
    };
    // The shape script needs feature data alone and so works without an image. The grey one
    // declares no dependencies, and the defaults it gets do need one.
    Register(u"shape", {{hxmaidDependencies, hxmdfFeatureData}});
    Register(u"grey");
    Register(u"color", {{hxmaidDependencies, hxmdfImageLuminance | hxmdfImage3Color}});
    Register(u"never", {{hxmaidCanBeEnabled, false}});
    const auto imageless = Create<api::Regions>(u"HxRegions");
    const api::Image color = NewImage(hxptRGB8, 4, 4);

    EXPECT_TRUE(enables(imageless, u"shape"));
    EXPECT_FALSE(enables(imageless, u"grey"));
    EXPECT_TRUE(enables(regions, u"grey"));
    EXPECT_FALSE(enables(regions, u"color"));
    EXPECT_TRUE(enables(MemberOf<api::Regions>(color.Raw(), u"RegionFeatures"), u"color"));
    EXPECT_FALSE(enables(regions, u"never"));
}

TEST_F(Measure, SelectsRowsOfItsValueThroughAnItemOfTheHost)
{
    const auto [script, measure] = Define(u"m", {5, 6, 7});
    EXPECT_THAT(ToVector<double>(measure.Get(u"value", {hxfsAll})), ElementsAre(5, 6, 7));
    EXPECT_EQ(measure.Get(u"value", {1}).As<double>(), 6);
    // Rows come in the order of the indices: 2 and 0 pick 7, then 5. With three rows, 3 is the
    // first index out of range.
    EXPECT_THAT(ToVector<double>(measure.Get(u"value", {MakeArray({2, 0})})), ElementsAre(7, 5));
    EXPECT_REPORTED(hxheIndexOutOfRange, measure.Get(u"value", {3}));

    const api::ObjMgrItem item = measure.ValueHxObject();
    EXPECT_THAT(ToVector<double>(item.Value()), ElementsAre(5, 6, 7));
    script->value = MakeArray({8.0});
    // Changing the script only alters what the next computation yields; marking the value stale
    // makes Get run it. The host item handed out earlier belongs to the old value and is empty
    // afterwards.
    measure.SetValueStale();
    EXPECT_EQ(measure.Get(u"value", {0}).As<double>(), 8);
    EXPECT_TRUE(item.Value().IsEmpty());
}

TEST_F(Measure, FilterRewritesEveryReasonForExclusion)
{
    AddBoxes(5);
    const api::Measure measure = Define(u"m", {10, 5, 20, 21, NaNValue()}).measure;
    measure.SetRangeMin(10);
    measure.SetRangeMax(20);

    // Without an argument a feature passes if it is in range or was not excluded before: 21 keeps
    // its 0, 20 loses its 0xA0, and 5 fails on both counts. With true it must meet both
    // conditions: 20 is in range but was excluded, so it gets 0x40. NaN is never in range. Old
    // flags are overwritten, not merged.
    SetExclusions({0, 0x20, 0xA0, 0, 0x40});
    measure.Filter();
    EXPECT_THAT(Exclusions(), ElementsAre(0, 0x40, 0, 0, 0x40));
    SetExclusions({0, 0x20, 0xA0, 0, 0});
    measure.Filter(true);
    EXPECT_THAT(Exclusions(), ElementsAre(0, 0x40, 0x40, 0x40, 0x40));

    AddBoxes(1);
    EXPECT_ERROR(E_FAIL, measure.Filter());
}

TEST_F(Measure, StatisticsFollowTheSelectionWithoutComputingAgain)
{
    AddBoxes(4);
    const auto [script, measure] = Define(u"m", {1, 5, NaNValue(), 3});
    EXPECT_EQ(std::tuple(measure.Count(), measure.Sum(), measure.MaxFeatureIndex()),
              std::tuple(3, 9, 1));

    SetExclusions({0, hxfsfDeselected, 0, 0});
    EXPECT_EQ(std::tuple(measure.Count(), measure.Min(), measure.Max(), measure.Range()),
              std::tuple(2, 1, 3, 2));
    // Without feature 1 and the NaN, 1 and 3 remain: mean 2, and a deviation of 1 because the
    // squares are divided by the count, 2, and not by 1. Indices still refer to the full list,
    // hence 3 for the maximum.
    EXPECT_EQ(std::tuple(measure.Mean(), measure.StdDev()), std::tuple(2, 1));
    EXPECT_EQ(std::pair(measure.MinFeatureIndex(), measure.MaxFeatureIndex()), std::pair(0, 3));
    EXPECT_EQ(script->computations, 1);
}

TEST_F(Measure, IntegersStayIntegersThroughFilterAndStatistics)
{
    AddBoxes(2);
    const auto [script, measure] = Define(u"m", {}, {{hxmaidResultValueType, VT_I4}});
    script->value = MakeArray({4, 9});
    measure.Filter();
    EXPECT_EQ(measure.Mean(), 6.5);
    EXPECT_EQ(measure.Get(u"value").Type(), VT_ARRAY | VT_I4);
    EXPECT_EQ(measure.Attributes(hxmaidResultHxObjectType).As<LONG>(), hxvtLong);
}

TEST_F(Measure, RowsHaveNeitherStatisticsNorAFilter)
{
    const api::Measure measure =
        Define(u"m", {}, {{hxmaidNofDimensions, 2}, {hxmaidShape, MakeArray({0, 2})}}).measure;
    // Two numbers for each feature leave no single one to compare. Statistics answer with NaN or
    // -1, whereas Filter reports an error.
    EXPECT_TRUE(IsNaNValue(measure.Mean()));
    EXPECT_EQ(std::pair(measure.Count(), measure.MinFeatureIndex()), std::pair(-1, -1));
    EXPECT_REPORTED(kCannotFilter, measure.Filter());
}

TEST_F(Measure, ACancelledComputationFailsButKeepsItsValue)
{
    const auto [script, measure] = Define(u"m", {1});
    {
        // The handler returns true to cancel. The script has run by then and its value is kept, so
        // the next Compute, outside the recorder's scope, succeeds without a second run.
        const ProgressRecorder progress([](const auto&) { return true; });
        EXPECT_REPORTED(hxheCancelled, measure.Compute());
    }
    measure.Compute();
    EXPECT_EQ(script->computations, 1);
}

} // namespace
} // namespace hx::test
