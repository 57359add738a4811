#include "host/operators/median_of_ranks.h"

#include "host/operators/sample_grid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace hx::host {
namespace {

/// The side of the tiles, which with the margin that a window of 31 needs keeps a tile's ranks and
/// their counts within the processor's second-level cache, however large the image.
constexpr int kTile = 128;

/// How many samples of each rank a window holds, with sums over blocks of ranks and over blocks of
/// those blocks, so that the sample at a given position is found in three short scans. Counts
/// wrap, so that a change of -n is the change of `Count(-n)`.
template <class Count>
class RankCounts {
public:
    explicit RankCounts(std::size_t ranks)
    {
        while ((std::size_t{1} << (3 * bits_)) < ranks)
            ++bits_;
        fine_.assign(ranks, 0);
        blocks_.assign((ranks >> bits_) + 1, 0);
        groups_.assign((ranks >> (2 * bits_)) + 1, 0);
    }

    void Change(std::uint32_t rank, Count change)
    {
        fine_[rank] += change;
        blocks_[rank >> bits_] += change;
        groups_[rank >> (2 * bits_)] += change;
    }

    /// The rank of the sample that has `position` samples before it.
    std::uint32_t Find(Count position) const
    {
        const auto scan = [&position](const std::vector<Count>& counts, std::size_t index) {
            for (; position >= counts[index]; ++index)
                position -= counts[index];
            return index;
        };
        const std::size_t group = scan(groups_, 0);
        const std::size_t block = scan(blocks_, group << bits_);
        return std::uint32_t(scan(fine_, block << bits_));
    }

private:
    int bits_ = 1;
    std::vector<Count> fine_;
    std::vector<Count> blocks_;
    std::vector<Count> groups_;
};

/// A key whose order as an unsigned number is the order of the samples, NaN last. Equal samples,
/// such as 0 and -0 or two NaN, have equal keys.
std::uint64_t OrderKey(double value)
{
    if (std::isnan(value))
        return ~std::uint64_t{0};
    // Adding 0 makes -0 into 0.
    const auto bits = std::bit_cast<std::uint64_t>(value + 0.0);
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    return bits & kSign ? ~bits : bits | kSign;
}

/// The rank of each sample of a region among the distinct values there, in ascending order.
class RegionRanking {
public:
    void Rank(std::span<const double> region)
    {
        order_.resize(region.size());
        for (std::size_t i = 0; i < region.size(); ++i)
            order_[i] = {OrderKey(region[i]), std::uint32_t(i)};
        SortByKey();
        values_.clear();
        ranks_.resize(region.size());
        for (std::size_t i = 0; i < order_.size(); ++i) {
            if (i == 0 || order_[i].key != order_[i - 1].key)
                values_.push_back(region[order_[i].index]);
            ranks_[order_[i].index] = std::uint32_t(values_.size() - 1);
        }
    }

    const std::uint32_t* Ranks() const { return ranks_.data(); }
    std::size_t DistinctValues() const { return values_.size(); }
    double Value(std::uint32_t rank) const { return values_[rank]; }

private:
    struct Keyed {
        std::uint64_t key;
        std::uint32_t index;
    };

    /// A stable sort by one byte of the keys after another, from the lowest, leaving out the
    /// bytes that all keys share: samples that floats or integers hold leave most of the low
    /// half of a double's key alike.
    void SortByKey()
    {
        constexpr int kBytes = sizeof(std::uint64_t);
        std::array<std::array<std::uint32_t, 256>, kBytes> counts{};
        for (const Keyed& keyed : order_)
            for (int byte = 0; byte < kBytes; ++byte)
                ++counts[byte][(keyed.key >> (8 * byte)) & 255];
        spare_.resize(order_.size());
        for (int byte = 0; byte < kBytes; ++byte) {
            std::array<std::uint32_t, 256>& starts = counts[byte];
            if (starts[(order_[0].key >> (8 * byte)) & 255] == order_.size())
                continue;
            std::uint32_t start = 0;
            for (std::uint32_t& count : starts)
                start += std::exchange(count, start);
            for (const Keyed& keyed : order_)
                spare_[starts[(keyed.key >> (8 * byte)) & 255]++] = keyed;
            std::swap(order_, spare_);
        }
    }

