// The classes of the measurements that the region engine computes.

#include "HxRegionLib/features/regions.h"
#include "HxRegionLib/measures/classes.h"
#include "HxRegionLib/measures/engine/region_values.h"
#include "HxRegionLib/measures/features_measure.h"
#include "HxRegionLib/measures/measures.h"
#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/measure_classes.h"

#include <bit>

namespace hx::region {
namespace {

/// The regions that an object stands for; null for any other object.
ComPtr<CHxRegions> RegionsOf(const api::Features& features)
{
    // The returned pointer is built before the temporary that Get() reads from is destroyed at the
    // end of the statement. A null implementation passes through the cast as null, just as one of
    // another class does.
    return dynamic_cast<CHxRegions*>(ImplementationOf<CHxFeaturesImpl>(features.Raw()).Get());
}

/// The measurement whose pass a list builds on. It is computed first, and joins the collection.
std::optional<hxMeasurementIDs> PrerequisiteOf(hxMeasurementIDs list)
{
    // None of the four prerequisites has a case of its own here, so the step that ComputeValue
    // takes for a list goes one level deep and cannot loop. A new case must keep to that.
    switch (list) {
    case ID_maRgnRadii:
        return ID_mRgnPixelCentroidX;
    case ID_maRgnDiameters:
        return ID_mRgnMinDiameter;
    case ID_maRgnCalipers:
        return ID_mRgnMinCaliper;
    case ID_mvRgnBranchLengths:
        return ID_mRgnNumDendrites;
    default:
        return std::nullopt;
    }
}

/// The body of every measurement of the engine, which is that of the regions above it.
class CHxMeasureLMBase : public CHxMeasureFeatsBase {
public:
    explicit CHxMeasureLMBase(const HXU::DispatchIdentity& identity)
        : CHxMeasureFeatsBase(identity, MeasureFamily::RegionEngine)
    {
    }

protected:
    /// Null while the measurement is not connected.
    ComPtr<CHxRegions> FindRegions() const
    {
        // Null also stands for connected features that are not CHxRegions, so callers must test
        // the result or go through ParentRegions.
        const api::Features features = InputFeatures();
        return features ? RegionsOf(features) : nullptr;
    }

    // For callers that cannot go on without regions: where FindRegions gives null, this fails with
    // kNoAncestorFeatures, and so its result can be used unchecked.
    ComPtr<CHxRegions> ParentRegions() const
    {
        ComPtr<CHxRegions> regions = FindRegions();
        Require(regions, kNoAncestorFeatures);
        return regions;
    }

    // The settings belong to the engine of the regions, not to this object. Reading or writing
    // them therefore needs a connected measurement, and a change made through one measurement
    // holds for its siblings too.
    RegionEngineSettings& Settings() const { return ParentRegions()->Engine().Settings(); }

    /// Changes a setting that the listed measurements share, and has each of them announce it.
    template <class T>
    void ChangeSetting(T RegionEngineSettings::*setting, std::type_identity_t<T> value,
                       DISPID member, std::initializer_list<hxMeasurementIDs> affected)
    {
        // The exchange stores the new value and returns the old one, so the value is in place
        // before anyone is told, and setting the same value again announces nothing.
        if (std::exchange(Settings().*setting, value) != value)
            AnnounceSetting(member, affected);
    }

    Variant ComputeValue() override
    {
        // Noted before the pass runs: an edit that arrives during the computation leaves the
        // regions at another revision than this one, and HasGoneStale then reports the value as
        // stale.
        const ComPtr<CHxRegions> regions = ParentRegions();
        revision_ = regions->Data().Revision();
        // The list builds on this pass, so it has to be finished before the base class computes
        // the list itself. ID_maRgnRadii, for one, has ID_mRgnPixelCentroidX computed first.
        if (const auto prerequisite = PrerequisiteOf(Id()))
            ParentMeasures().Member(LONG{*prerequisite}).Compute();
        return CHxMeasureFeatsBase::ComputeValue();
    }

    // Edits go unannounced while the regions are delivering an event, or have been told to.
    bool HasGoneStale() override
    {
        // Without regions there is no revision to compare, and the value counts as stale.
        const ComPtr<CHxRegions> regions = FindRegions();
        return !regions || regions->Data().Revision() != revision_;
    }

