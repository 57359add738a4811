#include "HxAlignLib/alignment/user_tile_shifts.h"

#include "platform/base/numeric.h"

#include <cstring>

namespace hx::align {
namespace {

/// The difference of the truncated k-fold and (k - 1)-fold steps, so that the steps of pairs 1 to
/// k add up to the truncated k-fold step.
std::int32_t Step(std::int32_t k, float step)
{
    return Truncate(double(float(k) * step)) - Truncate(double(float(k - 1) * step));
}

} // namespace

std::int32_t UserTileAlgorithm::AlignPair(const api::ImageData&, const api::ImageData&, bool, bool,
                                          bool, std::int32_t position)
{
    ClearResults();
    const std::int32_t tiles = tiles_.TileCount();
    const std::int16_t columns = std::max<std::int16_t>(tiles_.Columns(), 1);
    Shift shift;
    if (position < tiles) {
        // A fraction is spread along each row alike, so that the tiles of a column line up: by
        // the cell's number it fell on other columns in every row.
        const std::int32_t column = position % columns;
        shift = {Step(column, steps_[0]), Step(column, steps_[1])};
    } else {
        const auto row = std::int16_t((position - tiles) / columns);
        shift = {Step(row, steps_[2]), Step(row, steps_[3])};
    }
    results_.shifts.push_back(shift);
    results_.shiftRanks.push_back(1.0f);
    return 0;
}

float* UserTileAlgorithm::Setting(std::int16_t id)
{
    return id >= kRowStepX && id <= kColumnStepY ? &steps_[id - kRowStepX] : nullptr;
}

std::int32_t UserTileAlgorithm::GetParameter(std::int16_t id, void* value) const
{
    if (id < kRowStepX || id > kColumnStepY)
        return status::kBadArgument;
    std::memcpy(value, &steps_[id - kRowStepX], sizeof(float));
    return 0;
}

std::int32_t UserTileAlgorithm::SetParameter(std::int16_t id, const void* value)
{
    float* setting = Setting(id);
    if (!setting)
        return status::kBadArgument;
    std::memcpy(setting, value, sizeof(float));
    return 0;
}

} // namespace hx::align
