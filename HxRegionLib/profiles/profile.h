#pragma once

#include "HxRegionLib/geometry/primitives.h"
#include "HxRegionLib/profiles/shared_array.h"

namespace hx::region {

using ProfileSpan = std::span<const double>;

/// The least and the greatest value of one or more profiles.
struct ProfileRange {
    double min = 0;
    double max = 0;

    double Span() const { return std::abs(max - min); }

    void Include(ProfileRange other)
    {
        min = other.min < min ? other.min : min;
        max = other.max > max ? other.max : max;
    }
};

/// The intensities along one feature.
struct Profile {
    /// The feature's identifier; without features, the index of the profile plus 1.
    uint32_t featureId = 0;
    /// None without features.
    SharedArray<CHxPointF> vertices = {};

    size_t sampleCount = 0;
    double sampleLength = 1;
    double lastSampleLength = 1;

    /// The samples of one channel after those of the other; none until they have been read.
    SharedArray<double> values = {};

    ProfileSpan Channel(size_t channel) const
    {
        return values.View().subspan(channel * sampleCount, sampleCount);
    }
};

/// The profiles of one collection, and what they have in common.
struct ProfileSet {
    std::vector<Profile> profiles = {};
    Closure closure = Closure::Open;
    /// Turns pixels into the unit of lengths and distances.
    Scale scale = {};
    int32_t channels = 1;
    ProfileRange range = {0, 255};
};

} // namespace hx::region