    std::vector<Keyed> order_;
    std::vector<Keyed> spare_;
    std::vector<double> values_;
    std::vector<std::uint32_t> ranks_;
};

/// The samples from (left, top) on, `width` x `height` of them, reflected beyond the edges.
void GatherRegion(const Grid<const double>& source, int left, int top, int width, int height,
                  std::vector<double>& region)
{
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i)
        columns[std::size_t(i)] = ReflectedIndex(left + i, source.width);
    region.resize(std::size_t(width) * height);
    double* out = region.data();
    for (int j = 0; j < height; ++j) {
        const double* row = source.Row(ReflectedIndex(top + j, source.height));
        for (const int column : columns)
            *out++ = row[column];
    }
}

/// Gives every pixel of `medians` its median, moving the window by one pixel a step: along the
/// rows, right and then left, and down at each row's end. `across(x, y, step)` moves it from (x, y)
/// by `step` along the row, `down(x, y)` from (x, y) to the row below.
template <typename Median, typename Across, typename Down>
void Snake(const Grid<double>& medians, Median median, Across across, Down down)
{
    int x = 0;
    for (int y = 0;; ++y) {
        const int step = y % 2 == 0 ? 1 : -1;
        const int end = step > 0 ? medians.width - 1 : 0;
        double* out = medians.Row(y);
        for (;; x += step) {
            out[x] = median();
            if (x == end)
                break;
            across(x, y, step);
        }
        if (y + 1 == medians.height)
            return;
        down(x, y);
    }
}

/// The medians of one tile, from the ranks of its region, which reaches `size - 1` columns and
/// rows beyond it.
void MedianOfTile(const RegionRanking& ranking, int size, const Grid<double>& medians)
{
    const int regionWidth = medians.width + size - 1;
    const auto middle = std::uint32_t(std::uint64_t(size) * size / 2);
    RankCounts<std::uint32_t> counts(ranking.DistinctValues());
    // Adds or removes a row (step 1) or a column (step regionWidth) of the window's samples.
    const auto change = [&](int x, int y, int step, std::uint32_t change) {
        const std::uint32_t* rank = ranking.Ranks() + std::ptrdiff_t(y) * regionWidth + x;
        for (int i = 0; i < size; ++i, rank += step)
            counts.Change(*rank, change);
    };
    constexpr std::uint32_t kAdd = 1;
    constexpr std::uint32_t kRemove = ~std::uint32_t{0};
    for (int y = 0; y < size; ++y)
        change(0, y, 1, kAdd);
    Snake(
        medians, [&] { return ranking.Value(counts.Find(middle)); },
        [&](int x, int y, int step) {
            change(step > 0 ? x : x + size - 1, y, regionWidth, kRemove);
            change(step > 0 ? x + size : x - 1, y, regionWidth, kAdd);
        },
        [&](int x, int y) {
            change(x, y, 1, kRemove);
            change(x, y + size, 1, kAdd);
        });
}

/// How many times a window of `size` positions reaches each of `count` samples along one axis,
/// where beyond the ends they reflect, d c b a | a b c d, over and over as far as it reaches.
class ReflectedReach {
public:
    ReflectedReach(std::int64_t start, std::int64_t size, int count)
        : start_(start), size_(size), count_(count)
    {
        // Each period of 2 x count positions reaches every sample twice.
        const std::int64_t period = 2 * std::int64_t(count);
        times_.assign(std::size_t(count), std::uint64_t(size / period) * 2);
        for (std::int64_t i = 0; i < size % period; ++i)
            ++times_[Reflected(start + i)];
    }

    std::uint64_t Times(int index) const { return times_[std::size_t(index)]; }

