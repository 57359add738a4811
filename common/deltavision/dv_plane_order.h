#pragma once

#include <cstdint>
#include <optional>

namespace HXU {

/// The orders in which files store their sections, fastest first, by the header's code for each.
enum class DvSectionOrder : std::int32_t {
    ZTimeWave = 0,
    WaveZTime = 1,
    ZWaveTime = 2,
};

/// Nothing for a code that no order has.
std::optional<DvSectionOrder> ToDvSectionOrder(std::int32_t code);

/// Where a section belongs.
struct DvPlaneIndex {
    std::int32_t wave = 0;
    std::int32_t z = 0;
    std::int32_t time = 0;

    bool operator==(const DvPlaneIndex&) const = default;
};

/// Maps the sections of a file to wavelengths and to the frames of a wavelength's image, in which
/// Z varies fastest (frame = time x Z count + z), and back. Every count is at least 1.
class DvPlaneOrder {
public:
    DvPlaneOrder(DvSectionOrder order, std::int32_t waves, std::int32_t zs, std::int32_t times);

    std::int32_t Waves() const { return waves_; }
    std::int32_t Zs() const { return zs_; }
    std::int32_t Times() const { return times_; }
    std::int32_t FramesPerWave() const { return zs_ * times_; }

    DvPlaneIndex IndexOf(std::int32_t section) const;
    std::int32_t FrameOf(const DvPlaneIndex& index) const { return index.time * zs_ + index.z; }
    std::int32_t SectionOf(std::int32_t wave, std::int32_t frame) const;
    std::int32_t SectionOf(const DvPlaneIndex& index) const;

    /// The section of Z 0 at time 0.
    std::int32_t FirstSectionOfWave(std::int32_t wave) const { return SectionOf({wave, 0, 0}); }
    /// The section of the first wavelength at Z 0.
    std::int32_t FirstSectionOfTime(std::int32_t time) const { return SectionOf({0, 0, time}); }

private:
    DvSectionOrder order_;
    std::int32_t waves_;
    std::int32_t zs_;
    std::int32_t times_;
};

} // namespace HXU
