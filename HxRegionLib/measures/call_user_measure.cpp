/*
 * Lets a script take the part of a measurement. Connecting looks the script up by the item's name
 * and keeps it in script_; joining the parent's measurements needs that script, as it reads the
 * descriptor from it. An unanswered attribute falls back to the base class or a default, while a
 * computed value that was never set is an error. Depth counters keep handlers that call back into
 * the measurement from recursing without end.
 */
#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/measures/classes.h"
#include "HxRegionLib/measures/measure_operator.h"
#include "HxRegionLib/measures/user_value.h"
#include "common/objects/ancestors.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/user_measure.h"
#include "interfaces/host/data_factory.h"
#include "interfaces/host/errors.h"
#include "platform/base/flags.h"
#include "platform/base/scope.h"
#include "platform/graphics/picture.h"

namespace hx::region {
namespace {

/// A handler may ask the measurement for other attributes, but not without end.
constexpr int kMaxAttributeDepth = 9;

/// The error value that the result has until a handler sets it.
constexpr HRESULT kNotSet = -1;

// Counts one level of re-entry for as long as the returned object lives. With limit 1, a handler
// that asks the same question again fails with hxheReentered; with limit 9, depths 0 to 8 pass.
ScopedValue<int> Nest(int& depth, int limit = 1)
{
    Require(depth < limit, hxheReentered);
    return {depth, depth + 1};
}

api::UserMeasure FindScript(const api::ObjMgrItem& item)
{
    return item.Application().FindUserMeasure(item.Name()).TryAs<api::UserMeasure>();
}

/// The measurement that stands for a script's HxUserMeasure. It asks that for everything, and where
/// it gets no answer behaves like a built-in measurement. Only what the script has stored counts,
/// never the result code of the call.
class CHxCallUserMeasure final : public tCHxMeasureOperator<IHxMeasure> {
public:
    CHxCallUserMeasure() : tCHxMeasureOperator(MeasureFamily::User) {}

private:
    const MeasurementDescriptor& GetDescriptor() const override { return descriptor_; }

    std::u16string GetDisplayNameText() override
    {
        return AskText(&IHxUserMeasure::UserDisplayName, nameDepth_).value_or(Name());
    }

    std::u16string GetDescriptionText() override
    {
        return AskText(&IHxUserMeasure::UserDescription, descriptionDepth_)
            .value_or(HostText(kUserMeasurementText));
    }

    std::u16string GetAbbreviation() override
    {
        return Ask<std::u16string>(hxmaidAbbreviation, u"");
    }

    std::u16string GetUnitsText(UnitForm form) override
    {
        return Ask(form == UnitForm::Name ? hxmaidUnitsName : hxmaidUnitsAbbrev,
                   CHxMeasureBase::GetUnitsText(form));
    }

    Variant GetIllustration() override
    {
        const Variant answer = QueryUserAttribute(hxmaidIllustration);
        if (answer.IsMissing())
            return CHxMeasureBase::GetIllustration();
        IUnknown* object = ObjectOf(answer);
        // The answer must be an object. A null one passes as no picture; another must support
        // IPicture.
        Require(answer.IsObject() && (!object || TryQuery<IPicture>(object)),
                kIllustrationNotPicture);
        return answer;
    }

    hxMeasurementParent GetAllowedParent() override
    {
        return Ask(hxmaidAllowedParent, CHxMeasureBase::GetAllowedParent());
    }

    bool IsPerFeature() override
    {
        return Ask(hxmaidPerFeatureMeasurement, CHxMeasureBase::IsPerFeature());
    }

    ValueShape GetShape() override
    {
        const LONG dimensions = Ask<LONG>(hxmaidNofDimensions, 1);
        Require(dimensions >= 0 && dimensions <= kMaxValueDimensions, kIllegalShape);
        ValueShape shape = HXU::ToVector<LONG>(QueryUserAttribute(hxmaidShape));
        // The list is fitted to the dimension count: with 2 dimensions, {5} becomes {5, 0} and {5,
        // 3, 1} becomes {5, 3}.
        shape.resize(dimensions);
        return shape;
    }

    VARTYPE GetResultValueType() override
    {
        return Ask(hxmaidResultValueType, CHxMeasureBase::GetResultValueType());
    }

    hxValueType GetResultHxObjectType() override
    {
        return Ask(hxmaidResultHxObjectType, CHxMeasureBase::GetResultHxObjectType());
    }

    bool CanBeEnabled() override
    {
        // The script can only take the ability away: its yes still needs the base class to agree.
        return Ask(hxmaidCanBeEnabled, true) && CHxMeasureBase::CanBeEnabled();
    }

    Variant ComputeValue() override
    {
        // Preset to an error value, so that a handler that never stores a result can be told from
        // one that stores another error code.
        Variant value = Variant::FromError(kNotSet);
        Script()->ComputeValue(this, TargetOf<api::Dispatch>(ParentItem()).Raw(), &value);
        Require(value.vt != VT_ERROR || value.scode != kNotSet, kUserValueNotSet);
        // A script may hand back a reference to a variable; the checks below need the value
        // itself.
        if (HasAny(value.vt, VT_BYREF))
            value = Variant::ValueOf(value);

        // Features and numbers are checked by different rules. For a numeric result, Missing is
        // accepted as no results and replaced by an empty data object.
        if (ResultType() != hxmrtNumeric)
            CheckUserFeatures(value, ResultType());
        else if (value.IsMissing())
            value = EmptyDataObject();
        else
            CheckUserNumbers(value, GetResultValueType(), Shape());
        return value;
    }

