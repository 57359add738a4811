#pragma once

// The geometry of a collection in a saved list: a line for each feature, or one bitmap for all.

#include "HxRegionLib/features/features_impl.h"
#include "HxRegionLib/features/list/list_text.h"

namespace hx::region {

/// The versions of the text, by what each has brought.
enum class ListVersion {
    Outlines = 1,
    Bitmaps = 2,
    /// Names, overlays, client data, and boxes that are rotated or rounded.
    Properties = 3,
};

/// A set of pixels is written as its outline.
void WriteFeatureRecords(ListTextWriter& out, const CHxFeaturesData& data);
/// Appends that many features.
void ReadFeatureRecords(ListTextReader& in, int32_t count, ListVersion version,
                        CHxFeaturesData& data);

void WriteScanListRecord(ListTextWriter& out, const CHxFeaturesImpl& features);
void ReadScanListRecord(ListTextReader& in, CHxFeaturesImpl& features);

/// An item of a text without a header: a box, an ellipse or a polygon. Gives its name.
std::string_view ReadHeaderlessRecord(ListTextReader& in, CHxFeaturesData& regions);

} // namespace hx::region