    // With hxmdfOther a client may report pixels that it has written behind the image's back.
    void OnDependenciesChanged(hxMeasurementDependencyFlags changed) override
    {
        // The two branches exclude each other: a change that carries flags of both kinds resets
        // the engine and does not reach the second call. An unconnected measurement has no engine
        // to tell.
        const ComPtr<CHxRegions> regions = FindRegions();
        if (regions && HasAny(changed, hxmdfFeatureData | hxmdfSpatialCalib))
            regions->Engine().Reset();
        else if (regions && HasAny(changed, hxmdfImageLuminance | hxmdfOther))
            regions->Engine().InvalidateLuminanceDependent();
    }

    void DisconnectFrom(const api::ObjMgrItem& item) override
    {
        // This may be the last measurement that would have heard of a change of the image.
        OnDependenciesChanged(hxmdfImageLuminance);
        // Comes last, since the call above finds the engine through the connection that is given
        // up here.
        CHxMeasureFeatsBase::DisconnectFrom(item);
    }

private:
    ValueShape GetShape() override
    {
        // The shape follows the settings of the moment, so a changed setting can change the size
        // of the result as well as its numbers. With numAngles at 64, each of the three lists has
        // 64 entries.
        switch (Id()) {
        case ID_maRgnRadii:
        case ID_maRgnDiameters:
        case ID_maRgnCalipers:
            return {0, Settings().numAngles};
        case ID_maRgnFourierDescriptor:
            // This must agree with WriteDescriptor, which writes one number for a coefficient as a
            // magnitude but two for the real and imaginary or the polar form: 32 elements make 32
            // numbers here, and 32 by 2 below.
            if (Settings().outputType == hxfdMagnitudeOnly)
                return {0, Settings().numElements};
            return {0, Settings().numElements, 2};
        default:
            return CHxMeasureFeatsBase::GetShape();
        }
    }

    // Takes the regions by reference. Both callers hold them in a local pointer declared before
    // the passes, so that the passes are destroyed first.
    RegionPasses PassesOver(CHxRegions& regions)
    {
        return {regions.Engine(), regions.Data(), CachedImage(), GetSpatialCalibration(),
                HostItem().Raw()};
    }

    // One body serves the measurements with plain numbers: Id() tells ComputeRegionValues which of
    // them to write into `values`.
    void ComputeNumbers(std::span<double> values) override
    {
        const ComPtr<CHxRegions> regions = ParentRegions();
        RegionPasses passes = PassesOver(*regions);
        ComputeRegionValues(Id(), passes, values);
    }

    // The branch lengths are the only lists that vary in length.
    Variant ComputeOtherNumbers() override
    {
        const ComPtr<CHxRegions> regions = ParentRegions();
        RegionPasses passes = PassesOver(*regions);
        // One slot for each region, filled by the index that the callback receives, so the result
        // does not depend on the order in which the regions are visited.
        Variant lists = HXU::NewArray<Variant>(passes.Count());
        passes.ListBranches([&](int32_t index, std::span<const double> lengths) {
            lists.Elements<Variant>()[index] = HXU::MakeArray(lengths);
        });
        return lists;
    }

    void AnnounceSetting(DISPID member, std::initializer_list<hxMeasurementIDs> affected)
    {
        // The measurements are gathered before any of them is touched. The loops below then run
        // over a local list, whatever a listener does to the collection meanwhile. Ids without a
        // sibling are passed over.
        std::vector<api::Measure> measures;
        for (const hxMeasurementIDs id : affected) {
            if (api::Measure measure = FindSibling(id))
                measures.push_back(std::move(measure));
        }
        // Whoever hears of one of them finds the others stale already.
        for (const api::Measure& measure : measures)
            measure.SetValueStale(hxmdfOther, false);
        for (const api::Measure& measure : measures) {
            measure.SetValueStale(hxmdfOther, true);
            measure.As<api::HasObject>().Notify(member);
        }
    }

    /// That of the regions when the value was computed.
    uint64_t revision_ = 0;
};

// Fixes the second argument, so that a class names just the interface it adds to the common body.
template <class Interface>
using tCHxMeasureLMOperator = tCHxMeasureOperator<Interface, CHxMeasureLMBase>;

// Adds no setting and no method; its instances differ by their Id(), which the common body
// switches on.
class CHxMeasureLM final : public tCHxMeasureLMOperator<IHxMeasure> {};

// The number of angles is shared through the engine: set on one measurement, it holds for the
// others under the same regions, including those that give a single number, such as the mean
// diameter.
class CHxMeasureAnglesLM final : public tCHxMeasureLMOperator<IHxMeasureAngles> {
public:
    HRESULT get_NumAngles(LONG* count) override
    {
        return Guarded(kIdNumAngles, [&] { Out(count) = Settings().numAngles; });
    }

