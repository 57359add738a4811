/*
 * Yields a constant shift per plane without looking at any pixels: AlignPair works from the pair's
 * position alone. Settings arrive by id through SetParameter, which checks them and then brings
 * the linked values into line. An accepted shift or distance recomputes the angles, an accepted
 * angle recomputes the shifts.
 */
#include "HxAlignLib/alignment/user_shifts.h"

#include "platform/base/numeric.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace hx::align {
namespace {

/// The nearest whole pixel, halves upward, so that the shifts of frames 1 to k add up to the
/// rounded k-fold shift.
std::int32_t RoundUp(float value)
{
    // 2.5 gives 3 and -2.5 gives -2.
    return Truncate(std::floor(double(value) + 0.5));
}

float TiltAngle(float distance, float shift, float depth)
{
    // The depth divides here, so it must not be zero; SetParameter admits positive distances only.
    // Distance 1, shift 5 and depth 5 give slope 1, or 45 degrees.
    const float slope = distance * shift / depth;
    return float(double(float(std::atan(double(slope)))) * 180.0 / std::numbers::pi);
}

float PlaneShift(float angle, float distance, float depth)
{
    // The inverse of TiltAngle: 45 degrees at distance 1 and depth 5 give back a shift of 5.
    return float(std::tan(double(angle) * std::numbers::pi / 180.0) * depth / distance);
}

} // namespace

std::int32_t UserShiftAlgorithm::AlignPair(const api::ImageData&, const api::ImageData&, bool, bool,
                                           bool, std::int32_t position)
{
    ClearResults();
    // Differences of rounded totals keep the rounding error from piling up. With a shift of 0.4,
    // positions 1 to 5 give 0, 1, 0, 1, 0, which add up to 2; rounding 0.4 for each pair would
    // never move at all.
    const auto step = [position](float shift) {
        return RoundUp(float(position) * shift) - RoundUp(float(position - 1) * shift);
    };
    results_.shifts.push_back({step(shiftX_), step(shiftY_)});
    results_.shiftRanks.push_back(1.0f);
    return 0;
}

std::int32_t UserShiftAlgorithm::GetParameter(std::int16_t id, void* value) const
{
    const float* setting = nullptr;
    switch (id) {
    case kShiftX:
        setting = &shiftX_;
        break;
    case kShiftY:
        setting = &shiftY_;
        break;
    case kAngleX:
        setting = &angleX_;
        break;
    case kAngleY:
        setting = &angleY_;
        break;
    default:
        return status::kBadArgument;
    }
    std::memcpy(value, setting, sizeof(float));
    return 0;
}

std::int32_t UserShiftAlgorithm::SetParameter(std::int16_t id, const void* value)
{
    // Another id may come with a value of another width, which must not be read.
    if (id < kShiftX || id > kDistanceZ)
        return status::kBadArgument;
    float number;
    std::memcpy(&number, value, sizeof number);
    const bool isAngle = id == kAngleX || id == kAngleY;
    const bool isDistance = id == kDistanceX || id == kDistanceY || id == kDistanceZ;
    // The comparisons are negated so that NaN, which fails every comparison, is refused too.
    // Exactly 90 degrees is refused as well.
    if ((isAngle && !(number > -90.0f && number < 90.0f)) || (isDistance && !(number > 0.0f)))
        return status::kBadArgument;
    switch (id) {
    case kShiftX:
        shiftX_ = number;
        break;
    case kShiftY:
        shiftY_ = number;
        break;
    case kAngleX:
        angleX_ = number;
        break;
    case kAngleY:
        angleY_ = number;
        break;
    case kDistanceX:
        distanceX_ = number;
        break;
    case kDistanceY:
        distanceY_ = number;
        break;
    case kDistanceZ:
        distanceZ_ = number;
        break;
    default:
        return status::kBadArgument;
    }
    // A new distance keeps the shifts and moves the angles: with shift 5 and distance 1, raising
    // the depth from 5 to 10 takes the angle from 45 to about 26.6 degrees.
    if (isAngle)
        UpdateShifts();
    else
        UpdateAngles();
    return 0;
}

void UserShiftAlgorithm::UpdateAngles()
{
    angleX_ = TiltAngle(distanceX_, shiftX_, distanceZ_);
    angleY_ = TiltAngle(distanceY_, shiftY_, distanceZ_);
}

void UserShiftAlgorithm::UpdateShifts()
{
    shiftX_ = PlaneShift(angleX_, distanceX_, distanceZ_);
    shiftY_ = PlaneShift(angleY_, distanceY_, distanceZ_);
}

} // namespace hx::align
