/*
 * Keeps positions and values per feature, so that a change costs new work only for the profiles it
 * touches. A round runs Prepare, Sample for each index, UnreadBounds to learn what to read,
 * SetValues for the profiles without values, and FinishValues for what they have in common. The
 * profiles and their details are parallel arrays and must keep the same length.
 */
#include "HxRegionLib/profiles/lines/profile_store.h"

#include "HxRegionLib/profiles/profile_numerics.h"

namespace hx::region {

void ProfileStore::Prepare(size_t count, Closure closure, Scale scale)
{
    set_.profiles.resize(count);
    details_.resize(count);
    set_.closure = closure;
    set_.scale = scale;
}

void ProfileStore::Sample(size_t index, uint32_t featureId, PointSpan vertices,
                          const SamplingSettings& settings, const CHxRect& image)
{
    Profile& profile = set_.profiles.at(index);
    // Only the vertices are compared, so other settings or another image take effect here only
    // after DropPositions. The new Profile names no values, which discards the old ones.
    if (!profile.vertices.Holds(vertices)) {
        SamplePositions positions = PlaceSamples(vertices, set_.closure, settings, image);
        profile = {.vertices = SharedArray(vertices),
                   .sampleCount = positions.pointsPerSample.size(),
                   .sampleLength = positions.sampleLength,
                   .lastSampleLength = positions.lastSampleLength};
        details_[index].positions = std::move(positions);
    }
    profile.featureId = featureId;
}

CHxRectF ProfileStore::UnreadBounds() const
{
    CHxRectF bounds;
    for (size_t index = 0; index < Count(); ++index) {
        if (!At(index).values)
            bounds.UnionWith(PositionsAt(index).bounds);
    }
    return bounds;
}

void ProfileStore::SetValues(size_t index, std::vector<double> values)
{
    // The range must be taken first, since the next line moves the values away.
    details_.at(index).range = Summarize(values).range;
    set_.profiles[index].values = SharedArray(std::move(values));
}

void ProfileStore::FinishValues(int32_t channels)
{
    set_.channels = channels;
    // Starting from the first range keeps a stray 0 out: 50 to 80 and 60 to 90 give 50 to 90.
    if (!details_.empty())
        set_.range = details_.front().range;
    for (const Details& details : details_)
        set_.range.Include(details.range);
}

bool ProfileStore::HasValues() const
{
    return std::ranges::any_of(set_.profiles, [](const Profile& one) { return bool(one.values); });
}

void ProfileStore::DropValues()
{
    for (Profile& profile : set_.profiles)
        profile.values = {};
}

void ProfileStore::DropPositions()
{
    set_.profiles.clear();
    details_.clear();
}

void ProfileStore::ScaleLengths(double factor)
{
    for (Profile& profile : set_.profiles) {
        profile.sampleLength *= factor;
        profile.lastSampleLength *= factor;
    }
}

} // namespace hx::region