    HRESULT put_NumAngles(LONG count) override
    {
        return Guarded(kIdNumAngles, [&] {
            // Checked before anything is stored, so a refused count leaves the setting as it was.
            // 2 and 256 pass; 0, 7 and 258 do not.
            Require(count >= 2 && count <= kMostAngles && count % 2 == 0, E_INVALIDARG,
                    "The number of angles must be even, and from 2 to 256.");
            // The list has to name each measurement whose value depends on the number of angles,
            // since one left out would not be marked stale. The setting's own type decides the
            // template argument, and the count is converted to it.
            ChangeSetting(&RegionEngineSettings::numAngles, count, kIdNumAngles,
                          {ID_mRgnMinDiameter, ID_mRgnMaxDiameter, ID_mRgnMeanDiameter,
                           ID_mRgnMinCaliper, ID_mRgnMaxCaliper, ID_mRgnMeanCaliper, ID_maRgnRadii,
                           ID_maRgnDiameters, ID_maRgnCalipers, ID_mRgnCircularity});
        });
    }

private:
    // The message in put_NumAngles spells this number out and has to change with it.
    static constexpr LONG kMostAngles = 256;
};

// Keeps its stride range in the object and lends it to the shared settings for each computation.
// The setters hold to a minimum of at least 1 and a maximum of at least twice the minimum.
class CHxFractalDimension final : public tCHxMeasureLMOperator<IHxFractalDimension> {
public:
    HRESULT get_StrideLengthMin(LONG* stride) override
    {
        return Guarded(kIdStrideLengthMin, [&] { Out(stride) = strides_.min; });
    }

    HRESULT put_StrideLengthMin(LONG stride) override
    {
        return Guarded(kIdStrideLengthMin, [&] {
            // With a maximum of 100 the minimum may go up to 50. To move from 2 and 100 to 60 and
            // 200, a client must therefore set the maximum first.
            Require(stride > 0 && stride <= strides_.max / 2, kInvalidStrideMin);
            SetStrides({stride, strides_.max});
        });
    }

    HRESULT get_StrideLengthMax(LONG* stride) override
    {
        return Guarded(kIdStrideLengthMax, [&] { Out(stride) = strides_.max; });
    }

    HRESULT put_StrideLengthMax(LONG stride) override
    {
        return Guarded(kIdStrideLengthMax, [&] {
            // The halving rounds down, so a minimum of 20 needs a maximum of 40 or more. When both
            // are lowered far, the minimum has to go first.
            Require(stride >= kLeastStrideMax && stride / 2 >= strides_.min, kInvalidStrideMax);
            SetStrides({strides_.min, stride});
        });
    }

private:
    void SetStrides(StrideRange strides)
    {
        // The range is stored in any case, but a value is invalidated only after a real change and
        // while there are regions.
        if (std::exchange(strides_, strides) != strides && FindRegions())
            Invalidate();
    }

    Variant ComputeValue() override
    {
        // Must precede the base call, whose pass reads the strides from the shared settings and
        // would otherwise use whatever was left there.
        Settings().strides = strides_;
        return CHxMeasureLMBase::ComputeValue();
    }

    /// Unlike the other settings, these can be made before the measurement is connected.
    StrideRange strides_{2, 100};
};

// Its result depends on the value range of the image besides the regions and the setting, so it
// remembers that range and compares it when asked whether it is stale.
class CHxHeterogeneity final : public tCHxMeasureLMOperator<IHxHeterogeneity> {
public:
    HRESULT get_IntensityRange(double* percent) override
    {
        return Guarded(kIdIntensityRange, [&] { Out(percent) = Settings().intensityRange; });
    }