    bool HasGoneStale() override
    {
        // The script is asked only if it declared hxmdfOther among its dependencies; otherwise the
        // value never goes stale by this route.
        if (!HasAny(descriptor_.dependencies, hxmdfOther))
            return false;
        const auto nested = Nest(staleDepth_);
        VARIANT_BOOL stale = VARIANT_FALSE;
        Script()->UserIsValueStale(this, &stale);
        return stale != VARIANT_FALSE;
    }

    void JoinParentMeasures() override
    {
        // GetDescriptor hands out this stored copy, so it is filled before the base class joins.
        descriptor_ = AskDescriptor();
        CHxMeasureBase::JoinParentMeasures();
    }

    hxConnectionAnswer MayConnectTo(const api::ObjMgrItem& item) override
    {
        // This answer stands if the look-up or the base class throws: the item is refused and no
        // error reaches the caller.
        hxConnectionAnswer answer = hxcaWrongPlace;
        ToHResult([&] {
            // The candidate takes the place of script_ only for this test, so that questions from
            // the base class reach it; afterwards the former script is back.
            const ScopedValue candidate(script_, FindScript(item));
            answer = CHxMeasureBase::MayConnectTo(item);
        });
        return answer;
    }

    void ConnectTo(const api::ObjMgrItem& item) override
    {
        script_ = FindScript(item);
        CHxMeasureBase::ConnectTo(item);
    }

    void DisconnectFrom(const api::ObjMgrItem& item) override
    {
        // The script is told while it is still connected, and a failure in its handler must not
        // keep the measurement from disconnecting. For the same reason script_ is cleared last.
        ToHResult([&] { QueryUserAttribute(hxmaidDisconnectMeasure); });
        CHxMeasureBase::DisconnectFrom(item);
        script_ = nullptr;
    }

    /// A reference of the caller's own, since a handler may disconnect the measurement.
    api::UserMeasure Script() const
    {
        Require(script_, E_FAIL);
        return script_;
    }

    /// Missing when the script does not answer.
    Variant QueryUserAttribute(hxMeasurementAttributeID attribute)
    {
        const auto nested = Nest(attributeDepth_, kMaxAttributeDepth);
        Variant answer;
        Script()->UserAttributes(this, attribute, &answer);
        return Variant::ValueOf(answer);
    }

    template <class T>
    T Ask(hxMeasurementAttributeID attribute, T fallback)
    {
        return ValueOr(QueryUserAttribute(attribute), std::move(fallback));
    }

    std::optional<std::u16string> AskText(HRESULT (IHxUserMeasure::*question)(IHxMeasure*, BSTR*),
                                          int& depth)
    {
        const auto nested = Nest(depth);
        Bstr text;
        (Script().Raw()->*question)(this, text.Put());
        // A null string means no answer, and the caller then uses its fallback.
        return text.Get() ? std::optional(std::u16string(View(text.Get()))) : std::nullopt;
    }

    MeasurementDescriptor AskDescriptor()
    {
        MeasurementDescriptor result;
        const auto ask = [this](hxMeasurementAttributeID attribute, auto& field) {
            // The default already in the field is the fallback, and the type of the field decides
            // how the answer is converted.
            field = Ask(attribute, field);
        };
        ask(hxmaidResultType, result.form.resultType);
        ask(hxmaidDependencies, result.dependencies);
        ask(hxmaidDefaultRangeMin, result.defaultRange.min);
        ask(hxmaidDefaultRangeMax, result.defaultRange.max);
        ask(hxmaidSpatialUnitExponent, result.units.spatial);
        ask(hxmaidIntensityUnitExponent, result.units.intensity);
        ask(hxmaidCategories, result.categories);
        // Must follow the categories question, whose answer would otherwise overwrite the flag.
        SetFlags(result.categories, hxmcfUserDefined);
        return result;
    }

    /// What stands for no results, where their number may vary.
    Variant EmptyDataObject()
    {
        const ValueShape shape = Shape();
        // Only a shape whose first dimension is 0 can stand for no results: {0, 2} passes, {3}
        // does not.
        Require(!shape.empty() && shape[0] == 0, kResultShapeMismatch);
        return GetApplication().DataFactory().CreateArray(GetResultHxObjectType(),
                                                          HXU::MakeArray(shape));
    }

    api::UserMeasure script_;
    MeasurementDescriptor descriptor_{.categories = hxmcfUserDefined};
    // Each kind of question has its own counter, so a handler for the name may still ask for the
    // description or an attribute.
    int nameDepth_ = 0;
    int descriptionDepth_ = 0;
    int attributeDepth_ = 0;
    int staleDepth_ = 0;
};

} // namespace

const HXU::ClassEntry kCallUserMeasureClass{
    CLSID_HxCallUserMeasure, u"HxRegionLib.HxCallUserMeasure", Allocate<CHxCallUserMeasure>};

} // namespace hx::region
