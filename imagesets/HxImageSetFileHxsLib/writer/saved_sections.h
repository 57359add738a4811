#pragma once

// What a save keeps of each dimension of a set: all of it, or the section of its active region.

#include "imagesets/HxImageSetFileHxsLib/document/set_names.h"
#include "interfaces/host/set_region.h"

#include <array>
#include <optional>
#include <vector>

namespace hx::imagesets {

/// The indices of one dimension that a narrowed save keeps: a list of values, or a run.
struct SavedSection {
    LONG location = 0;
    LONG extent = 0;
    /// Empty for the run from `location` on.
    std::vector<LONG> values;

    bool Contains(LONG index) const;
    LONG SavedCount() const;
    /// Where an index of the set stands among those saved: clamped into a run; in a list, the
    /// number of listed values below it, which is its place among the entries written in order.
    LONG Remap(LONG index) const;
    /// The smallest and the largest index kept.
    std::pair<LONG, LONG> Span() const;
};

/// The sections of a save, one for each dimension that it narrows.
class SavedRegion {
public:
    /// The whole set.
    SavedRegion() = default;
    /// Narrowed to the sections of the region.
    explicit SavedRegion(const api::SetRegion& region);

    const SavedSection* Of(int kind) const;
    bool Contains(int kind, LONG index) const;
    LONG Remap(int kind, LONG index) const;

private:
    std::array<std::optional<SavedSection>, kDimensionKinds> sections_;
};

} // namespace hx::imagesets
