#pragma once

#include "HxAlignLib/alignment/align_algorithm.h"

namespace hx::align {

/// A constant shift from each plane of a stack to the next, as a tilted stage gives it: the shift
/// per plane and the tilt angle are two views of one setting.
class UserShiftAlgorithm final : public AlignAlgorithm {
public:
    enum Parameter : std::int16_t {
        kShiftX = 1,
        kShiftY = 2,
        kAngleX = 3,
        kAngleY = 4,
        kDistanceX = 5,
        kDistanceY = 6,
        kDistanceZ = 7,
    };

    bool SupportsRotation() const override { return false; }
    bool SupportsScaling() const override { return false; }
    bool SupportsTranslation() const override { return true; }

    std::int32_t AlignPair(const api::ImageData& reference, const api::ImageData& image,
                           bool rotation, bool scaling, bool translation,
                           std::int32_t position) override;

    std::int32_t GetParameter(std::int16_t id, void* value) const override;
    std::int32_t SetParameter(std::int16_t id, const void* value) override;

private:
    void UpdateAngles();
    void UpdateShifts();

    float shiftX_ = 0.0f;
    float shiftY_ = 0.0f;
    float angleX_ = 0.0f;
    float angleY_ = 0.0f;
    float distanceX_ = 1.0f;
    float distanceY_ = 1.0f;
    float distanceZ_ = 5.0f;
};

} // namespace hx::align
