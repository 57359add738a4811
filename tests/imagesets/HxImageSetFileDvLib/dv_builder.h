#pragma once

// DeltaVision files made in memory.

#include "common/deltavision/dv_header.h"
#include "platform/base/byte_writer.h"

#include <algorithm>

namespace hx::test {

struct DvShape {
    std::int32_t mode = 6;
    std::int16_t waves = 2;
    std::int16_t zs = 3;
    std::int16_t times = 2;
    std::int16_t sequence = 0;
    std::int32_t sections = -1;
    /// In the header only, in place of the sections written.
    std::int32_t claimedSections = -1;
    /// With a record for each section.
    bool records = true;
    ByteOrder order = ByteOrder::Little;
    /// The intensities of the first wavelength.
    float minimum = 0;
    float maximum = 0;
    /// The value of the first sample, from which the others count.
    std::int32_t firstValue = 0;
};

constexpr int kWidth = 5;
constexpr int kHeight = 3;

/// A file whose sample i of section s has the value firstValue + s * 100 + i, and whose records
/// give section s an elapsed time of 10 s seconds, a stage at (s, 0, 2 s), an excitation of 400 + s
/// nm and an emission of 500 + s nm.
inline Bytes FileOf(const DvShape& shape)
{
    const std::int32_t sections =
        shape.sections >= 0 ? shape.sections : shape.waves * shape.zs * shape.times;
    const std::uint32_t extended = shape.records ? 160 * std::max(sections, 7) : 0;
    ByteWriter out(shape.order);
    const std::int32_t claimed = shape.claimedSections >= 0 ? shape.claimedSections : sections;
    out.I32(kWidth).I32(kHeight).I32(claimed).I32(shape.mode).Zeros(HXU::DvHeader::kSize - 16);
    out.Patch(40, 0.25F).Patch(44, 0.5F).Patch(48, 0.75F).Patch(92, extended);
    out.Patch(76, shape.minimum).Patch(80, shape.maximum);
    out.Patch<std::uint16_t>(96, 0xC0A0).Patch<std::int16_t>(128, 8).Patch<std::int16_t>(130, 32);
    out.Patch(180, shape.times).Patch(182, shape.sequence).Patch(196, shape.waves);
    out.Patch<std::int16_t>(198, 525).Patch<std::int16_t>(200, 150);
    for (std::uint32_t at = 0; at < extended; at += 160) {
        out.Zeros(160);
        const float section = float(at / 160);
        out.Patch(out.Size() - 160 + 36, 10 * section).Patch(out.Size() - 160 + 40, section);
        out.Patch(out.Size() - 160 + 48, 2 * section).Patch(out.Size() - 160 + 72, 400 + section);
        out.Patch(out.Size() - 160 + 76, 500 + section);
    }
    const int sampleBytes = shape.mode == 0 ? 1 : shape.mode == 2 || shape.mode == 7 ? 4 : 2;
    for (std::int32_t s = 0; s < sections; ++s)
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const int value = shape.firstValue + s * 100 + i;
            if (sampleBytes == 1)
                out.U8(std::uint8_t(value));
            else if (sampleBytes == 2)
                out.U16(std::uint16_t(value));
            else if (shape.mode == 2)
                out.F32(float(value));
            else
                out.U32(std::uint32_t(value));
        }
    return out.Release();
}

} // namespace hx::test
