/*
 * Converts between the raw bytes of a tag and typed values, choosing by the type stored beside
 * them. A mismatch of type or count gives an empty result instead of an error, so callers test
 * only the result.
 */
#include "common/tiff/tag_entry.h"

#include "platform/text/strings.h"

#include <tiffio.h>

#include <algorithm>

namespace hx::tiff {
namespace {

// Only whole numbers are taken: 10 bytes read as 4-byte numbers give 2 numbers from the first 8
// bytes. Copying spares `data` any demand on its alignment.
template <class Number>
std::vector<Number> Numbers(const Bytes& data)
{
    std::vector<Number> numbers(data.size() / sizeof(Number));
    std::copy_n(data.begin(), AsBytes(numbers).size(), AsMutableBytes(numbers).begin());
    return numbers;
}

} // namespace

std::size_t ValueSize(TIFFDataType type)
{
    // TIFFDataWidth would give 8, the size of the fraction in the file.
    if (type == TIFF_RATIONAL || type == TIFF_SRATIONAL)
        return sizeof(float);
    return type == TIFF_NOTYPE ? 0 : TIFFDataWidth(type);
}

TiffTagEntry TiffTagEntry::OfText(std::string_view text)
{
    TiffTagEntry entry = Of(TIFF_ASCII, text);
    entry.data.push_back(0);
    return entry;
}

std::optional<std::string_view> TiffTagEntry::Text() const
{
    if (type != TIFF_ASCII || data.empty())
        return std::nullopt;
    return UpToNul(AsText(data));
}

ByteSpan TiffTagEntry::ByteValues() const
{
    return type == TIFF_BYTE || type == TIFF_SBYTE ? ByteSpan(data) : ByteSpan();
}

std::vector<std::int32_t> TiffTagEntry::Longs() const
{
    // Both types are read as signed, so a LONG above 2147483647 comes out negative.
    if (type == TIFF_LONG || type == TIFF_SLONG)
        return Numbers<std::int32_t>(data);
    if (type == TIFF_SHORT && Count() == 1)
        return {Load<std::uint16_t>(data.data())};
    if (type == TIFF_SSHORT && Count() == 1)
        return {Load<std::int16_t>(data.data())};
    return {};
}

std::vector<double> TiffTagEntry::Doubles(std::size_t count) const
{
    return type == TIFF_DOUBLE && Count() == count ? Numbers<double>(data) : std::vector<double>();
}

} // namespace hx::tiff
