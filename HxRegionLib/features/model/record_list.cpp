/*
 * Erases records either one at a time, by moving the gap next to the record and widening it, or in
 * one pass that closes the gap. Slots inside the gap hold no records, and Size() leaves them out.
 */
#include "HxRegionLib/features/model/record_list.h"

namespace hx::region {

void RecordList::Erase(int32_t index)
{
    MoveGapTo(index);
    slots_[gapStart_ + gapSize_++] = {};
    // With 5 records the third erasure leaves a gap of 3 against 2 records, and the array is cut
    // down to those 2.
    if (gapSize_ > Size()) {
        MoveGapTo(Size());
        slots_.resize(gapStart_);
        gapSize_ = 0;
    }
}

void RecordList::EraseFlagged(const FeatureFlags& flags)
{
    // A record moves only to a slot that was read already: the gap's or one further up.
    int32_t kept = 0;
    for (int32_t index = 0; index < Size(); ++index) {
        if (flags[index])
            continue;
        if (FeatureRecord& record = (*this)[index]; &record != &slots_[kept])
            slots_[kept] = std::move(record);
        ++kept;
    }
    slots_.resize(kept);
    gapStart_ = 0;
    gapSize_ = 0;
}

void RecordList::MoveGapTo(int32_t index)
{
    // Only the records between the gap and the target move, so erasing neighbours in turn moves
    // few. The ranges can overlap, hence the backward move towards higher slots.
    const auto gap = slots_.begin() + gapStart_;
    const auto target = slots_.begin() + index;
    if (gapSize_ > 0 && target < gap)
        std::move_backward(target, gap, gap + gapSize_);
    else if (gapSize_ > 0)
        std::move(gap + gapSize_, target + gapSize_, gap);
    gapStart_ = index;
}

} // namespace hx::region
