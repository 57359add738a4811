/*
 * Builds, evaluates and stores pseudo-colour schemes. Colors asks ColorAt for each level, which
 * either blends along the ramp or searches the table, and a grey ramp fills the levels left
 * without a colour. Serialize and Parse must match field by field.
 */
#include "host/images/color_scheme.h"

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

#include <algorithm>
#include <cmath>

namespace hx::host {
namespace {

constexpr std::string_view kSignature = "HxColor1";
constexpr std::size_t kLevelCount = std::tuple_size_v<Palette>;

double RampFraction(int level, LONG steps)
{
    if (steps < 2)
        return level / kWhiteLevel;
    // Levels fall into equal bands, the first giving 0 and the last 1. With 4 steps, level 100 is
    // in band floor(400 / 256) = 1 and gives 1/3. A single step would divide by 0, hence the case
    // above.
    return std::floor(double(level) * steps / kLevelCount) / (steps - 1);
}

std::optional<COLORREF> FindColor(std::span<const ColorScheme::Entry> entries, double value)
{
    for (const ColorScheme::Entry& entry : entries) {
        // Where entries overlap, the first one wins.
        if (entry.values.Contains({value, value}))
            return entry.color;
    }
    return std::nullopt;
}

} // namespace

void ColorScheme::AddEntry(const Entry& entry)
{
    entries.push_back(entry);
    mode = hxpmTable;
    startColor = entries.front().color;
    endColor = entry.color;
}

ValueRange ColorScheme::TableExtent() const
{
    // A full table speaks for itself; a shorter one starts from `range` and can only widen it.
    ValueRange extent = entries.size() == kLevelCount ? entries.front().values : range;
    for (const Entry& entry : entries)
        extent = extent.Including(entry.values);
    return extent;
}

std::optional<COLORREF> ColorScheme::ColorAt(int level, const ValueRange& shown) const
{
    if (!IsTable())
        return Blend(startColor, endColor, RampFraction(level, rampSteps));
    // Entries for whole values leave gaps, into which a level of a narrower range may fall.
    const double value = shown.low + shown.Span() * level / kWhiteLevel;
    const std::optional<COLORREF> exact = FindColor(entries, value);
    // With 0 to 100 shown, level 128 stands for about 50.2, which misses entries for 50 and 51 and
    // is rounded to 50. A span of 1 or less would collapse onto whole numbers, so it is not
    // rounded.
    return exact || shown.Span() <= 1 ? exact : FindColor(entries, std::round(value));
}

Palette ColorScheme::Colors(const ValueRange& shown) const
{
    Palette colors = RampTo(kWhite);
    for (std::size_t level = 0; level < kLevelCount; ++level)
        colors[level] = ColorAt(int(level), shown).value_or(colors[level]);
    return colors;
}

Bytes ColorScheme::Serialize() const
{
    ByteWriter out;
    out.Text(kSignature).I32(mode).I32(rampSteps).U32(startColor).U32(endColor);
    out.F64(range.low).F64(range.high).I32(viewerStyle).U8(viewerFlag).U64(entries.size());
    for (const Entry& entry : entries)
        out.F64(entry.values.low).F64(entry.values.high).U32(entry.color);
    return out.Release();
}

ColorScheme ColorScheme::Parse(ByteSpan bytes)
{
    ByteReader in(bytes, ByteOrder::Little, STG_E_INVALIDHEADER);
    Require(in.FixedText(kSignature.size()) == kSignature, STG_E_INVALIDHEADER);
    ColorScheme scheme;
    scheme.mode = in.I32();
    scheme.rampSteps = in.I32();
    scheme.startColor = in.U32();
    scheme.endColor = in.U32();
    scheme.range = {in.F64(), in.F64()};
    scheme.viewerStyle = in.I32();
    scheme.viewerFlag = in.U8() != 0;
    // Appended directly, because AddEntry would overwrite the mode and the two colours just read.
    for (std::uint64_t left = in.U64(); left > 0; --left)
        scheme.entries.push_back({{in.F64(), in.F64()}, in.U32()});
    return scheme;
}

} // namespace hx::host
