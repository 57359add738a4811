#pragma once

#include "HxAlignLib/alignment/align_algorithm.h"

namespace hx::align {

/// What the aligner of tiles needs to know of the grid it serves.
class TileSource {
public:
    virtual ~TileSource() = default;
    virtual std::int32_t TileCount() const = 0;
    virtual std::int16_t Columns() const = 0;
};

/// Constant steps between neighbouring tiles whose overlap the user knows: pairs below the tile
/// count are neighbours in a row, the others neighbours in a column.
class UserTileAlgorithm final : public AlignAlgorithm {
public:
    enum Parameter : std::int16_t {
        kRowStepX = 1,
        kRowStepY = 2,
        kColumnStepX = 3,
        kColumnStepY = 4,
    };

    explicit UserTileAlgorithm(const TileSource& tiles) : tiles_(tiles) {}

    bool SupportsRotation() const override { return false; }
    bool SupportsScaling() const override { return false; }
    bool SupportsTranslation() const override { return true; }

    std::int32_t AlignPair(const api::ImageData& reference, const api::ImageData& image,
                           bool rotation, bool scaling, bool translation,
                           std::int32_t position) override;

    std::int32_t GetParameter(std::int16_t id, void* value) const override;
    std::int32_t SetParameter(std::int16_t id, const void* value) override;

private:
    float* Setting(std::int16_t id);

    const TileSource& tiles_;
    float steps_[4] = {-10.0f, 0.0f, 0.0f, -10.0f};
};

} // namespace hx::align
