#pragma once

#include "HxRegionLib/profiles/profile.h"

namespace hx::region {

/// A place on a profile's feature.
struct EdgePlace {
    /// From the start of the profile, in its unit of length.
    double distance = 0;
    CHxPointF point = {};
    /// That of the feature, in degrees counter-clockwise on the screen.
    double direction = 0;
};

/// Finds the places at distances along one profile. Without a feature that is the x axis, with a
/// vertex for each sample.
class EdgePlacer {
public:
    EdgePlacer(const Profile& profile, Closure closure, Scale scale);

    /// A distance past the end is lowered to it. A negative one stays, and lies at the start.
    EdgePlace At(double distance) const;

private:
    double DirectionAtVertex(size_t vertex) const;
    double DirectionFrom(size_t vertex) const;

    SharedArray<CHxPointF> vertices_;
    size_t vertexCount_;
    bool closed_;
    /// The distance of each vertex and then, on a closed profile, of the first again.
    std::vector<double> stops_;
};

} // namespace hx::region
