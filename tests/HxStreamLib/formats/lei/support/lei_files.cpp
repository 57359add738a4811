/*
 * Writes the description file of a series as a header, a directory and the blocks that the
 * directory points to. The directory comes first but its offsets are known last, so LeiOf reserves
 * it as zeros and patches an entry whenever a block begins. Blocks are therefore written one after
 * the other, each finished before the next is started.
 */
#include "tests/HxStreamLib/formats/lei/support/lei_files.h"

#include "platform/base/byte_writer.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"

#include <map>

namespace hx::test {
namespace {

// Pads with zeros or cuts to the length, which is in characters of two bytes.
ByteWriter& Fixed(ByteWriter& out, std::u16string text, std::size_t length)
{
    text.resize(length);
    return out.Append(ToUtf16Le(text));
}

// The count includes the closing zero: "255" is written as 4 and four characters.
ByteWriter& Counted(ByteWriter& out, const std::u16string& text)
{
    return Fixed(out.U32(text.size() + 1), text, text.size() + 1);
}

void WriteDimensions(ByteWriter& out, std::vector<LeiDimension> dimensions)
{
    // Has to come before the count is written, which includes x and y.
    dimensions.insert(dimensions.begin(), {{'x', 9, u"1.8e-05 m"}, {'y', 6, u"1.8e-05 m"}});
    Counted(Counted(Counted(out.Zeros(16), u"0"), u"255"), u"I").Zeros(4).U32(dimensions.size());
    for (const auto& [id, size, length, origin] : dimensions)
        Counted(Counted(out.U32(id).I32(size).Zeros(4), length), origin);
    Counted(Counted(out, u"Series"), u"Pollen, 5 µm");
}

} // namespace

Bytes LeiOf(const LeiSeries& series)
{
    // Six blocks and a last entry, whose offset is that of the next directory; a repeated block
    // takes one more.
    const int entries = series.repeatedBlock ? 8 : 7;
    ByteWriter out;
    out.Text("IIII").U32(0x016033F0).U32(series.version).U32(16).U32(entries);
    std::size_t entry = out.Size();
    out.Zeros(8 * entries - 4).U32(series.nextDirectory);
    std::map<std::uint32_t, std::uint32_t> offsets;
    const auto block = [&](std::uint32_t id) -> ByteWriter& {
        offsets[id] = std::uint32_t(out.Size());
        out.Patch(entry, id).Patch(entry + 4, offsets[id]);
        entry += 8;
        return out.U32(id).Zeros(12);
    };

    Counted(block(10).Zeros(8).I32(series.nameLength), series.extension);
    block(15).I32(series.planes).I32(9).I32(6).I32(series.bits).I32(series.samples);
    for (int i = 0; i < series.planes; ++i)
        Fixed(out, u"P" + FormatInteger(i) + u".TIF", series.nameLength);
    WriteDimensions(block(20), series.dimensions);
    block(30).Zeros(4).U32(288).Zeros(16).U32(series.settings.size()).Zeros(4);
    for (const auto& [key, type, number, text] : series.settings)
        Fixed(Fixed(out.Zeros(128), key, 32), text, 32).U16(type).Zeros(6).F64(number).Zeros(16);
    block(40).U32(1).Zeros(4 + 12).U32(series.stamps.size());
    for (const std::u16string& stamp : series.stamps)
        Fixed(out, stamp, 32);
    block(60).Zeros(8 + 4 * 4);
    // The entry is the one after the last block's. An id that was not written makes at() throw.
    if (series.repeatedBlock)
        out.Patch(entry, series.repeatedBlock).Patch(entry + 4, offsets.at(series.repeatedBlock));
    return out.Release();
}

} // namespace hx::test
