/*
 * Connects an image to an external storage and reads whole frames, or areas at a reduced scale,
 * from it. The constructor opens and checks the storage and registers as its user, moves hand that
 * use on, and the destructor gives it up. Reading takes two steps: QueryRegion settles region,
 * scale and size with the storage, then ReadRegion fills memory with exactly those values.
 * ReadArea finally picks the pixels that fit the requested ratio.
 */
#include "host/images/storage_source.h"

#include "common/values/arrays.h"
#include "common/values/geometry.h"
#include "interfaces/host/errors.h"
#include "platform/base/flags.h"

namespace hx::host {

StorageSource::StorageSource(api::ImageStorage storage, const FrameStore& frames)
    : storage_(std::move(storage))
{
    // Outside the try block, since a storage that did not open needs no closing.
    Require(storage_.Open(), hxheFrameUnavailable, "The storage cannot be opened.");
    try {
        capabilities_ = storage_.GetCapabilities();
        Require(HasAny(capabilities_, hxiscReadRegions), hxheFrameUnavailable,
                "The storage cannot read pixels.");
        LONG width = 0;
        LONG height = 0;
        storage_.GetDimensions(width, height, frameCount_);
        Require(width == frames.Width() && height == frames.Height(), hxheSizesDiffer,
                "The frames of the storage are not of the image's size.");
        bounds_ = frames.Bounds();
        // The last step, so that a source that fails a check never counts as a user. The
        // destructor does not run after a throwing constructor, which is why the handler closes
        // the storage itself.
        storage_.DoCommand(hxiscfAddUser, Variant());
    } catch (...) {
        // An image that cannot use the storage must not keep its file open.
        ToHResult([&] { storage_.Close(); });
        // ToHResult has absorbed any failure to close, so the caller sees the original error.
        throw;
    }
}

StorageSource::StorageSource(StorageSource&& other) noexcept
    : storage_(std::move(other.storage_)),
      capabilities_(other.capabilities_),
      bounds_(other.bounds_),
      frameCount_(other.frameCount_)
{
}

StorageSource& StorageSource::operator=(StorageSource&& other) noexcept
{
    // Without this test, assigning a source to itself would move its storage into `ended` and
    // release it.
    if (this != &other) {
        // Holds the former storage until the block ends, and its destructor then releases it,
        // after the new one has been taken over.
        const StorageSource ended(std::move(*this));
        storage_ = std::move(other.storage_);
        capabilities_ = other.capabilities_;
        bounds_ = other.bounds_;
        frameCount_ = other.frameCount_;
    }
    return *this;
}

StorageSource::~StorageSource()
{
    // True of sources that were default-constructed or moved from.
    if (!storage_)
        return;
    // Nothing was written, so a failure to close loses nothing.
    ToHResult([&] { storage_.DoCommand(hxiscfReleaseUser, Variant()); });
}

bool StorageSource::ReadsAreas() const
{
    // Partial rows or partial columns alone do not suffice, but levels do without either.
    return HasAll(capabilities_, hxiscPartialRows | hxiscPartialColumns) || HasLevels();
}

bool StorageSource::HasLevels() const
{
    return HasAny(capabilities_, hxiscAnyScale | hxiscFixedLevels);
}

std::optional<HXU::tCHxPoint<double>> StorageSource::LevelScale(ULONG command,
                                                                HXU::tCHxPoint<double> ratio) const
{
    const Variant answer = storage_.DoCommand(command, HXU::MakeArray({ratio.x, ratio.y}));
    // Any answer other than an array means that there is no such level.
    if (!(Dereferenced(answer).vt & VT_ARRAY))
        return std::nullopt;
    const std::vector<double> level = HXU::ToVector<double>(answer);
    // Written as a negated comparison so that NaN is refused too. An answer of 2 and 2 passes,
    // while 0.5 and 1 does not.
    if (level.size() < 2 || !(level[0] >= 1 && level[1] >= 1))
        return std::nullopt;
    return HXU::tCHxPoint<double>{level[0], level[1]};
}

bool StorageSource::WritesWholeFrames() const
{
    return HasAny(capabilities_, hxiscWritesWholeRegions);
}

void StorageSource::ReadFrame(int frame, const Plane& target) const
{
    if (frame >= frameCount_) {
        // Otherwise the caller has already cleared the target, as WritesWholeFrames tells it to.
        if (WritesWholeFrames())
            ClearPixels(target);
        return;
    }
    const PixelRect whole = target.Bounds();
    PixelRect region = whole;
    LONG count = 1;
    double scaleX = 1;
    double scaleY = 1;
    LONG width = 0;
    LONG height = 0;
    const bool accepted = storage_.QueryRegion(
        frame, count, region.left, region.top, region.right, region.bottom, /*maxFrames*/ 1,
        whole.left, whole.top, whole.right, whole.bottom, scaleX, scaleY, width, height);
    // QueryRegion may change what it is given. ReadRegion gets an address but no size, so anything
    // other than the target's exact size has to be refused before it writes.
    Require(accepted && count == 1 && width == target.width && height == target.height,
            hxheFrameUnavailable);
    storage_.ReadRegion(target.Row(0), frame, count, region.left, region.top, region.right,
                        region.bottom, scaleX, scaleY);
}

namespace {

/// For each cell of the ratio along one axis of the area, the delivered pixel that holds the
/// cell's middle. The delivered pixels begin at `first` of a level of scale `scale`.
std::vector<int> Picks(LONG areaFirst, LONG areaLast, double ratio, LONG first, double scale,
                       int delivered)
{
    // The conversions work on rectangles, so the axis is passed as left and right, with 0 and a
    // ratio of 1 for the other one.
    const HXU::tCHxRect<LONG> area{areaFirst, 0, areaLast, 0};
    const HXU::tCHxRect<LONG> cells = HXU::RectIntToDouble(area, {ratio, 1});
    std::vector<int> picks;
    picks.reserve(std::size_t(cells.Width()));
    for (LONG cell = cells.left; cell <= cells.right; ++cell) {
        // A cell at the edge may reach beyond the area, and its middle is then moved back inside.
        const LONG middle = std::clamp(HXU::RectDoubleToInt({cell, 0, cell, 0}, {ratio, 1}).left,
                                       areaFirst, areaLast);
        // From a full-size position to a pixel of the level, counted from the first one delivered.
        // With ratio 4 and scale 2, neighbouring cells pick pixels two apart.
        const LONG pixel = HXU::RectIntToDouble({middle, 0, middle, 0}, {scale, 1}).left - first;
        picks.push_back(int(std::clamp<LONG>(pixel, 0, delivered - 1)));
    }
    return picks;
}

bool IsRun(const std::vector<int>& picks)
{
    // Looks for a pair that does not go up by one: 3, 4, 5 is a run, while 3, 5 and 3, 3 are not.
    return std::ranges::adjacent_find(picks, [](int a, int b) { return b != a + 1; }) ==
           picks.end();
}

} // namespace

Plane StorageSource::ReadArea(int frame, const PixelRect& area, HXU::tCHxPoint<double> ratio,
                              const PixelFormat& format) const
{
    if (frame >= frameCount_)
        return BlackArea(area, ratio, format);
    PixelRect region = area;
    LONG count = 1;
    // Without levels the storage is asked for full size, and the picking below does all of the
    // reduction.
    double scaleX = HasLevels() ? ratio.x : 1;
    double scaleY = HasLevels() ? ratio.y : 1;
    LONG width = 0;
    LONG height = 0;
    const bool accepted = storage_.QueryRegion(
        frame, count, region.left, region.top, region.right, region.bottom, /*maxFrames*/ 1,
        bounds_.left, bounds_.top, bounds_.right, bounds_.bottom, scaleX, scaleY, width, height);
    // The storage may deliver more than the area but not less, and may not enlarge. The sizes must
    // be known before the memory for them is allocated.
    Require(accepted && count == 1 && width >= 1 && height >= 1 && region.Contains(area) &&
                scaleX >= 1 && scaleY >= 1,
            hxheFrameUnavailable, "The storage does not deliver the area.");
    const Plane delivered = Plane::Allocate(width, height, format);
    storage_.ReadRegion(delivered.Row(0), frame, count, region.left, region.top, region.right,
                        region.bottom, scaleX, scaleY);

    // The region in pixels of the level, whose left and top are those of the first delivered
    // pixel.
    const PixelRect first = HXU::RectIntToDouble(region, {scaleX, scaleY});
    const std::vector<int> columns =
        Picks(area.left, area.right, ratio.x, first.left, scaleX, delivered.width);
    const std::vector<int> rows =
        Picks(area.top, area.bottom, ratio.y, first.top, scaleY, delivered.height);
    // Where the level is the ratio, the cells are its pixels, which need no copy.
    if (IsRun(columns) && IsRun(rows)) {
        return delivered.Crop({columns.front(), rows.front(), columns.back(), rows.back()});
    }
    // Picks that skip or repeat pixels, such as 1, 3, 5, have to be gathered one by one.
    return PickPixels(delivered, columns, rows);
}

} // namespace hx::host
