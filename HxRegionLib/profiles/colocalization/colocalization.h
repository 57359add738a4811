#pragma once

#include "HxRegionLib/frame/features_operator.h"
#include "HxRegionLib/profiles/colocalization/coloc_sums.h"
#include "interfaces/HxRegionLib/colocalization.h"

namespace hx::region {

class ColocAnalysis;
struct ColocInputs;

/// HxColocalization: the settings of an analysis, and the statistics that its measurements share.
class CHxColocalization final
    : public Implements<HXU::CHxOperator<IHxColocalization, CHxFeaturesOperator>,
                        Implementation<CHxColocalization>> {
public:
    static constexpr IID kImplementationIid = Guid("3E0B6A41-58C7-4D29-B1F4-9A27D60C85E2");

    CHxColocalization() : Implements(CLSID_HxColocalization) {}

    /// One statistic of the first pair for each feature, or the host's "no value" when it cannot be
    /// computed. All statistics are kept until ClearRegionStats, or until the features change.
    void ValuesForMeasure(hxColocStatsInd statistic, std::span<double> values);
    void ClearRegionStats() { regionStats_.clear(); }

    // IHxColocalization
    HRESULT get_Channels(VARIANT* channels) override;
    HRESULT put_Channels(VARIANT channels) override;
    HRESULT get_Thresholds(VARIANT* thresholds) override;
    HRESULT put_Thresholds(VARIANT thresholds) override;
    HRESULT get_Colors(VARIANT* colors) override;
    HRESULT put_Colors(VARIANT colors) override;
    HRESULT get_MaskRegion(IHxRegions** region) override;
    HRESULT put_MaskRegion(IHxRegions* region) override;
    HRESULT get_SecondImage(IHxImage** image) override;
    HRESULT put_SecondImage(IHxImage* image) override;
    HRESULT Compute(LONG pair, VARIANT_BOOL wholeImage, hxColocResult resultType, VARIANT* stats,
                    VARIANT* bounds, VARIANT plotImage, VARIANT source, IHxImage** result) override;

private:
    template <class Setting>
    void Change(Setting& setting, Setting value);
    ColocInputs InputsOf(LONG pair, const VARIANT& source) const;
    void Run(ColocAnalysis& analysis, LONG pair);

    std::vector<LONG> channels_ = {0, 1};
    std::vector<double> thresholds_ = {-1, -1};
    /// Red and green.
    std::vector<OLE_COLOR> colors_ = {0x0000FF, 0x00FF00};
    api::RegionsBase maskRegion_;
    api::Image secondImage_;
    std::vector<ColocStats> regionStats_;
    /// That of the features when those statistics were computed.
    uint64_t statsRevision_ = 0;
};

} // namespace hx::region
