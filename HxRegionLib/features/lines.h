#pragma once

#include "HxRegionLib/features/features_face.h"

namespace hx::region {

/// HxLines.
class CHxLines final : public tCHxFeatures<IHxLines> {
public:
    CHxLines() : tCHxFeatures(CLSID_HxLines, hxftEmptyLines) {}

    /// Declares that the one line was drawn from this arc, in pixels. It holds until the line
    /// changes.
    void SetBestFitArcData(const ArcGeometry& arc)
    {
        arc_ = arc;
        arcRevision_ = Data().Revision();
    }

    /// Null unless it still holds.
    const ArcGeometry* BestFitArcData() const
    {
        return arcRevision_ == Data().Revision() ? &arc_ : nullptr;
    }

private:
    ArcGeometry arc_;
    std::optional<uint64_t> arcRevision_;
};

} // namespace hx::region
