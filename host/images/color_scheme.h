#pragma once

#include "host/images/pixels/color.h"
#include "host/images/pixels/pixel_format.h"
#include "interfaces/host/pseudo_color.h"
#include "platform/base/byte_order.h"

#include <optional>
#include <vector>

namespace hx::host {

/// What a pseudo-colour object defines: a ramp, or a table of colours for ranges of values.
struct ColorScheme {
    struct Entry {
        ValueRange values;
        COLORREF color = 0;

        bool operator==(const Entry&) const = default;
    };

    LONG mode = hxpmRamp;
    LONG rampSteps = 0;
    COLORREF startColor = 0;
    COLORREF endColor = kWhite;
    ValueRange range = {0, kWhiteLevel};
    std::vector<Entry> entries;
    LONG viewerStyle = 0;
    bool viewerFlag = false;

    bool operator==(const ColorScheme&) const = default;

    bool IsTable() const { return mode == hxpmTable; }
    void AddEntry(const Entry& entry);

    /// The values that a table was made for, as far as its entries tell.
    ValueRange TableExtent() const;

    /// The colour of one of the 256 levels in which `shown` is displayed. A ramp runs over all of
    /// them; a table may leave some without a colour.
    std::optional<COLORREF> ColorAt(int level, const ValueRange& shown) const;

    /// ColorAt for every level, and grey where that has none.
    Palette Colors(const ValueRange& shown) const;

    Bytes Serialize() const;
    /// Throws STG_E_INVALIDHEADER for bytes that Serialize did not write.
    static ColorScheme Parse(ByteSpan bytes);
};

} // namespace hx::host
