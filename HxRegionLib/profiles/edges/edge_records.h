#pragma once

#include "HxRegionLib/profiles/edges/detection.h"
#include "HxRegionLib/profiles/edges/edge_placer.h"
#include "HxRegionLib/profiles/edges/weighting.h"

#include <array>
#include <functional>
#include <optional>

namespace hx::region {

/// The forms in which an edge can be shown as a feature.
enum EdgeOutput : size_t { kEdgePoints, kTicMarks };

struct ProfileEdge {
    EdgePlace place;
    /// The sample that the edge falls in.
    int32_t sample = 0;
    /// hxProfileEdgesEdgeAttributes.
    int32_t attributes = 0;
    /// For each EdgeOutput, the edge's feature in the collection that is kept; 0 for none.
    std::array<uint32_t, 2> featureIds = {};
};

/// One profile and its edges.
struct ProfileEdgeRecord {
    Profile profile = {};
    /// In ascending order of distance, no two at the same.
    std::vector<ProfileEdge> edges = {};
    /// The profile as it was when it got these edges.
    Profile edgesOn = {};

    /// None until the profile has been weighted.
    SharedArray<double> weighted = {};
    /// The values that were weighted, and the weights that were searched; none to have it redone.
    SharedArray<double> weightedFrom = {};
    SharedArray<double> searched = {};
    /// The level of that search.
    double level = 0;
};

/// How weighted profiles are searched.
struct EdgeSearch {
    DetectionSettings detection;
    double maxWeight;
    double hotspotFraction;
    bool clearPlacedEdges;
};

/// What has happened to the edges, for those who show them.
struct EdgeChanges {
    std::vector<ProfileEdge> removed;
    /// The profiles that have new edges.
    std::vector<int32_t> grown;

    bool Any() const { return !removed.empty() || !grown.empty(); }
};

/// The edges of a set of profiles. Work whose input has not changed is not done again.
class EdgeRecords {
public:
    size_t Count() const { return records_.size(); }
    const ProfileEdgeRecord& At(size_t index) const { return records_.at(index); }
    Closure GetClosure() const { return closure_; }
    Scale GetScale() const { return scale_; }
    ProfileRange Range() const { return range_; }

    /// Takes over new profiles. A record stays with its feature and goes with it, and the options
    /// say when it loses its edges.
    void Follow(const ProfileSet& set, hxProfileEdgesOptionFlags options);
    /// Takes their edges from the records that have become useless, and has them searched again.
    void ClearWhere(const std::function<bool(const ProfileEdgeRecord&)>& isUseless);

    void ForgetWeighting();
    void ForgetSearches();

    void Weigh(size_t index, size_t channel, const EdgeWeighting& weighting);
    /// Takes a weight for each sample, and tells whether they are new.
    bool SetWeighted(size_t index, ProfileSpan weights);
    void SetLevel(size_t index, double level) { records_.at(index).level = level; }
    /// Replaces the edges that were found before.
    void Search(size_t index, const EdgeSearch& search);

    /// One word of attributes serves for all. Returns how many distances had no edge yet.
    size_t Add(size_t index, std::span<const double> distances,
               std::span<const int32_t> attributes);
    /// The position of the nearest edge within the tolerance; of two, the later.
    std::optional<size_t> Nearest(size_t index, double distance, double tolerance) const;
    void Remove(size_t index, size_t position);
    size_t RemoveAll(size_t index);

    /// Does nothing if the edge has gone.
    void SetFeatureId(size_t index, double distance, EdgeOutput output, uint32_t id);
    /// Those since the last call.
    EdgeChanges TakeChanges() { return std::exchange(changes_, {}); }

private:
    template <class Test>
    size_t RemoveIf(ProfileEdgeRecord& record, Test test);

    std::vector<ProfileEdgeRecord> records_;
    Closure closure_ = Closure::Open;
    Scale scale_;
    ProfileRange range_ = ProfileSet().range;
    EdgeChanges changes_;
};

} // namespace hx::region
