/*
 * Implements the one class behind the measurements against a reference, and serves both their
 * numeric values and their line features. The reference and the settings belong to the
 * HxRefFeatures above the measurement in the host's tree, which is looked up anew on each use.
 * Computing checks the reference there first, then hands the measured and the reference features
 * to the functions that do the geometry. Setting a property writes to the shared settings and
 * makes the incremental lines stale.
 */
#include "HxRegionLib/measures/classes.h"
#include "HxRegionLib/measures/features_measure.h"
#include "HxRegionLib/measures/reference/ref_features.h"
#include "HxRegionLib/measures/reference/reference_values.h"
#include "interfaces/HxRegionLib/measure_classes.h"

namespace hx::region {
namespace {

class CHxMeasRefBasic final : public tCHxMeasureFeatsOperator<IHxMeasRefBasic> {
public:
    CHxMeasRefBasic() : tCHxMeasureOperator(MeasureFamily::Reference) {}

    HRESULT get_StepSize(double* size) override
    {
        return Guarded(kIdStepSize, [&] { Out(size) = Settings().stepSize; });
    }

    HRESULT put_StepSize(double size) override
    {
        return Guarded(kIdStepSize, [&] {
            // Written as a test for what is allowed, so that NaN is turned down together with zero
            // and negative sizes.
            Require(size > 0, E_INVALIDARG, "StepSize must be above 0.");
            Change(Settings().stepSize, size);
        });
    }

    HRESULT get_Angle(double* degrees) override
    {
        return Guarded(kIdAngle, [&] { Out(degrees) = Settings().angle; });
    }

    HRESULT put_Angle(double degrees) override
    {
        return Guarded(kIdAngle, [&] { Change(Settings().angle, degrees); });
    }

    HRESULT get_AutoAngle(VARIANT_BOOL* automatic) override
    {
        return Guarded(kIdAutoAngle, [&] { Out(automatic) = ToVariantBool(Settings().autoAngle); });
    }

    HRESULT put_AutoAngle(VARIANT_BOOL automatic) override
    {
        return Guarded(kIdAutoAngle,
                       [&] { Change(Settings().autoAngle, automatic != VARIANT_FALSE); });
    }

    HRESULT get_DistanceType(hxrbDistanceType* method) override
    {
        return Guarded(kIdDistanceType, [&] { Out(method) = Settings().method; });
    }

    HRESULT put_DistanceType(hxrbDistanceType method) override
    {
        return Guarded(kIdDistanceType, [&] { Change(Settings().method, method); });
    }

private:
    void ComputeNumbers(std::span<double> values) override
    {
        // This pointer has to outlive the call, since the pair holds plain references to both
        // collections. A missing or empty reference throws here, before any geometry runs.
        const ComPtr<CHxFeaturesImpl> reference = ParentRefFeatures().ReferenceFeatureCheck();
        ComputeReferenceMeasure({ParentFeatures<CHxFeaturesImpl>(), *reference}, Id(), values);
    }

    void ComputeFeatures(const api::Features& result) override
    {
        const ComPtr<CHxFeaturesImpl> reference = ParentRefFeatures().ReferenceFeatureCheck();
        const ReferencePair pair{ParentFeatures<CHxFeaturesImpl>(), *reference};
        StoreResultOutlines(result, ComputeDistancesAndGaps(pair, Id(), Settings()));
    }

    bool CanBeEnabled() override
    {
        // A reference without features disables the measurement, so the same condition that makes
        // the computation throw is known beforehand.
        return ParentRefFeatures().HasUsableReference() && CHxMeasureFeatsBase::CanBeEnabled();
    }

    CHxRefFeatures& ParentRefFeatures() const
    {
        const auto parent =
            ImplementationOf<CHxRefFeatures>(FindAncestor<api::RefFeatures>(HostItem()).Raw());
        Require(parent, E_POINTER, "The measurement belongs to no HxRefFeatures.");
        return *parent;
    }

    // All measurements under one HxRefFeatures get the same object, so a property set through one
    // of them reads back the same through the others.
    DistanceLineSettings& Settings() const { return ParentRefFeatures().Settings(); }

    /// Only the incremental lines depend on the settings.
    template <class T>
    void Change(T& setting, T value)
    {
        // The new value is stored in either case; an equal one ends here and keeps the lines that
        // were already computed.
        if (std::exchange(setting, value) == value)
            return;
        if (const api::Measure lines = FindSibling(ID_mlRefIncrDistAsLines)) {
            lines.SetValueStale(hxmdfOther, false);
            lines.SetValueStale(hxmdfOther, true);
        }
    }
};

} // namespace

const HXU::ClassEntry kMeasRefBasicClass{CLSID_HxMeasRefBasic, u"HxRegionLib.HxMeasRefBasic",
                                         Allocate<CHxMeasRefBasic>};

} // namespace hx::region
