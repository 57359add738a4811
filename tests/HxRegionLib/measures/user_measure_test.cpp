/*
 * Exercises user-defined measurements from registration to disconnection, with a Script playing
 * the part of the user's event handlers. The tests set the script's answers, read the measurement
 * through the object model, and check defaults, validation, recomputation and errors. Several
 * handlers call back into the measurement that is asking them, or remove it, to pin down what
 * happens on reentry.
 */
#include "HxRegionLib/frame/messages.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/errors.h"
#include "platform/automation/error_info.h"
#include "platform/graphics/picture.h"
#include "tests/HxRegionLib/measures/scripted_measures.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace hx::region;
using HXU::MakeArray;
using HXU::ToVector;
using testing::ElementsAre;

using UserMeasure = ScriptedMeasuresTest;

TEST_F(UserMeasure, MeasuresItsParentLateBound)
{
    const ComPtr<Script> script = Register(u"Height");
    // The handler belongs to the script, so it captures a raw pointer; a ComPtr would make the
    // script own itself and never be released.
    script->onCompute = [script = script.Get()](const api::Measure&, const api::Dispatch& parent) {
        std::vector<double> heights;
        for (LONG i = 0; i < parent.Get(u"Count").As<LONG>(); ++i) {
            const std::vector<float> box = ToVector<float>(parent.Get(u"BoundingRect", {i}));
            // Bottom minus top: the boxes from AddBoxes end at 2 and 3 and start at 0, which gives
            // heights 2 and 3.
            heights.push_back(box[3] - box[1]);
        }
        script->value = MakeArray(heights);
    };
    const auto heights = [&] {
        const auto features = api::Dispatch::Query(image.Get(u"RegionFeatures"));
        return ToVector<double>(api::Dispatch::Query(features.Get(u"Height")).Get(u"value"));
    };

    AddBoxes(2);
    EXPECT_THAT(heights(), ElementsAre(2, 3));
    // The removal must make the value stale, since nothing here calls Compute before the next
    // reading.
    regions.RemoveFeature(0);
    EXPECT_THAT(heights(), ElementsAre(3));
}

TEST_F(UserMeasure, ASilentScriptGetsTheDefaults)
{
    Register(u"Quiet");
    const api::Measure measure = measures.Item(u"Quiet");
    // The allowed parent and the actual parent are separate answers: this measurement stands under
    // regions although its allowed parent reads hxmpChildOfFeatures.
    const Script::Attributes kDefaults = {
        {hxmaidName, u"Quiet"},
        {hxmaidAllowedParent, hxmpChildOfFeatures},
        {hxmaidParent, hxmpChildOfRegions},
        {hxmaidCategories, hxmcfUserDefined},
        {hxmaidPerFeatureMeasurement, true},
        {hxmaidNofDimensions, 1},
        {hxmaidShape, MakeArray({0})},
        {hxmaidResultHxObjectType, hxvtDouble},
        {hxmaidDependencies, hxmdfAssumedDependencies},
        {hxmaidResultType, hxmrtNumeric},
        {hxmaidIllustration, static_cast<IUnknown*>(nullptr)},
        {hxmaidCanFilter, true},
        {hxmaidResultValueType, SHORT{VT_R8}},
        {hxmaidDefaultRangeMax, 1.7e308},
        {hxmaidUnitsName, u""},
        {hxmaidAbbreviation, u""},
        {hxmaidDisconnectMeasure, Variant()},
    };
    for (const auto& [attribute, expected] : kDefaults)
        EXPECT_TRUE(SameValue(measure.Attributes(attribute), expected)) << attribute;
    EXPECT_ERROR(E_INVALIDARG, measure.Attributes(static_cast<hxMeasurementAttributeID>(24)));
    EXPECT_EQ(measure.DisplayName(), u"Quiet");
    EXPECT_EQ(measure.Description(), u"User defined measurement.");
    // The script leaves the answer untouched, which is an error. One that answers with an empty
    // Variant gets an empty array instead, as NoValueBecomesAnEmptyArrayOfTheReportedShape shows.
    EXPECT_REPORTED(kUserValueNotSet, measure.Compute());
}

