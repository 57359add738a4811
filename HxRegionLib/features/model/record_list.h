#pragma once

#include "HxRegionLib/features/model/feature_record.h"

namespace hx::region {

/// The records of a collection, in an array that keeps a gap where the last one was erased. Erasing
/// one after the other in either direction, as scripts and overlays do, then takes linear time.
class RecordList {
public:
    RecordList() = default;
    explicit RecordList(std::vector<FeatureRecord> records) : slots_(std::move(records)) {}

    int32_t Size() const { return static_cast<int32_t>(slots_.size()) - gapSize_; }

    FeatureRecord& operator[](int32_t index)
    {
        return slots_[index < gapStart_ ? index : index + gapSize_];
    }

    void Append(FeatureRecord record) { slots_.push_back(std::move(record)); }
    void Erase(int32_t index);

    /// Erases the flagged records in one pass, which erasing them one by one would not be.
    void EraseFlagged(const FeatureFlags& flags);

private:
    void MoveGapTo(int32_t index);

    std::vector<FeatureRecord> slots_;
    int32_t gapStart_ = 0;
    int32_t gapSize_ = 0;
};

} // namespace hx::region
