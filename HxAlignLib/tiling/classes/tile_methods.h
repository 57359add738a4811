#pragma once

#include "HxAlignLib/frame/engine_settings.h"
#include "HxAlignLib/tiling/engine/tile_engine.h"
#include "interfaces/HxAlignLib/tiling.h"

namespace hx::tiling {

/// The settings objects act on the engine of the tiling that made them. The tiling detaches them
/// when it goes; a detached one, or one made on its own, answers E_UNEXPECTED.
class CHxTileAlgFFT final : public align::CHxEngineSettings<IHxTileAlgFFT, TileEngine> {
public:
    CHxTileAlgFFT();

    HRESULT get_Prefilter(hxTilingPreFilterType* value) override;
    HRESULT put_Prefilter(hxTilingPreFilterType value) override;
    HRESULT get_OverlapX(FLOAT* value) override;
    HRESULT put_OverlapX(FLOAT value) override;
    HRESULT get_OverlapY(FLOAT* value) override;
    HRESULT put_OverlapY(FLOAT value) override;
    HRESULT get_CorrelationMethod(hxCorrelationFFTMethod* value) override;
    HRESULT put_CorrelationMethod(hxCorrelationFFTMethod value) override;

private:
    HRESULT GetOverlap(PairAxis axis, FLOAT* value) const;
    HRESULT SetOverlap(PairAxis axis, FLOAT value);
};

class CHxTileAlgUser final : public align::CHxEngineSettings<IHxTileAlgUser, TileEngine> {
public:
    CHxTileAlgUser();

    HRESULT get_HorizontalOverlapX(FLOAT* value) override;
    HRESULT put_HorizontalOverlapX(FLOAT value) override;
    HRESULT get_HorizontalOverlapY(FLOAT* value) override;
    HRESULT put_HorizontalOverlapY(FLOAT value) override;
    HRESULT get_VerticalOverlapX(FLOAT* value) override;
    HRESULT put_VerticalOverlapX(FLOAT value) override;
    HRESULT get_VerticalOverlapY(FLOAT* value) override;
    HRESULT put_VerticalOverlapY(FLOAT value) override;

private:
    /// The aligner keeps shifts, which are overlaps with the sign turned.
    HRESULT Get(std::int16_t id, FLOAT* value) const;
    HRESULT Set(std::int16_t id, FLOAT value);
};

} // namespace hx::tiling