    /// Moves the window by one position forward (1) or back (-1). Returns the sample that it
    /// reaches once less and the one that it reaches once more.
    std::pair<int, int> Move(int step)
    {
        const int left = Reflected(step > 0 ? start_ : start_ + size_ - 1);
        start_ += step;
        const int reached = Reflected(step > 0 ? start_ + size_ - 1 : start_);
        --times_[std::size_t(left)];
        ++times_[std::size_t(reached)];
        return {left, reached};
    }

private:
    int Reflected(std::int64_t position) const
    {
        const std::int64_t period = 2 * std::int64_t(count_);
        std::int64_t index = position % period;
        if (index < 0)
            index += period;
        return int(index < count_ ? index : period - 1 - index);
    }

    std::int64_t start_;
    std::int64_t size_;
    int count_;
    std::vector<std::uint64_t> times_;
};

/// The medians of one tile, from the ranks of the whole image, whose samples a window larger than
/// it reaches many times over: each is counted as often as the window reaches it. The window
/// of the tile's first pixel starts at (left, top), which may lie far beyond the image.
void MedianOfTileByReach(const RegionRanking& ranking, const Grid<const double>& image,
                         std::int64_t left, std::int64_t top, std::int64_t size,
                         const Grid<double>& medians)
{
    ReflectedReach columns(left, size, image.width);
    ReflectedReach rows(top, size, image.height);
    RankCounts<std::uint64_t> counts(ranking.DistinctValues());
    const auto rank = [&](int x, int y) {
        return ranking.Ranks()[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
    };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            counts.Change(rank(x, y), rows.Times(y) * columns.Times(x));
    // Moves the counts of the samples of one column or row to another, as often as the window
    // reaches each of them along the other axis.
    const auto move = [&](std::pair<int, int> change, const ReflectedReach& across, int count,
                          auto at) {
        if (change.first == change.second)
            return;
        for (int i = 0; i < count; ++i)
            if (const std::uint64_t times = across.Times(i)) {
                counts.Change(at(change.first, i), 0 - times);
                counts.Change(at(change.second, i), times);
            }
    };
    const auto inColumn = [&](int x, int y) { return rank(x, y); };
    const auto inRow = [&](int y, int x) { return rank(x, y); };
    const std::uint64_t middle = std::uint64_t(size) * std::uint64_t(size) / 2;
    Snake(
        medians, [&] { return ranking.Value(counts.Find(middle)); },
        [&](int, int, int step) { move(columns.Move(step), rows, image.height, inColumn); },
        [&](int, int) { move(rows.Move(1), columns, image.width, inRow); });
}

} // namespace

void MedianOfRanks(const Grid<double>& samples, int size)
{
    // The tiles read the samples as they were, beside the medians that replace them.
    const OwnedGrid<double> source(samples.width, samples.height);
    for (int y = 0; y < samples.height; ++y)
        std::copy(samples.Row(y), samples.Row(y) + samples.width, source->Row(y));
    const int before = size / 2;
    // A window wider than the image reaches its samples many times over, and a tile's region
    // would hold each of them as often: past the size of the image, the samples are ranked once
    // and counted as often as the window reaches them.
    const auto reach = [&](int count) { return std::uint64_t(std::min(kTile, count)) + size - 1; };
    const bool byReach = reach(samples.width) * reach(samples.height) >
                         std::uint64_t(samples.width) * std::uint64_t(samples.height);
    std::vector<double> region;
    RegionRanking ranking;
    if (byReach)
        ranking.Rank(source.Values());
    for (int top = 0; top < samples.height; top += kTile)
        for (int left = 0; left < samples.width; left += kTile) {
            const int width = std::min(kTile, samples.width - left);
            const int height = std::min(kTile, samples.height - top);
            const Grid<double> medians{samples.Row(top) + left, width, height, samples.stride};
            if (byReach) {
                MedianOfTileByReach(ranking, *source, left - before, top - before, size, medians);
                continue;
            }
            GatherRegion(*source, left - before, top - before, width + size - 1, height + size - 1,
                         region);
            ranking.Rank(region);
            MedianOfTile(ranking, size, medians);
        }
}

} // namespace hx::host