TEST_F(UserMeasure, TakesItsAttributesFromTheScript)
{
    const Script::Attributes answers = {
        {hxmaidCategories, hxmcfSize | hxmcfUserDefined},
        {hxmaidPerFeatureMeasurement, false},
        {hxmaidDefaultRangeMax, 9.5},
        {hxmaidSpatialUnitExponent, 3},
        {hxmaidIntensityUnitExponent, -1},
        {hxmaidUnitsName, u"furlongs"},
        {hxmaidAbbreviation, u"V"},
        {hxmaidIllustration, MakePicture({1, 1, {0}, {0}})},
    };
    const auto [script, measure] = Define(u"m", {}, answers);
    for (const auto& [attribute, expected] : answers)
        EXPECT_TRUE(SameValue(measure.Attributes(attribute), expected)) << attribute;
    EXPECT_EQ(measure.RangeMax(), 9.5);

    const auto calibration = Create<api::SpatialCalib>(u"HxSpatialCalib");
    calibration.SetUnit(hxluMillimeter);
    image.SetSpatialCalibration(calibration);
    // The script does not answer for the abbreviated units, so they are built from its exponents 3
    // and -1: mm^3 above the slash, and the host's words below it because no intensity calibration
    // is set.
    EXPECT_EQ(measure.Attributes(hxmaidUnitsAbbrev).As<std::u16string>(),
              u"mm^3/Luminance unit abbrev");

    script->displayName = [](const api::Measure&) { return u"Volume"; };
    EXPECT_EQ(measure.DisplayName(), u"Volume");
    script->attributes[hxmaidIllustration] = u"picture.bmp";
    // The script's answer is checked when it is read, so a text in place of the picture surfaces
    // as an error here and not at registration.
    EXPECT_REPORTED(kIllustrationNotPicture, measure.Attributes(hxmaidIllustration));
}

TEST_F(UserMeasure, ChecksTheAnswersAgainstEachOther)
{
    const auto lines = Create<api::Lines>(u"HxLines");
    // Cases that leave an attribute out are checked against its default, so the integers of
    // MakeArray({1}) fail against doubles. A shape is illegal with 5 or -1 dimensions or with a
    // negative length, whatever the value is.
    const struct {
        Script::Attributes attributes;
        Variant value;
        HRESULT expected;
    } kCases[] = {
        {{{hxmaidResultType, hxmrtHxLines}}, lines, S_OK},
        {{{hxmaidResultType, hxmrtHxRegions}}, lines, kResultTypeMismatch},
        {{{hxmaidResultType, 4}}, lines, kIllegalResultType},
        {{}, MakeArray({1}), kResultTypeMismatch},
        {{{hxmaidNofDimensions, 0}}, 1.5, S_OK},
        {{{hxmaidNofDimensions, 0}}, Variant(), kResultShapeMismatch},
        {{{hxmaidNofDimensions, 5}}, 1.5, kIllegalShape},
        {{{hxmaidNofDimensions, -1}}, 1.5, kIllegalShape},
        {{{hxmaidNofDimensions, 2}, {hxmaidShape, MakeArray({0, -2})}}, 1.5, kIllegalShape},
    };
    std::u16string name;
    for (const auto& c : kCases) {
        // Each round appends a letter, so every case registers under a new name, and the length of
        // the name tells which case failed, counting from 1.
        const auto [script, measure] = Define(name += u'm', {}, c.attributes);
        script->value = c.value;
        // S_OK is zero and is compared as it is; a failure comes back in the form that
        // ReportedCode gives it.
        EXPECT_EQ(measure->Compute(), c.expected ? HXU::ReportedCode(c.expected) : S_OK)
            << name.size();
        // A value that fails the checks is not kept, so the measurement stays stale after the
        // attempt.
        EXPECT_EQ(measure.IsValueStale(), FAILED(c.expected));
    }

    // The name with a single letter is the first case, whose value is a lines object. It can be
    // read whole, but asking for the number of one region is refused.
    const api::Measure ofLines = measures.Item(u"m");
    EXPECT_EQ(api::Lines::Query(ofLines.Get(u"value")), lines);
    EXPECT_FALSE(ofLines.ValueHxObject());
    EXPECT_REPORTED(kValueNotNumeric, ofLines.Get(u"value", {0}));
}

TEST_F(UserMeasure, NoValueBecomesAnEmptyArrayOfTheReportedShape)
{
    const auto [script, measure] =
        Define(u"m", {}, {{hxmaidNofDimensions, 2}, {hxmaidShape, MakeArray({0, 3})}});
    script->value = Variant();
    // The length 0 in the reported shape stands for any number of rows and becomes no rows, while
    // the fixed 3 is kept. The elements are doubles because the script names no other type.
    const Variant value = measure.Get(u"value");
    EXPECT_EQ(value.Type(), VT_ARRAY | VT_R8);
    EXPECT_EQ(value.Shape(), Shape({0, 3}));
}

