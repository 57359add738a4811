/*
 * Answers the events of a user-defined measurement from fields that a test fills in, and registers
 * such measurements with the engine. Register ties a fresh script to a new user measure and hands
 * the measure to the engine; Define also gives the script a value and looks the measurement up
 * among those of the fixture's regions. The handlers read the script's fields when they are
 * called, so a test can change an answer after registering.
 */
#include "tests/HxRegionLib/measures/scripted_measures.h"

namespace hx::test {

HRESULT Script::GetDisplayName(IHxMeasure* measure, BSTR* name)
{
    return ToHResult([&] {
        if (displayName)
            *name = AllocBstr(displayName(measure));
    });
}

HRESULT Script::GetAttributes(IHxMeasure* measure, hxMeasurementAttributeID id, VARIANT* answer)
{
    return ToHResult([&] {
        if (onAttribute)
            onAttribute(measure, id);
        // An attribute that is not in the map leaves `answer` untouched, which differs from
        // answering with an empty Variant.
        if (attributes.contains(id))
            *answer = Variant(attributes.at(id));
    });
}

HRESULT Script::ComputeValue(IHxMeasure* measure, IDispatch* parent, VARIANT* answer)
{
    return ToHResult([&] {
        ++computations;
        // The handler runs before `value` is read, so it can set the very value that this call
        // returns.
        if (onCompute)
            onCompute(measure, parent);
        if (value)
            *answer = Variant(*value);
    });
}

HRESULT Script::GetIsValueStale(IHxMeasure*, SHORT* answer)
{
    if (stale)
        *answer = *stale;
    return S_OK;
}

ComPtr<Script> ScriptedMeasuresTest::Register(std::u16string_view name,
                                              Script::Attributes attributes,
                                              hxMeasurementParent parent)
{
    const auto user = api::UserMeasure::Create(u"HxRegionLib.HxUserMeasure");
    ComPtr<Script> script = Make<Script>();
    script->attributes = std::move(attributes);
    // Connected before it is registered, so that a question asked during registration already
    // finds the script.
    connections_.emplace_back(user.Raw(), IHxUserMeasureEvents::kIid, script->ControllingUnknown());
    engine.RegisterUserMeasure(name, user, parent);
    return script;
}

ScriptedMeasuresTest::Defined ScriptedMeasuresTest::Define(std::u16string_view name,
                                                           const std::vector<double>& values,
                                                           Script::Attributes attributes)
{
    const ComPtr<Script> script = Register(name, std::move(attributes));
    script->value = HXU::MakeArray(values);
    return {script, measures.Item(name)};
}

void ScriptedMeasuresTest::AddBoxes(int count)
{
    const LONG first = regions.Count();
    // Numbering goes on from the regions already there: box 1 spans x 10 to 14 and y 0 to 3.
    for (LONG i = first; i < first + count; ++i)
        regions.SetBox(i, 10.0f * i, 0, 10.0f * i + 4, 2.0f + i);
}

std::vector<LONG> ScriptedMeasuresTest::Exclusions() const
{
    return HXU::ToVector<LONG>(regions.FeatureStatusFlags(hxfsSelected, hxfsfAnyNotSelected));
}

void ScriptedMeasuresTest::SetExclusions(const std::vector<LONG>& flags)
{
    regions.SetFeatureStatusFlags(hxfsAll, hxfsfAnyNotSelected, HXU::MakeArray(flags));
}

} // namespace hx::test
