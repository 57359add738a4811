#pragma once

// The colours in which the grey values of a frame are shown. A colour is 0x00BBGGRR.

#include "common/tiff/tag_entry.h"

#include <array>

namespace hx::tiff {

struct ColorRange {
    double low = 0;
    double high = 0;

    bool operator==(const ColorRange&) const = default;
};

struct ColorEntry {
    ColorRange range;
    std::int32_t color = 0;

    bool operator==(const ColorEntry&) const = default;
};

/// hxttPseudoColor: a table of entries, or a ramp between two colours.
struct PseudoColorRecord {
    static constexpr std::int32_t kTableMode = -1;

    std::int32_t mode = 0;
    std::vector<ColorEntry> entries;

    std::int32_t count = 0;
    std::int32_t startColor = 0;
    std::int32_t endColor = 0;

    /// The oldest form of the record has none of these.
    std::optional<ColorRange> range;
    std::optional<std::int32_t> viewerStyle;
    std::optional<bool> viewerFlag;

    bool operator==(const PseudoColorRecord&) const = default;
};

/// Whether the tag claims to be such a record, whatever its length. Colour tables then don't count.
bool IsPseudoColorTag(const TiffTagEntry& tag);

/// Nothing if the length does not fit the kind of record, or the entries do not fit the length.
std::optional<PseudoColorRecord> DecodePseudoColor(const TiffTagEntry& tag);
TiffTagEntry EncodePseudoColor(const PseudoColorRecord& record);

/// The colours of 256 equal steps, which older files hold in place of the record.
using ColorTable = std::array<std::int32_t, 256>;

enum class TableOrder {
    Interleaved, ///< As in hxttPSEUDOCOLORLUT.
    Planar,      ///< As in hxttFRAMETINTLUT.
};

/// Nothing unless the tag has the 768 bytes of a table.
std::optional<ColorTable> DecodeColorTable(const TiffTagEntry& tag, TableOrder order);

/// Whether a table is bright enough to have been meant as one. Some writers leave it empty.
bool IsUsedColorTable(const TiffTagEntry& tag);

/// Whether the table runs in a straight line from black to its last colour.
bool IsLinearLut(const ColorTable& table);

} // namespace hx::tiff
