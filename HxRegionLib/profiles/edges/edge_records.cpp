/*
 * Holds the edges of each profile, sorted by distance, and collects what was added or removed in
 * changes_ until TakeChanges fetches it. Follow takes over new profiles, Weigh or SetWeighted
 * supplies the weights, and Search, which needs them, turns their peaks into edges. Weigh and
 * Search compare arrays with those of the last run to skip repeated work.
 */
#include "HxRegionLib/profiles/edges/edge_records.h"

#include "platform/base/flags.h"

#include <unordered_map>

namespace hx::region {
namespace {

// A search replaces the edges without this flag, also those from Add whose attributes lack it.
bool IsPlaced(const ProfileEdge& edge)
{
    return HasAny(edge.attributes, hxpeeaAddedEdgeFlag);
}

bool AnyEdge(const ProfileEdge&)
{
    return true;
}

double DistanceOf(const ProfileEdge& edge)
{
    return edge.place.distance;
}

// A weight of 3 with a maximum of 4 gives 75. A maximum of 0 gives 0 instead of a division by
// zero, and the clamp keeps the result within the range of the quality mask.
int32_t Quality(double weight, double maxWeight)
{
    const int32_t percent = maxWeight == 0 ? 0 : Saturate(weight / maxWeight * 100);
    return std::clamp<int32_t>(percent, 0, hxpeeaEdgeQualityMask);
}

int32_t SampleAt(const Profile& profile, double distance)
{
    if (profile.sampleLength == 0)
        return 0;
    return std::min(Saturate(distance / profile.sampleLength), int32_t(profile.sampleCount));
}

/// False when there is an edge at that distance already.
bool Insert(std::vector<ProfileEdge>& edges, const ProfileEdge& edge)
{
    // The match is exact, and the edge already there wins: a found edge does not replace a placed
    // one at the same distance.
    const auto next = std::ranges::lower_bound(edges, DistanceOf(edge), {}, DistanceOf);
    if (next != edges.end() && DistanceOf(*next) == DistanceOf(edge))
        return false;
    edges.insert(next, edge);
    return true;
}

} // namespace

template <class Test>
size_t EdgeRecords::RemoveIf(ProfileEdgeRecord& record, Test test)
{
    // Copied before the erase, because whoever shows the edges needs their feature identifiers.
    std::ranges::copy_if(record.edges, std::back_inserter(changes_.removed), test);
    return std::erase_if(record.edges, test);
}

void EdgeRecords::Follow(const ProfileSet& set, hxProfileEdgesOptionFlags options)
{
    std::vector<ProfileEdgeRecord> old = std::exchange(records_, {});
    std::unordered_map<uint32_t, ProfileEdgeRecord*> orphans(old.size());
    for (ProfileEdgeRecord& record : old)
        orphans.emplace(record.profile.featureId, &record);

    records_.reserve(set.profiles.size());
    for (const Profile& profile : set.profiles) {
        // Extracting hands an old record out only once; a second profile with the same feature id
        // starts with an empty record.
        const auto found = orphans.extract(profile.featureId);
        records_.push_back(found ? std::exchange(*found.mapped(), {}) : ProfileEdgeRecord());
        records_.back().profile = profile;
    }
    // Records taken over were left empty above, so this reports just the edges of records that no
    // new profile claimed.
    for (ProfileEdgeRecord& record : old)
        RemoveIf(record, AnyEdge);
    closure_ = set.closure;
    scale_ = set.scale;
    range_ = set.range;

    ClearWhere([options](const ProfileEdgeRecord& record) {
        return (HasAny(options, hxpeofAutoClearOnProfileMove) &&
                record.edgesOn.vertices != record.profile.vertices) ||
               (HasAny(options, hxpeofAutoClearOnLuminanceChange) &&
                record.edgesOn.values != record.profile.values);
    });
}

void EdgeRecords::ClearWhere(const std::function<bool(const ProfileEdgeRecord&)>& isUseless)
{
    for (ProfileEdgeRecord& record : records_) {
        if (record.edges.empty() || !isUseless(record))
            continue;
        RemoveIf(record, AnyEdge);
        // Otherwise Search could find the same weights and vertices as before and skip the work.
        record.searched = {};
    }
}

void EdgeRecords::ForgetWeighting()
{
    for (ProfileEdgeRecord& record : records_)
        record.weightedFrom = {};
    ForgetSearches();
}

void EdgeRecords::ForgetSearches()
{
    for (ProfileEdgeRecord& record : records_)
        record.searched = {};
}

void EdgeRecords::Weigh(size_t index, size_t channel, const EdgeWeighting& weighting)
{
    ProfileEdgeRecord& record = records_.at(index);
    // Neither channel nor weighting is compared, so a change of either calls for ForgetWeighting
    // first.
    if (record.weightedFrom != record.profile.values)
        record.weighted = SharedArray(weighting.Apply(record.profile.Channel(channel)));
    record.weightedFrom = record.profile.values;
}

bool EdgeRecords::SetWeighted(size_t index, ProfileSpan weights)
{
    SharedArray<double>& weighted = records_.at(index).weighted;
    if (weighted.Holds(weights))
        return false;
    weighted = SharedArray(weights);
    return true;
}

void EdgeRecords::Search(size_t index, const EdgeSearch& search)
{
    ProfileEdgeRecord& record = records_.at(index);
    const Profile& profile = record.profile;
    // Done before the test below, so placed edges go even when the search itself is skipped.
    if (search.clearPlacedEdges)
        RemoveIf(record, IsPlaced);
    // A feature that was moved along an edge has the same weights, but its edges lie elsewhere.
    if (record.searched == record.weighted && record.edgesOn.vertices == profile.vertices)
        return;

    RemoveIf(record, std::not_fn(IsPlaced));
    const ProfileSpan weights = record.weighted.View();
    const Peaks peaks = DetectEdges(weights, closure_, search.detection, search.maxWeight);
    const EdgePlacer placer(profile, closure_, scale_);
    for (const int32_t sample : peaks.positions) {
        const bool isLast = size_t(sample) + 1 == weights.size();
        // With a sample length of 2 and a hotspot fraction of 0.5, sample 4 gives 4 * 2 + 0.5 * 2
        // = 9. If it is the last and only 1 long, it gives 8.5.
        const double distance =
            sample * profile.sampleLength +
            search.hotspotFraction * (isLast ? profile.lastSampleLength : profile.sampleLength);
        Insert(record.edges,
               {placer.At(distance), sample, Quality(weights[sample], search.maxWeight)});
    }
    if (!peaks.positions.empty())
        changes_.grown.push_back(int32_t(index));
    record.level = peaks.level;
    record.searched = record.weighted;
    record.edgesOn = profile;
}

size_t EdgeRecords::Add(size_t index, std::span<const double> distances,
                        std::span<const int32_t> attributes)
{
    ProfileEdgeRecord& record = records_.at(index);
    const Profile& profile = record.profile;
    // Edges that are already there still belong to the earlier profile, so edgesOn changes only
    // when there are none.
    if (record.edges.empty())
        record.edgesOn = profile;

    const EdgePlacer placer(profile, closure_, scale_);
    size_t added = 0;
    for (size_t i = 0; i < distances.size(); ++i) {
        // Distances past the end are lowered to it: on a profile 10 long, 12 and 15 both become
        // 10, and only the first counts as added.
        added += Insert(record.edges, {placer.At(distances[i]), SampleAt(profile, distances[i]),
                                       attributes[attributes.size() == 1 ? 0 : i]});
    }
    if (added > 0)
        changes_.grown.push_back(int32_t(index));
    return added;
}

std::optional<size_t> EdgeRecords::Nearest(size_t index, double distance, double tolerance) const
{
    const std::vector<ProfileEdge>& edges = At(index).edges;
    // The edges are sorted, so only the two neighbours matter. For edges at 10 and 14, distance 12
    // and tolerance 3, both are 2 away and the later one, at 14, is taken.
    const size_t next = std::ranges::lower_bound(edges, distance, {}, DistanceOf) - edges.begin();
    const bool nextIsNear = next < edges.size() && DistanceOf(edges[next]) <= distance + tolerance;
    const bool previousIsNear = next > 0 && DistanceOf(edges[next - 1]) >= distance - tolerance;
    if (!previousIsNear)
        return nextIsNear ? std::optional(next) : std::nullopt;
    const double behind = distance - DistanceOf(edges[next - 1]);
    return nextIsNear && DistanceOf(edges[next]) - distance <= behind ? next : next - 1;
}

void EdgeRecords::Remove(size_t index, size_t position)
{
    std::vector<ProfileEdge>& edges = records_.at(index).edges;
    changes_.removed.push_back(edges.at(position));
    edges.erase(edges.begin() + position);
}

size_t EdgeRecords::RemoveAll(size_t index)
{
    return RemoveIf(records_.at(index), AnyEdge);
}

void EdgeRecords::SetFeatureId(size_t index, double distance, EdgeOutput output, uint32_t id)
{
    // The profiles or edges may have changed while the feature was written, so the index is
    // checked and the distance has to match exactly.
    if (const auto position = index < Count() ? Nearest(index, distance, 0) : std::nullopt)
        records_[index].edges[*position].featureIds[output] = id;
}

} // namespace hx::region
