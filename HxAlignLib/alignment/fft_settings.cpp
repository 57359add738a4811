/*
 * Moves the numbered settings in and out through untyped pointers, by id. A number is checked
 * before it is stored, so a refused one leaves every setting as it was. An unknown id gives the
 * same bad-argument status as a refused number. Order matters between calls, since a preset
 * overwrites settings that have ids of their own.
 */
#include "HxAlignLib/alignment/fft_settings.h"

#include "HxAlignLib/alignment/kernels/power_of_two.h"

#include <cmath>
#include <cstring>

namespace hx::align {
namespace {

std::int16_t ShortAt(const void* value)
{
    // Copied bytewise, so the caller's pointer needs no particular alignment.
    std::int16_t number;
    std::memcpy(&number, value, sizeof number);
    return number;
}

void PutShort(void* value, std::int32_t number)
{
    const auto low = std::int16_t(number);
    std::memcpy(value, &low, sizeof low);
}

} // namespace

std::int32_t FftSettings::Get(std::int16_t id, void* value) const
{
    switch (id) {
    case kCorrelationMethod:
        PutShort(value, correlationMethod);
        return 0;
    case kAngles:
        PutShort(value, angles);
        return 0;
    case kScales:
        PutShort(value, scales);
        return 0;
    case kInnerRadius:
        // Rounded rather than cut off, since a fraction such as 0.85 has no exact float and could
        // come back one hundredth short.
        PutShort(value, std::int32_t(std::lround(innerRadius * 100.0f)));
        return 0;
    case kPreset:
        PutShort(value, preset);
        return 0;
    case kOwnerMode:
        PutShort(value, ownerMode);
        return 0;
    default:
        return status::kBadArgument;
    }
}

std::int32_t FftSettings::Set(std::int16_t id, const void* value)
{
    // Taken before the 16-bit read below, because this value is a whole double.
    if (id == kPeakThreshold) {
        std::memcpy(&peakThreshold, value, sizeof peakThreshold);
        return 0;
    }
    const std::int16_t number = ShortAt(value);
    switch (id) {
    case kCorrelationMethod:
        if (number != 1 && number != 2)
            return status::kBadArgument;
        correlationMethod = number;
        return 0;
    case kAngles:
    case kScales:
        if (!IsPowerOfTwoOfAtLeastTwo(number))
            return status::kBadArgument;
        (id == kAngles ? angles : scales) = number;
        return 0;
    case kInnerRadius: {
        const float fraction = float(number) / 100.0f;
        // Whole percentages from 50 to 100 pass: 85 is stored as 0.85.
        if (!(fraction >= 0.5f && fraction <= 1.0f))
            return status::kBadArgument;
        innerRadius = fraction;
        return 0;
    }
    case kPreset:
        if (number != kAlignmentPreset && number != kTilingPreset)
            return status::kBadArgument;
        preset = number;
        // Replaces a radius set earlier; one set after the preset stands.
        innerRadius = number == kAlignmentPreset ? 0.85f : 0.60f;
        // With the peak search fixed, the aligner uses a threshold of 0.85 and no filter, whatever
        // the peak settings hold.
        padPair = normaliseOverlap = fixedPeakSearch = number == kTilingPreset;
        return 0;
    case kOwnerMode:
        ownerMode = number;
        return 0;
    case kPeakFilter:
        peakFilter = number != 0;
        return 0;
    case kPeakFilterWidth:
        peakFilterWidth = number;
        return 0;
    case kPeakFilterHeight:
        peakFilterHeight = number;
        return 0;
    default:
        return status::kBadArgument;
    }
}

} // namespace hx::align
