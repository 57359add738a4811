/*
 * Converts between a section's position in the file and its wavelength, Z position and time, for
 * three orders of nesting. IndexOf takes a section apart by division and remainder; SectionOf puts
 * one together, also from a frame that counts Z positions within times.
 */
#include "common/deltavision/dv_plane_order.h"

#include "platform/base/error.h"

namespace HXU {

std::optional<DvSectionOrder> ToDvSectionOrder(std::int32_t code)
{
    // Relies on ZWaveTime having the greatest code.
    if (code < 0 || code > static_cast<std::int32_t>(DvSectionOrder::ZWaveTime))
        return std::nullopt;
    return static_cast<DvSectionOrder>(code);
}

DvPlaneOrder::DvPlaneOrder(DvSectionOrder order, std::int32_t waves, std::int32_t zs,
                           std::int32_t times)
    : order_(order), waves_(waves), zs_(zs), times_(times)
{
    // Counts of at least 1 keep the divisions below from dividing by zero.
    hx::Require(waves >= 1 && zs >= 1 && times >= 1, E_INVALIDARG);
}

DvPlaneIndex DvPlaneOrder::IndexOf(std::int32_t section) const
{
    switch (order_) {
    case DvSectionOrder::ZTimeWave:
        return {
            .wave = section / (zs_ * times_), .z = section % zs_, .time = section / zs_ % times_};
    // With 2 waves and 3 Z positions, section 9 is wave 1, Z 1, time 1.
    case DvSectionOrder::WaveZTime:
        return {.wave = section % waves_,
                .z = section / waves_ % zs_,
                .time = section / (waves_ * zs_)};
    case DvSectionOrder::ZWaveTime:
        return {
            .wave = section / zs_ % waves_, .z = section % zs_, .time = section / (zs_ * waves_)};
    }
    return {};
}

std::int32_t DvPlaneOrder::SectionOf(std::int32_t wave, std::int32_t frame) const
{
    // With 3 Z positions, frame 7 is Z 1 of time 2.
    return SectionOf({.wave = wave, .z = frame % zs_, .time = frame / zs_});
}

std::int32_t DvPlaneOrder::SectionOf(const DvPlaneIndex& index) const
{
    switch (order_) {
    case DvSectionOrder::ZTimeWave:
        return index.wave * zs_ * times_ + FrameOf(index);
    case DvSectionOrder::WaveZTime:
        return FrameOf(index) * waves_ + index.wave;
    case DvSectionOrder::ZWaveTime:
        return (index.time * waves_ + index.wave) * zs_ + index.z;
    }
    return 0;
}

} // namespace HXU