TEST_F(UserMeasure, AHandlerThatAsksItsOwnQuestionFailsInsteadOfRecursing)
{
    const auto [script, measure] = Define(u"m", {1});
    std::vector<HRESULT> inner;
    // The inner call goes through the raw interface, so its failure is recorded as a code and does
    // not throw out of the handler. The outer computation carries on.
    script->onCompute = [&](const api::Measure& self, auto) { inner.push_back(self->Compute()); };
    measure.Compute();
    script->displayName = [&](const api::Measure& self) {
        inner.push_back(ToHResult([&] { self.DisplayName(); }));
        return u"name";
    };
    measure.DisplayName();
    EXPECT_THAT(
        inner, ElementsAre(HXU::ReportedCode(kRecursiveCompute), HXU::ReportedCode(hxheReentered)));

    int depth = 0;
    // Attribute questions may nest, unlike the two above, but only to a limit: the handler is
    // entered nine times before the chain ends.
    script->onAttribute = [&](const api::Measure& self, hxMeasurementAttributeID id) {
        ++depth;
        self.Attributes(id);
    };
    measure.Attributes(hxmaidAllowedParent);
    // Resetting the engine in the fixture's destructor disconnects the measurement, which asks the
    // script once more. By then `depth` is gone, so the handler must be too.
    script->onAttribute = nullptr;
    EXPECT_EQ(depth, 9);
}

TEST_F(UserMeasure, IsAskedAboutStalenessOnlyWhenItSaysSo)
{
    for (const auto dependencies : {hxmdfOther, hxmdfFeatureData}) {
        const auto [script, measure] = Define(dependencies == hxmdfOther ? u"asked" : u"not asked",
                                              {1}, {{hxmaidDependencies, dependencies}});
        measure.Compute();
        EXPECT_FALSE(measure.IsValueStale());
        script->stale = true;
        measure.Compute();
        // The script calls itself stale in both rounds. With hxmdfOther it is believed and
        // computes a second time; with hxmdfFeatureData it is not asked, and the first value
        // stands.
        EXPECT_EQ(script->computations, dependencies == hxmdfOther ? 2 : 1);
    }
}

TEST_F(UserMeasure, HearsOfItsDisconnectionEvenFromInsideItsOwnComputation)
{
    const auto [script, measure] = Define(u"m", {1});
    int goodbyes = 0;
    // The comparison adds 1 only for the farewell, so other attribute questions do not disturb the
    // count.
    script->onAttribute = [&](auto, auto id) { goodbyes += id == hxmaidDisconnectMeasure; };
    script->onCompute = [&](const api::Measure& self, auto) { engine.ItemOf(self).Remove(); };
    // Removing the measurement while it computes makes the call fail, although the script still
    // answers with a value. The farewell comes exactly once.
    EXPECT_ERROR(E_FAIL, measure.Compute());
    EXPECT_EQ(goodbyes, 1);
    EXPECT_TRUE(measure.IsValueStale());
}

TEST_F(UserMeasure, StandsOnlyUnderTheParentThatItAllows)
{
    // Define looks under `regions`, where the measurement may not stand, and so gets null. The
    // registration itself holds, as the lookup under the lines shows.
    EXPECT_FALSE(Define(u"OfLines", {}, {{hxmaidAllowedParent, hxmpChildOfLines}}).measure);
    const auto lines = MemberOf<api::Lines>(image.Raw(), u"LineFeatures");
    const auto measure = MemberOf<api::Measure>(lines.Raw(), u"OfLines");
    EXPECT_EQ(measure.Attributes(hxmaidParent).As<LONG>(), hxmpChildOfLines);
}

TEST_F(UserMeasure, WithoutASinkNothingIsAnswered)
{
    const auto user = api::UserMeasure::Create(CLSID_HxUserMeasure);
    EXPECT_ERROR(E_NOTIMPL, user.UserDisplayName(nullptr));
    EXPECT_ERROR(E_NOTIMPL, user.UserDescription(nullptr));
    EXPECT_ERROR(E_NOTIMPL, user.UserAttributes(nullptr, hxmaidShape));
    EXPECT_ERROR(E_NOTIMPL, user.UserIsValueStale(nullptr));

    Variant value;
    // Called through the raw interface, so that the failure arrives as a code and its report stays
    // with the thread for the next statement to take.
    EXPECT_EQ(user->ComputeValue(nullptr, nullptr, &value), HXU::ReportedCode(kNoUserMeasureSink));
    const ErrorDetails report = TakeThreadError().value();
    EXPECT_EQ(report.description, u"You need 'Dim WithEvents myUserMeasure As HxUserMeasure'.");
    EXPECT_EQ(report.helpContext, 8403u);
}

} // namespace
} // namespace hx::test
