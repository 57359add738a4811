#include "host/sets/plane_table.h"

#include <array>
#include <bit>
#include <limits>
#include <numeric>
#include <utility>

namespace hx::host {
namespace {

/// Homes this close count as one, since the lines of the table between them are at hand.
constexpr int kNearBits = 6;
/// The digits of a sort by home, whose counts and open lines stay within the cache.
constexpr int kDigitBits = 11;

/// The grid's box holds at most this many cells for each plane, and a few more.
constexpr std::int64_t kCellsPerPlane = 4;
constexpr std::int64_t kSpareCells = 64;

/// The dimensions as the grid counts its cells: the fastest in the order that the set's planes are
/// walked first, so that a walk runs through the grid.
constexpr hxSetDimension kCellOrder[] = {hxsdZ,     hxsdScanPosition, hxsdSite,   hxsdTime,
                                         hxsdUser1, hxsdUser2,        hxsdChannel};

/// Probing stays short while at most 7 of 8 slots are used.
bool IsCrowded(std::size_t size, std::size_t capacity)
{
    return size * 8 > capacity * 7;
}

std::uint64_t HashOf(const SetVector& location)
{
    std::uint64_t hash = 0;
    for (const LONG index : location)
        hash = (hash ^ std::uint32_t(index)) * 0x9E3779B97F4A7C15u;
    return hash ^ (hash >> 29);
}

} // namespace

void PlaneTable::Reserve(std::size_t more)
{
    // The grid grows with its box, which no count foretells.
    const std::size_t needed = size_ + more;
    if (!grid_ && IsCrowded(needed, SlotCount()))
        Rehash(needed + needed / 7 + 1);
}

PlaneEntry& PlaneTable::operator[](const SetVector& location)
{
    // The one plane of most sets, in a box of that one cell.
    if (grid_ && cellCount_ <= 1 && location == SetVector{}) {
        if (cellCount_ == 0) {
            box_ = kOnePlane;
            cellCount_ = 1;
        }
        if (!oneCellUsed_) {
            oneCellUsed_ = true;
            ++size_;
            oneCell_ = PlaneEntry{};
        }
        return oneCell_;
    }
    if (grid_) {
        std::int64_t cell = CellOf(location);
        if (cell < 0) {
            Cover(location);
            cell = grid_ ? CellOf(location) : -1;
        }
        if (cell >= 0) {
            if (!CellUsed(std::size_t(cell))) {
                MarkCellUsed(std::size_t(cell));
                ++size_;
                Cells()[cell] = PlaneEntry{};
            }
            return Cells()[cell];
        }
    }
    if (IsCrowded(size_ + 1, SlotCount()))
        Rehash((size_ + 1) * 2 + 8);
    Tables& tables = *tables_;
    for (std::size_t i = Home(location);; i = i + 1 == tables.slots.size() ? 0 : i + 1) {
        Slot& slot = tables.slots[i];
        if (!tables.used[i]) {
            tables.used[i] = true;
            ++size_;
            slot.location = location;
            slot.entry = PlaneEntry{};
            return slot.entry;
        }
        if (slot.location == location)
            return slot.entry;
    }
}

const PlaneEntry* PlaneTable::Find(const SetVector& location) const
{
    if (grid_) {
        const std::int64_t cell = CellOf(location);
        return cell >= 0 && CellUsed(std::size_t(cell)) ? &Cells()[cell] : nullptr;
    }
    if (SlotCount() == 0)
        return nullptr;
    const Tables& tables = *tables_.Peek();
    for (std::size_t i = Home(location);; i = i + 1 == tables.slots.size() ? 0 : i + 1) {
        if (!tables.used[i])
            return nullptr;
        if (tables.slots[i].location == location)
            return &tables.slots[i].entry;
    }
}

void PlaneTable::SortByHome(std::vector<Addition>& additions) const
{
    // Least significant digit first, each pass keeping the order of the last among equal digits.
    constexpr std::uint32_t kDigitMask = (1u << kDigitBits) - 1;
    const int homeBits = int(std::bit_width(SlotCount()));
    std::vector<Addition> sorted(additions.size());
    for (int shift = kNearBits; shift < homeBits; shift += kDigitBits) {
        const auto digit = [shift](const Addition& addition) {
            return addition.home >> shift & kDigitMask;
        };
        std::array<std::uint32_t, kDigitMask + 2> starts{};
        for (const Addition& addition : additions)
            ++starts[digit(addition) + 1];
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        for (const Addition& addition : additions)
            sorted[starts[digit(addition)]++] = addition;
        additions.swap(sorted);
    }
}

std::optional<PlaneTable::GridWalk> PlaneTable::WalkInGrid(const SetVector& origin,
                                                           const SetVector& extents,
                                                           std::span<const hxSetDimension> order,
                                                           std::uint32_t count)
{
    if (count == 0 || order.size() != std::size(kCellOrder))
        return std::nullopt;
    SetVector last = origin;
    for (const hxSetDimension d : kCellOrder)
        last[d] = origin[d] + extents[d] - 1;
    // As AddInOrder does: the far corner first, which the box then holds at once.
    if (grid_ && CellOf(last) < 0)
        Cover(last, count);
    if (!grid_ || CellOf(origin) < 0 || CellOf(last) < 0)
        return std::nullopt;
    GridWalk walk{.firstCell = CellOf(origin), .strides = {}};
    std::int64_t stride = 1;
    for (const hxSetDimension d : kCellOrder) {
        walk.strides[d] = stride;
        stride *= box_[d];
    }
    return walk;
}

std::size_t PlaneTable::Home(const SetVector& location) const
{
    // The high bits of the product spread the hash over any size of table.
    return std::size_t((unsigned __int128)HashOf(location) * SlotCount() >> 64);
}

std::int64_t PlaneTable::CellOf(const SetVector& location) const
{
    std::int64_t cell = 0;
    for (std::size_t i = std::size(kCellOrder); i-- > 0;) {
        const hxSetDimension d = kCellOrder[i];
        if (location[d] < 0 || location[d] >= box_[d])
            return -1;
        cell = cell * box_[d] + location[d];
    }
    return cell;
}

SetVector PlaneTable::LocationOfCell(std::size_t cell) const
{
    SetVector location{};
    for (const hxSetDimension d : kCellOrder) {
        location[d] = LONG(cell % std::size_t(box_[d]));
        cell /= std::size_t(box_[d]);
    }
    return location;
}

void PlaneTable::Cover(const SetVector& location, std::size_t coming)
{
    // The first plane of most sets lies at the origin, and the box of that one cell has nothing
    // to lay out.
    if (cellCount_ == 0 && location == SetVector{}) {
        box_ = kOnePlane;
        cellCount_ = 1;
        return;
    }
    // Each length that grows at least doubles, so that a box filled one plane at a time is laid
    // out anew only as often as a vector grows.
    SetVector box = box_;
    std::int64_t cells = 1;
    bool fits = true;
    for (const hxSetDimension d : kCellOrder) {
        if (location[d] < 0)
            fits = false;
        else if (location[d] >= box[d])
            box[d] = LONG(std::min<std::int64_t>(
                std::max<std::int64_t>(location[d] + std::int64_t{1}, std::int64_t{box[d]} * 2),
                std::numeric_limits<LONG>::max()));
        if (box[d] == 0)
            box[d] = 1;
        cells *= box[d];
        fits = fits && cells <= kCellsPerPlane * std::int64_t(size_ + coming) + kSpareCells;
        if (!fits)
            break;
    }
    if (fits) {
        Relay(box);
        return;
    }
    // The planes are too far apart for a grid: they move to the flat table.
    std::vector<std::pair<SetVector, PlaneEntry>> planes;
    planes.reserve(size_);
    ForEach([&](const SetVector& at, const PlaneEntry& entry) { planes.emplace_back(at, entry); });
    grid_ = false;
    tables_.Reset();
    cellCount_ = 0;
    oneCellUsed_ = false;
    size_ = 0;
    Rehash((planes.size() + 1) * 2 + 8);
    for (const auto& [at, entry] : planes)
        (*this)[at] = entry;
}

void PlaneTable::MarkCellUsed(std::size_t cell)
{
    if (IsOneCell())
        oneCellUsed_ = true;
    else
        tables_->used[cell] = true;
}

void PlaneTable::Relay(const SetVector& box)
{
    PlaneTable laid;
    laid.box_ = box;
    std::size_t cells = 1;
    for (const LONG length : box)
        cells *= std::size_t(length);
    laid.cellCount_ = cells;
    if (!laid.IsOneCell()) {
        laid.tables_->cells.resize(cells);
        laid.tables_->used.resize(cells);
    }
    ForEach([&](const SetVector& location, const PlaneEntry& entry) {
        const auto cell = std::size_t(laid.CellOf(location));
        laid.Cells()[cell] = entry;
        laid.MarkCellUsed(cell);
    });
    box_ = box;
    tables_ = std::move(laid.tables_);
    cellCount_ = laid.cellCount_;
    oneCell_ = laid.oneCell_;
    oneCellUsed_ = laid.oneCellUsed_;
}

void PlaneTable::Rehash(std::size_t capacity)
{
    Tables& tables = *tables_;
    const std::vector<Slot> slots = std::exchange(tables.slots, std::vector<Slot>(capacity));
    const std::vector<std::uint8_t> used =
        std::exchange(tables.used, std::vector<std::uint8_t>(capacity));
    size_ = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (used[i])
            (*this)[slots[i].location] = slots[i].entry;
    }
}

} // namespace hx::host
