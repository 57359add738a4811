#pragma once

#include "HxRegionLib/measures/descriptor.h"
#include "interfaces/HxRegionLib/measure_ids.types.h"

#include <span>
#include <string_view>

namespace hx::region {

/// The measurements that are computed by the same code.
enum class MeasureFamily {
    RegionEngine,
    RegionBasic,
    Colocalization,
    Line,
    Point,
    PointBestFit,
    Reference,
    User,
};

struct CatalogEntry {
    hxMeasurementIDs id;
    /// Both are keys that the host may translate. The description may be empty.
    std::u16string_view name;
    std::u16string_view description;
    MeasurementDescriptor descriptor;

    MeasureFamily Family() const;
};

/// The built-in measurements, in the order of their identifiers.
std::span<const CatalogEntry> MeasurementCatalog();

/// Null for an identifier that is not in the catalogue.
const CatalogEntry* FindMeasurement(LONG id);

/// Where the measurements of a family may stand.
hxMeasurementParent ParentOfFamily(MeasureFamily family);

} // namespace hx::region
