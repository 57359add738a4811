#pragma once

#include "HxRegionLib/profiles/lines/sampling.h"
#include "HxRegionLib/profiles/profile.h"

namespace hx::region {

/// The positions and the values of a collection's profiles, each kept for as long as its feature
/// has the same vertices.
class ProfileStore {
public:
    const ProfileSet& Set() const { return set_; }
    size_t Count() const { return set_.profiles.size(); }
    const Profile& At(size_t index) const { return set_.profiles.at(index); }
    const SamplePositions& PositionsAt(size_t index) const { return details_.at(index).positions; }

    /// Starts a round of Sample calls for this many features.
    void Prepare(size_t count, Closure closure, Scale scale);
    /// Keeps what it has if the vertices are the same, and otherwise forgets the values.
    void Sample(size_t index, uint32_t featureId, PointSpan vertices,
                const SamplingSettings& settings, const CHxRect& image);

    /// Around the points of the profiles that have no values.
    CHxRectF UnreadBounds() const;
    void SetValues(size_t index, std::vector<double> values);
    /// Ends a round of SetValues calls.
    void FinishValues(int32_t channels);

    bool HasValues() const;
    void DropValues();
    void DropPositions();
    /// For a change of unit that leaves the positions where they are.
    void ScaleLengths(double factor);

private:
    struct Details {
        SamplePositions positions;
        ProfileRange range;
    };

    ProfileSet set_;
    std::vector<Details> details_;
};

} // namespace hx::region
