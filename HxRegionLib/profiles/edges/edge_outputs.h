#pragma once

#include "HxRegionLib/profiles/edges/edge_records.h"
#include "common/values/selector.h"
#include "interfaces/HxRegionLib/features.h"
#include "interfaces/host/image.h"

namespace hx::region {

struct TicMarkStyle {
    /// In degrees, counter-clockwise from the direction of the profile.
    double orientation = 90;
    LONG length = 10;
    std::u16string label;
};

/// Shows edges as points and as tic marks, and has the collections that are kept follow them.
///
/// A collection forgets its index of identifiers with every change. Features are therefore looked
/// up, and removed, for all edges of a call at once.
class EdgeOutputs {
public:
    /// Where a new collection goes, and the features whose colour it takes; those may be null.
    struct Surroundings {
        api::Image image;
        api::Features features;
    };

    EdgeOutputs(EdgeRecords& records, const TicMarkStyle& style) : records_(records), style_(style)
    {
    }

    /// A collection of its own with the edges of some profiles.
    api::Features Snapshot(EdgeOutput output, const Surroundings& surroundings,
                           const HXU::CHxSelector& profiles) const;
    /// The collection that is kept, made if need be, with a feature in its place for every edge.
    api::Features Kept(EdgeOutput output, const Surroundings& surroundings);

    void Follow(const EdgeChanges& changes);
    /// Draws the tic marks that are kept anew, after a change of their style.
    void RebuildTicMarks(bool labelChanged);
    void Release() { kept_ = {}; }

private:
    /// A copy, since whoever listens to a collection may change the edges while it is written.
    struct Entry {
        int32_t profile;
        uint32_t sourceId;
        ProfileEdge edge;
    };

    template <class Profiles>
    std::vector<Entry> EntriesOf(const Profiles& profiles) const;
    api::Features Create(EdgeOutput output, const Surroundings& surroundings) const;
    void WriteAllKept(EdgeOutput output);
    void WriteKept(EdgeOutput output, const std::vector<Entry>& entries);
    void Write(const api::Features& target, LONG index, EdgeOutput output,
               const Entry& entry) const;

    EdgeRecords& records_;
    const TicMarkStyle& style_;
    std::array<api::Features, 2> kept_;
};

} // namespace hx::region
