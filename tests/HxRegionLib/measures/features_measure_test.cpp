/*
 * Attaches a counting measurement to three boxes by hand and checks what follows from the
 * identifier of its item: the attributes, whether the place is accepted, and the form of the
 * value. Attach makes the item, asks AcceptConnection, and calls Connect unless the answer is
 * hxcaWrongPlace. The fixture keeps the connected items and disconnects them in its destructor,
 * while the base fixture still stands.
 */
#include "HxRegionLib/measures/features_measure.h"

#include "platform/graphics/picture.h"
#include "tests/HxRegionLib/measures/scripted_measures.h"

#include <gmock/gmock.h>

#include <numeric>

namespace hx::test {
namespace {

using namespace hx::region;

/// Numbers all its values but the last, and makes a point for each feature.
class Counting final : public tCHxMeasureFeatsOperator<IHxMeasure> {
public:
    explicit Counting(MeasureFamily family) : tCHxMeasureOperator(family) {}

private:
    void ComputeNumbers(std::span<double> values) override
    {
        // Three features with two columns give six numbers: 0 to 4 are written and the sixth stays
        // as it came, which the test of the value's form expects to be NaN. The span must hold at
        // least one value for end() - 1 to be valid.
        std::iota(values.begin(), values.end() - 1, 0);
    }

    void ComputeFeatures(const api::Features& result) override
    {
        result.SetFeaturePoints(-1, HXU::NewArray<float>({std::size_t(FeatureCount()), 2}));
    }
};

class FeaturesMeasure : public ScriptedMeasuresTest {
protected:
    FeaturesMeasure() { AddBoxes(3); }

    ~FeaturesMeasure() override
    {
        for (const api::ObjMgrItem& item : items_)
            api::ObjConnection::Query(item.Target()).Disconnect(item);
    }

    /// Null when the measurement refuses to stand under the regions.
    api::Measure Attach(LONG id, MeasureFamily family = MeasureFamily::RegionBasic)
    {
        const api::Measure measure = Make<Counting>(family);
        // Grows with each accepted item, so siblings differ: x, then xx. A refused item is not
        // kept and leaves the length alone.
        const std::u16string name(items_.size() + 1, u'x');
        const api::ObjMgrItem item =
            application.CreateValueItem(hxvtDispatch, measure, engine.ItemOf(regions), name, id);
        const auto connection = measure.As<api::ObjConnection>();
        if (connection.AcceptConnection(item) == hxcaWrongPlace)
            return nullptr;
        connection.Connect(items_.emplace_back(item));
        return measure;
    }

private:
    std::vector<api::ObjMgrItem> items_;
};

TEST_F(FeaturesMeasure, DescribesItselfFromTheCatalogue)
{
    const api::Measure area = Attach(ID_mRgnArea, MeasureFamily::RegionEngine);
    EXPECT_EQ(area.DisplayName(), u"Pixel Area");
    EXPECT_EQ(area.Description(), u"pixel area desc");
    EXPECT_EQ(std::pair(area.RangeMin(), area.RangeMax()), std::pair(0.0, 1e308));
    const Script::Attributes kExpected = {
        {hxmaidID, 21000},
        {hxmaidAllowedParent, hxmpChildOfRegions},
        {hxmaidCategories, 0x8031},
        {hxmaidDependencies, 0xA},
        {hxmaidUnitsAbbrev, u"Pixel unit abbrev^2"},
        {hxmaidAbbreviation, u"Pixel Area abbrev"},
    };
    for (const auto& [attribute, expected] : kExpected)
        EXPECT_TRUE(SameValue(area.Attributes(attribute), expected)) << attribute;
    EXPECT_TRUE(TryQuery<IPicture>(ObjectOf(area.Attributes(hxmaidIllustration))));
}

TEST_F(FeaturesMeasure, RefusesTheWrongFeaturesAndKnowsNothingOfOtherIdentifiers)
{
    EXPECT_FALSE(Attach(ID_mLnLength, MeasureFamily::Line));
    EXPECT_FALSE(Attach(0));

    // The two refusals left items_ empty, so this item is called x, and the description is built
    // from that name because the catalogue does not know 21088.
    const api::Measure unknown = Attach(21088);
    EXPECT_EQ(unknown.Description(), u"x measurement");
    const api::ObjMgrItem elsewhere =
        application.CreateValueItem(hxvtDispatch, nullptr, engine.ItemOf(regions), u"y", 21001);
    EXPECT_EQ(unknown.As<api::ObjConnection>().AcceptConnection(elsewhere), hxcaAlreadyConnected);
    EXPECT_EQ(unknown.Attributes(hxmaidID).As<LONG>(), 21088);
    EXPECT_EQ(unknown.Attributes(hxmaidDependencies).As<LONG>(), hxmdfAssumedDependencies);
    EXPECT_ERROR(E_FAIL, unknown.Compute());
}

TEST_F(FeaturesMeasure, GivesItsValueTheCataloguesForm)
{
    EXPECT_EQ(Attach(ID_mRgnCentroidX).Get(u"value").Shape(), Shape(3));

    const Variant pairs = Attach(ID_maRgnCentroidXY).Get(u"value");
    EXPECT_EQ(pairs.Shape(), Shape({3, 2}));
    EXPECT_EQ(pairs.Elements<double>()[4], 4);
    EXPECT_TRUE(IsNaNValue(pairs.Elements<double>()[5]));

    const api::Measure asPoints = Attach(ID_mpRgnCentroidAsPoint);
    // The points object is filled again rather than replaced: after a fourth box the second Get
    // returns the same object, and the reference taken earlier counts 4.
    const auto points = api::Points::Query(asPoints.Get(u"value"));
    AddBoxes(1);
    EXPECT_EQ(api::Points::Query(asPoints.Get(u"value")), points);
    EXPECT_EQ(points.Count(), 4);
}

} // namespace
} // namespace hx::test
