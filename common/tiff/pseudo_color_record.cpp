/*
 * Converts the display colours of grey values from and to tag bytes. They come in two formats: a
 * record of 32-bit words, whose first word selects one of three layouts, and a bare table of 256
 * colours. Decoding a record first checks its type and kind, then its length, and only then reads
 * the fields in stored order. Encoding writes just the two newer layouts. The remaining functions
 * judge a table by its colours and keep no state.
 */
#include "common/tiff/pseudo_color_record.h"

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

#include <cmath>

namespace hx::tiff {
namespace {

/// The first word of a record.
enum Kind : std::int32_t { kOldest = 1, kTable = 2, kRamp = 3 };

// Two doubles of two words each and one word of colour.
constexpr std::size_t kEntryWords = 5;
constexpr std::size_t kTableSteps = std::tuple_size_v<ColorTable>;
constexpr std::size_t kTableBytes = 3 * kTableSteps;

constexpr std::size_t LeastWords(std::int32_t kind)
{
    // The oldest kind has 5 words and one entry, 5 + 5 = 10; a table has 3 words and two entries,
    // 3 + 10 = 13; a ramp has 7 words and two doubles, 7 + 4 = 11.
    return kind == kOldest ? 10 : kind == kTable ? 13 : 11;
}

bool ReadEntries(ByteReader& in, std::int32_t count, std::vector<ColorEntry>& entries)
{
    // The count comes from the file, so it is checked against the bytes left before anything is
    // read. Dividing those bytes avoids a product that could overflow.
    if (count < 0 || std::size_t(count) > in.Remaining() / (kEntryWords * sizeof(std::int32_t)))
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        entries.push_back({{in.F64(), in.F64()}, in.I32()});
    return true;
}

/// Booleans are stored as Automation has them.
std::int32_t FlagWord(std::optional<bool> flag)
{
    // An unset flag is written as 0 and so reads back as false, not as unset.
    return flag.value_or(false) ? -1 : 0;
}

// Channel 0 is red, 1 green and 2 blue: channel 1 of 0x00102030 is 0x20.
int Channel(std::int32_t color, int channel)
{
    return (color >> (8 * channel)) & 0xFF;
}

} // namespace

bool IsPseudoColorTag(const TiffTagEntry& tag)
{
    if ((tag.type != TIFF_LONG && tag.type != TIFF_SLONG) || tag.data.empty())
        return false;
    const auto kind = Load<std::int32_t>(tag.data.data());
    return kind >= kOldest && kind <= kRamp;
}

std::optional<PseudoColorRecord> DecodePseudoColor(const TiffTagEntry& tag)
{
    if (!IsPseudoColorTag(tag))
        return std::nullopt;
    ByteReader in(tag.data);
    const std::int32_t kind = in.I32();
    // The first test keeps the unsigned subtraction from wrapping. Three table entries take 3 + 15
    // = 18 words, and 18 - 13 = 5 is a whole entry.
    if (tag.Count() < LeastWords(kind) || (tag.Count() - LeastWords(kind)) % kEntryWords != 0)
        return std::nullopt;

    PseudoColorRecord record;
    record.count = in.I32();
    // This layout stores neither mode nor colours, so the mode is set here for the encoder to
    // recognise a table.
    if (kind == kTable) {
        record.mode = PseudoColorRecord::kTableMode;
        record.viewerFlag = in.I32() != 0;
    } else {
        record.startColor = in.I32();
        record.endColor = in.I32();
        record.mode = in.I32();
    }

    if (kind == kRamp) {
        record.viewerStyle = in.I32();
        record.range = ColorRange{in.F64(), in.F64()};
        record.viewerFlag = in.I32() != 0;
    } else if (record.mode == PseudoColorRecord::kTableMode &&
               !ReadEntries(in, record.count, record.entries)) {
        return std::nullopt;
    }
    return record;
}

TiffTagEntry EncodePseudoColor(const PseudoColorRecord& record)
{
    ByteWriter out;
    if (record.mode == PseudoColorRecord::kTableMode) {
        // The count is taken from the entries; the record's own count matters only for a ramp.
        out.I32(kTable).I32(std::int32_t(record.entries.size())).I32(FlagWord(record.viewerFlag));
        for (const ColorEntry& entry : record.entries)
            out.F64(entry.range.low).F64(entry.range.high).I32(entry.color);
        // With fewer than two entries the record is padded to the 13 words that decoding demands.
        // One entry gives 8 words and 20 zero bytes; the count stays 1, so the padding is not read
        // as an entry.
        const std::size_t leastSize = LeastWords(kTable) * sizeof(std::int32_t);
        out.Zeros(leastSize - std::min(leastSize, out.Size()));
    } else {
        const ColorRange range = record.range.value_or(ColorRange());
        out.I32(kRamp).I32(record.count).I32(record.startColor).I32(record.endColor);
        out.I32(record.mode).I32(record.viewerStyle.value_or(0));
        out.F64(range.low).F64(range.high).I32(FlagWord(record.viewerFlag));
    }
    return {TIFF_LONG, out.Release()};
}

std::optional<ColorTable> DecodeColorTable(const TiffTagEntry& tag, TableOrder order)
{
    const ByteSpan bytes = tag.ByteValues();
    if (bytes.size() != kTableBytes)
        return std::nullopt;
    // Entry 5 has its channels at bytes 15, 16 and 17 if interleaved, and at 5, 261 and 517 if
    // planar.
    const std::size_t entryStride = order == TableOrder::Planar ? 1 : 3;
    const std::size_t channelStride = order == TableOrder::Planar ? kTableSteps : 1;
    ColorTable table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::uint8_t* red = &bytes[i * entryStride];
        table[i] = red[0] | red[channelStride] << 8 | red[2 * channelStride] << 16;
    }
    return table;
}

bool IsUsedColorTable(const TiffTagEntry& tag)
{
    // The ends of the three planes are looked at, even in an interleaved table.
    constexpr std::int32_t kUpperHalves = 0x808080;
    const std::optional<ColorTable> planes = DecodeColorTable(tag, TableOrder::Planar);
    // True if at least one of bytes 255, 511 and 767 is 128 or more.
    return planes && (planes->back() & kUpperHalves) != 0;
}

bool IsLinearLut(const ColorTable& table)
{
    if (table.front() != 0)
        return false;
    for (int channel = 0; channel < 3; ++channel) {
        const double step = Channel(table.back(), channel) / double(kTableSteps - 1);
        for (std::size_t i = 1; i < kTableSteps; ++i) {
            // One level of deviation is allowed for rounding. If a channel ends at 128, entry 100
            // is expected at 50 and may be 49 to 51. A wholly black table passes.
            if (std::abs(std::round(step * double(i)) - Channel(table[i], channel)) > 1)
                return false;
        }
    }
    return true;
}

} // namespace hx::tiff
