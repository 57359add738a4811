#pragma once

#include "HxRegionLib/measures/engine/fractal_dimension.h"
#include "interfaces/HxRegionLib/measure_classes.types.h"

#include <memory>

namespace hx::region {

struct ShapeResults;
struct ImageResults;

/// The settings that all measurements of one collection of regions share.
struct RegionEngineSettings {
    StrideRange strides;
    /// Even, and at least 2.
    int32_t numAngles = 32;
    /// In percent.
    int32_t intensityRange = 10;
    /// A power of two.
    int32_t numElements = 32;
    hxfdNormalizeFlags normalizeFlags = hxfdNormalizeAll;
    hxfdOutputType outputType = hxfdMagnitudeOnly;
};

/// What a collection of regions keeps for its measurements: their settings, and the results of the
/// passes that serve more than one of them. RegionPasses does the work.
///
/// Results that were made for other regions, calibrations or settings are never used, whether or
/// not the change was announced. Only a change of the image has to be reported.
class CHxRegionEngine {
public:
    RegionEngineSettings& Settings() { return settings_; }

    void InvalidateLuminanceDependent() { image_.reset(); }

    void Reset()
    {
        shapes_.reset();
        image_.reset();
    }

private:
    friend class RegionPasses;

    RegionEngineSettings settings_;
    // A pass shares these, since whoever watches its progress may cause a reset.
    std::shared_ptr<ShapeResults> shapes_;
    std::shared_ptr<ImageResults> image_;
};

} // namespace hx::region
