/*
 * Adds every measure to four kinds of owner and checks that each value has the form its measure
 * declares. A numeric result needs one entry per feature, and any other must be a feature
 * collection. The number of measures found is checked as well, so one that goes missing is
 * noticed.
 */
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/HxRegionLib/ref_features.h"
#include "platform/automation/enum_variant.h"
#include "platform/text/encoding.h"
#include "tests/HxRegionLib/measures/basic/measuring.h"

namespace hx::test {
namespace {

using EveryMeasure = MeasuringTest;

TEST_F(EveryMeasure, GivesAValueOfTheFormThatItDeclares)
{
    image = NoiseImage(hxptRGB8, 60, 60);
    // The second path is empty and still needs its entry. The six numbers of the first path make
    // three points, so the same expected size of 3 also fits the Points owner.
    const std::vector<Path> paths = {{5, 5, 25, 8, 20, 30}, {}, {30, 30, 50, 35, 45, 55}};
    const api::Features lines = Lines(paths);
    const auto reference = MemberOf<api::RefFeatures>(lines.Raw(), u"Reference");
    reference.SetReferenceFeature(Lines({{0, 0, 59, 2}}));

    const struct {
        api::Dispatch owner;
        int count;
    } kOwners[] = {
        {Regions(paths), 94},
        {lines, 23},
        {Points(paths[0]), 8},
        {reference, 28},
    };
    for (const auto& [owner, count] : kOwners) {
        const auto measures = MemberOf<api::Measures>(owner.Raw(), u"Measures");
        measures.AddAll();
        int found = 0;
        for (const Variant& member : Enumerate(measures.Raw())) {
            const auto measure = api::Measure::Query(member);
            SCOPED_TRACE(ToUtf8(measure.DisplayName()));
            ++found;
            const Variant value = measure.Get(u"value");
            if (measure.Attributes(hxmaidResultType).As<LONG>() == hxmrtNumeric)
                EXPECT_EQ(value.Shape()[0], paths.size());
            else
                EXPECT_TRUE(api::Features::TryQuery(value));
        }
        EXPECT_EQ(found, count);
    }
}

} // namespace
} // namespace hx::test
