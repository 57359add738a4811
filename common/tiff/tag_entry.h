#pragma once

#include "platform/base/byte_order.h"

#include <tiff.h>

#include <optional>

namespace hx::tiff {

/// The bytes that one value takes in memory, where a rational is a float; 0 for an unknown type.
std::size_t ValueSize(TIFFDataType type);

/// The type and the values of a tag, in the machine's byte order. A text includes its NUL.
///
/// The typed getters give nothing for a tag of another type, so a reader needs no test of its own.
struct TiffTagEntry {
    TIFFDataType type = TIFF_NOTYPE;
    Bytes data;

    static TiffTagEntry OfText(std::string_view text);

    template <class Range>
    static TiffTagEntry Of(TIFFDataType type, const Range& values)
    {
        const ByteSpan bytes = AsBytes(values);
        return {type, {bytes.begin(), bytes.end()}};
    }

    static TiffTagEntry OfDoubles(std::initializer_list<double> values)
    {
        return Of(TIFF_DOUBLE, values);
    }

    std::size_t Count() const { return data.empty() ? 0 : data.size() / ValueSize(type); }

    /// Up to the first NUL.
    std::optional<std::string_view> Text() const;
    /// Of a BYTE or SBYTE tag.
    ByteSpan ByteValues() const;
    /// Of a LONG or SLONG tag, or of a SHORT or SSHORT tag with one value.
    std::vector<std::int32_t> Longs() const;
    /// Of a DOUBLE tag with exactly `count` values.
    std::vector<double> Doubles(std::size_t count) const;
};

} // namespace hx::tiff
