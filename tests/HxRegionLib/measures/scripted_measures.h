#pragma once

// Measurements that a test defines as a script would, on real regions of a real image.

#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/measure.h"
#include "interfaces/HxRegionLib/measures.h"
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/HxRegionLib/user_measure.h"
#include "platform/com/connection_point.h"
#include "platform/typelib/dispatch_impl.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <map>

namespace hx::test {

/// The handlers of an HxUserMeasure. What is left empty goes unanswered.
class Script final : public Implements<DispatchImpl<IHxUserMeasureEvents>> {
public:
    using Attributes = std::map<hxMeasurementAttributeID, Variant>;

    Attributes attributes;
    std::optional<Variant> value;
    std::function<std::u16string(const api::Measure&)> displayName;
    std::function<void(const api::Measure&, const api::Dispatch& parent)> onCompute;
    std::function<void(const api::Measure&, hxMeasurementAttributeID)> onAttribute;
    std::optional<bool> stale;
    int computations = 0;

    HRESULT GetDisplayName(IHxMeasure* measure, BSTR* name) override;
    HRESULT GetAttributes(IHxMeasure* measure, hxMeasurementAttributeID id,
                          VARIANT* answer) override;
    HRESULT ComputeValue(IHxMeasure* measure, IDispatch* parent, VARIANT* answer) override;
    HRESULT GetIsValueStale(IHxMeasure* measure, SHORT* answer) override;
};

class ScriptedMeasuresTest : public HostTest {
protected:
    struct Defined {
        ComPtr<Script> script;
        /// That of `regions`; null when the measurement may not stand there.
        api::Measure measure;
    };

    /// Disconnects the measurements while the scripts can still hear of it.
    ~ScriptedMeasuresTest() override { engine.Reset(); }

    /// Registers a script without asking for its measurement.
    ComPtr<Script> Register(std::u16string_view name, Script::Attributes attributes = {},
                            hxMeasurementParent parent = hxmpChildOfFeatures);
    Defined Define(std::u16string_view name, const std::vector<double>& values,
                   Script::Attributes attributes = {});

    /// Appends boxes side by side, each a pixel higher than the one before.
    void AddBoxes(int count);
    /// The reasons why each region is not selected.
    std::vector<LONG> Exclusions() const;
    void SetExclusions(const std::vector<LONG>& flags);

    const api::Image image = NewImage(hxptGray8, 100, 50, 2);
    const api::Regions regions = MemberOf<api::Regions>(image.Raw(), u"RegionFeatures");
    const api::Measures measures = MemberOf<api::Measures>(regions.Raw(), u"Measures");

private:
    std::vector<EventConnection> connections_;
};

} // namespace hx::test
