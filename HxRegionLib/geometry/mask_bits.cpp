/*
 * Converts scan lists to packed one-bit rows and back, and paints runs into the rows of mask
 * images. Both ways of getting bits end in SampleBits, which visits only the sampled rows and maps
 * each run to a range of sample indices; full size is simply step 1. In the other direction,
 * AppendRunsOfBits looks for changes between neighbouring bits and puts the runs straight into a
 * builder. For painting, MaskValues gives the table that FillMaskRow indexes by the label of each
 * run.
 */
#include "HxRegionLib/geometry/mask_bits.h"

namespace hx::region {
namespace {

constexpr uint8_t kAllBits = 0xFF;

/// The coordinates first, first + step, ... last along one axis.
struct Samples {
    int32_t first;
    int32_t last;
    int32_t step;

    int32_t Count() const { return (last - first) / step + 1; }
};

// The samples are the cell middles within low..high. For 3..12 and step 4 the middles 2 and 14
// fall outside, which leaves 6 and 10. With step 1 each coordinate is its own middle.
Samples SampleGrid(int32_t low, int32_t high, int32_t step)
{
    // Cells are aligned to multiples of the step on both sides of 0.
    const auto middleOfCell = [step](int64_t v) {
        // Division truncates towards 0, so negative values need their own form to round down: with
        // step 4, both -1 and -4 are in cell -1, whose middle is -2.
        const int64_t cell = v >= 0 ? v / step : -((-v - 1) / step) - 1;
        return cell * step + step / 2;
    };
    const int64_t first = middleOfCell(low) + (middleOfCell(low) < low ? step : 0);
    const int64_t last = middleOfCell(high) - (middleOfCell(high) > high ? step : 0);
    // An area that falls between two middles still gives one sample, its own centre: 3..5 with
    // step 4 contains neither 2 nor 6, so 4 is taken.
    if (last < first)
        return {(low + high) / 2, (low + high) / 2, step};
    return {static_cast<int32_t>(first), static_cast<int32_t>(last), step};
}

// Both ends are included, and `first` must not exceed `last`. Bits 2 to 4 give the head 0x3F and
// the tail 0xF8; within a single byte only their overlap, 0x38, may be set.
void SetBitRange(int32_t first, int32_t last, uint8_t* row)
{
    const auto head = static_cast<uint8_t>(kAllBits >> first % 8);
    const auto tail = static_cast<uint8_t>(kAllBits << (7 - last % 8));
    uint8_t* const firstByte = row + first / 8;
    uint8_t* const lastByte = row + last / 8;
    if (firstByte == lastByte) {
        *firstByte |= head & tail;
        return;
    }
    *firstByte |= head;
    std::fill(firstByte + 1, lastByte, kAllBits);
    *lastByte |= tail;
}

PackedBitmap SampleBits(const CHxScanList& list, Samples columns, Samples rows)
{
    PackedBitmap bitmap{.width = columns.Count(), .height = rows.Count()};
    bitmap.bytesPerRow = DivideRoundingUp(bitmap.width, 32) * 4;
    bitmap.bits.resize(Narrow<int32_t>(int64_t{bitmap.bytesPerRow} * bitmap.height, E_OUTOFMEMORY));

    const Run sampled{columns.first, columns.last};
    for (int32_t i = 0; i < bitmap.height; ++i) {
        for (const Run run : RunsMeeting(list.Row(rows.first + i * rows.step), sampled)) {
            const Run part = run.ClippedTo(sampled);
            // Rounding the start up and the end down keeps just the samples that the run covers.
            // With samples at 6 and 10, the run 7..10 gives 1..1, while 7..9 gives 1..0 and sets
            // nothing.
            const int32_t first = DivideRoundingUp(part.x0 - columns.first, columns.step);
            const int32_t last = (part.x1 - columns.first) / columns.step;
            if (first <= last)
                SetBitRange(first, last, &bitmap.bits[i * bitmap.bytesPerRow]);
        }
    }
    return bitmap;
}

void AppendRunsOfBits(ByteSpan row, int32_t left, std::vector<Run>& out)
{
    bool inside = false;
    const auto toggleAt = [&](int32_t x) {
        if (inside)
            out.back().x1 = x - 1;
        else
            out.push_back({x, x});
        inside = !inside;
    };

    int32_t x = left;
    // `inside` stands in for the bit to the left of the byte, so runs carry on across bytes. After
    // a clear bit, 0x38 gives the changes 0x24: a run opens at column 2, and the change at column
    // 5 ends it at 4.
    for (const uint8_t byte : row) {
        // The bits that differ from their left neighbours are where runs start and end.
        auto changes = static_cast<uint8_t>(byte ^ (byte >> 1 | inside << 7));
        while (changes != 0) {
            const int column = std::countl_zero(changes);
            toggleAt(x + column);
            changes ^= 0x80 >> column;
        }
        x += 8;
    }
    // A run that reaches the last bit has met no change to close it; `x` is now one past the row.
    if (inside)
        toggleAt(x);
}

} // namespace

PackedBitmap GetBitmapBits(const CHxScanList& list)
{
    return GetDecimatedBitmapBits(list, {1, 1}, list.Bounds());
}

PackedBitmap GetDecimatedBitmapBits(const CHxScanList& list, CHxPoint step, const CHxRect& area)
{
    Require(step.x >= 1 && step.y >= 1, E_INVALIDARG, "The decimation must be at least 1.");
    Require(list.Bounds().Contains(area), E_INVALIDARG, "The rectangle is not inside the mask.");
    return SampleBits(list, SampleGrid(area.left, area.right, step.x),
                      SampleGrid(area.top, area.bottom, step.y));
}

CHxScanList ScanListFromBitmapBits(ByteSpan bits, size_t bytesPerRow, CHxPoint origin,
                                   bool connect8)
{
    if (bytesPerRow == 0 || bits.size() < bytesPerRow)
        return CHxScanList::Empty(connect8);

    const auto lastOf = [](int32_t first, size_t count) {
        return Narrow<int32_t>(first + static_cast<int64_t>(count) - 1, E_INVALIDARG);
    };
    const size_t rows = bits.size() / bytesPerRow;
    // The bounds take in all bits of the whole rows, so padding bits that are set become pixels
    // too. An incomplete row at the end is ignored.
    ScanListBuilder builder(
        {origin.x, origin.y, lastOf(origin.x, 8 * bytesPerRow), lastOf(origin.y, rows)}, connect8);
    for (size_t row = 0; row < rows; ++row) {
        AppendRunsOfBits(bits.subspan(row * bytesPerRow, bytesPerRow), origin.x, builder.Runs());
        builder.EndRow();
    }
    return std::move(builder).Finish();
}

uint16_t MaskValue(MaskKind kind, int64_t index)
{
    // Skips 0, which FillMaskRow takes as "leave out". With 8 bits, index 254 gives 255 and index
    // 255 gives 1 again.
    const auto cycle = [index](int bits) {
        return static_cast<uint16_t>(index % ((1 << bits) - 1) + 1);
    };
    switch (kind) {
    case MaskKind::Labels8Bit:
        return cycle(8);
    case MaskKind::Labels12Bit:
        return cycle(12);
    case MaskKind::Labels16Bit:
        return cycle(16);
    case MaskKind::Binary:
        break;
    }
    return kAllBits;
}

std::vector<uint16_t> MaskValues(const CHxScanList& list, MaskKind kind)
{
    std::vector<uint16_t> values(kind == MaskKind::Binary ? 0 : list.FeatureCount());
    for (int32_t label = 0; label < std::ssize(values); ++label)
        values[label] = MaskValue(kind, label);
    return values;
}

void FillMaskRow(const CHxScanList& list, int32_t y, Run columns, MaskKind kind,
                 std::span<const uint16_t> values, void* pixels)
{
    const RunSpan runs = RunsMeeting(list.Row(y), columns);
    for (size_t i = 0; i < runs.size(); ++i) {
        // Labels are kept per run of the whole list, so the position of the first run met has to
        // be added. `runs` must therefore stay a view into the list, and clipping waits until
        // after the lookup.
        const uint16_t value =
            values.empty() ? kAllBits : values[list.Labels()[list.IndexOf(runs) + i]];
        if (value == 0)
            continue;
        const Run part = runs[i].ClippedTo(columns);
        const int64_t offset = int64_t{part.x0} - columns.x0;
        if (kind == MaskKind::Labels12Bit || kind == MaskKind::Labels16Bit) {
            std::fill_n(static_cast<uint16_t*>(pixels) + offset, part.Length(), value);
        } else {
            const auto byte = kind == MaskKind::Binary ? kAllBits : static_cast<uint8_t>(value);
            std::fill_n(static_cast<uint8_t*>(pixels) + offset, part.Length(), byte);
        }
    }
}

} // namespace hx::region