    HRESULT put_IntensityRange(double percent) override
    {
        return Guarded(kIdIntensityRange, [&] {
            // The limits apply to the whole number: 12.6 becomes 13, which is also what the getter
            // returns later, while 99.7 becomes 100 and is refused.
            const int32_t whole = Saturate(percent + 0.5);
            Require(whole >= 1 && whole <= 99, E_INVALIDARG,
                    "The intensity range must be from 1 to 99 percent.");
            // Both measurements share the percentage, whichever of them it was set on.
            ChangeSetting(&RegionEngineSettings::intensityRange, whole, kIdIntensityRange,
                          {ID_mRgnHeterogeneity, ID_mRgnClumpiness});
        });
    }

private:
    ImageRange PresentRange() const
    {
        // Having no image gives the default range, which compares equal from one call to the next,
        // so the lack of an image does not by itself make a value stale.
        const api::Image image = CachedImage();
        return image ? ReadImageRange(image) : ImageRange();
    }

    Variant ComputeValue() override
    {
        // Read before the computation, so that a range which changes during it differs from the
        // stored one at the next check.
        imageRange_ = PresentRange();
        return CHxMeasureLMBase::ComputeValue();
    }

    // No dependency flag stands for the image's value range, of which the setting is a share.
    bool HasGoneStale() override
    {
        // The image is asked for its range only when the base class finds nothing stale.
        return CHxMeasureLMBase::HasGoneStale() || PresentRange() != imageRange_;
    }

    ImageRange imageRange_;
};

class CHxFourierDescriptorLM final : public tCHxMeasureLMOperator<IHxFourierDescriptor> {
public:
    HRESULT get_NumElements(LONG* count) override
    {
        return Guarded(kIdNumElements, [&] { Out(count) = Settings().numElements; });
    }

    HRESULT put_NumElements(LONG count) override
    {
        return Guarded(kIdNumElements, [&] {
            // The sign is tested before the cast, because the most negative LONG becomes a ULONG
            // with a single bit set. 96 is refused, being 64 + 32, and 1 is accepted.
            Require(count > 0 && count <= kMostElements && std::has_single_bit(ULONG(count)),
                    E_INVALIDARG, "The number of elements must be a power of two from 1 to 128.");
            ChangeSetting(&RegionEngineSettings::numElements, count, kIdNumElements,
                          {ID_maRgnFourierDescriptor});
        });
    }

    HRESULT get_NormalizeFlags(hxfdNormalizeFlags* flags) override
    {
        return Guarded(kIdNormalizeFlags, [&] { Out(flags) = Settings().normalizeFlags; });
    }

    HRESULT put_NormalizeFlags(hxfdNormalizeFlags flags) override
    {
        return Guarded(kIdNormalizeFlags, [&] {
            ChangeSetting(&RegionEngineSettings::normalizeFlags, flags, kIdNormalizeFlags,
                          {ID_maRgnFourierDescriptor});
        });
    }

    HRESULT get_OutputType(hxfdOutputType* type) override
    {
        return Guarded(kIdOutputType, [&] { Out(type) = Settings().outputType; });
    }

    HRESULT put_OutputType(hxfdOutputType type) override
    {
        return Guarded(kIdOutputType, [&] {
            // This can change the shape too: going from magnitudes to the polar form gives each
            // coefficient a second number, as GetShape reports.
            ChangeSetting(&RegionEngineSettings::outputType, type, kIdOutputType,
                          {ID_maRgnFourierDescriptor});
        });
    }

private:
    // The message in put_NumElements repeats this limit.
    static constexpr LONG kMostElements = 128;
};

} // namespace

// The classes above are local to this unit, and entries like this one lead to them: each ties a
// class id and a program name to the function that allocates the object.
const HXU::ClassEntry kMeasureLMClass{CLSID_HxMeasureLM, u"HxRegionLib.HxMeasureLM",
                                      Allocate<CHxMeasureLM>};
const HXU::ClassEntry kMeasureAnglesClass{CLSID_HxMeasureAnglesLM, u"HxRegionLib.HxMeasureAnglesLM",
                                          Allocate<CHxMeasureAnglesLM>};
const HXU::ClassEntry kFractalDimensionClass{
    CLSID_HxFractalDimension, u"HxRegionLib.HxFractalDimension", Allocate<CHxFractalDimension>};
const HXU::ClassEntry kHeterogeneityClass{CLSID_HxHeterogeneity, u"HxRegionLib.HxHeterogeneity",
                                          Allocate<CHxHeterogeneity>};
const HXU::ClassEntry kFourierDescriptorClass{CLSID_HxFourierDescriptorLM,
                                              u"HxRegionLib.HxFourierDescriptorLM",
                                              Allocate<CHxFourierDescriptorLM>};

} // namespace hx::region
