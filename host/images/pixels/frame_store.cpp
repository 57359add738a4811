#include "host/images/pixels/frame_store.h"

#include "common/values/geometry.h"
#include "interfaces/host/errors.h"
#include "platform/base/numeric.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

namespace hx::host {

FrameStore::FrameStore(int width, int height, int count, const PixelFormat& format,
                       Residence residence)
    : width_(width), height_(height), residence_(residence), format_(format)
{
    format.Validate();
    Require(width >= 1 && height >= 1, E_INVALIDARG, "An image has at least one pixel.");
    Append(count);
}

FrameStore::FrameStore(FrameStore&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      count_(other.count_),
      residence_(other.residence_),
      loaderWritesEveryPixel_(other.loaderWritesEveryPixel_),
      format_(std::move(other.format_)),
      holdings_(std::move(other.holdings_))
{
    TakeSource(other);
}

FrameStore& FrameStore::operator=(FrameStore&& other) noexcept
{
    if (this == &other)
        return *this;
    width_ = other.width_;
    height_ = other.height_;
    count_ = other.count_;
    residence_ = other.residence_;
    loaderWritesEveryPixel_ = other.loaderWritesEveryPixel_;
    format_ = std::move(other.format_);
    holdings_ = std::move(other.holdings_);
    DropSource();
    TakeSource(other);
    return *this;
}

FrameStore::~FrameStore()
{
    DropSource();
}

void FrameStore::DropSource() noexcept
{
    if (sourceKind_ == SourceKind::Loader)
        source_.loader.~Loader();
    else if (sourceKind_ == SourceKind::AreaReader)
        source_.areaReader.~AreaReader();
    sourceKind_ = SourceKind::None;
}

/// Of a store whose own source was dropped.
void FrameStore::TakeSource(FrameStore& other) noexcept
{
    if (other.sourceKind_ == SourceKind::Loader)
        new (&source_.loader) Loader(std::move(other.source_.loader));
    else if (other.sourceKind_ == SourceKind::AreaReader)
        new (&source_.areaReader) AreaReader(std::move(other.source_.areaReader));
    sourceKind_ = other.sourceKind_;
    other.DropSource();
}

void FrameStore::Append(int count)
{
    Require(count >= 1, E_INVALIDARG, "The number of frames must be at least 1.");
    const int total = Narrow<int>(std::int64_t{count_} + count, E_OUTOFMEMORY);
    // The block is reserved when one of its frames is first used, so that describing an image
    // costs nothing.
    if (!IsOnDemand())
        Held().unreserved.emplace(count_, count);
    count_ = total;
}

void FrameStore::TakeFrames(FrameStore& source)
{
    const int total = Narrow<int>(std::int64_t{count_} + source.count_, E_OUTOFMEMORY);
    std::vector<PixelMemory> taken;
    for (int frame = 0; frame < source.count_; ++frame)
        taken.push_back(source.Pixels(frame).memory);
    // Each frame becomes a block of its own, which keeps the block that it lies in alive.
    std::map<int, Block>& blocks = Held().blocks;
    for (int frame = 0; PixelMemory & memory : taken)
        blocks.emplace(count_ + frame++, Block{std::move(memory)});
    count_ = total;
    source.Clear();
}

Plane FrameStore::Pixels(int frame)
{
    Require(frame >= 0 && frame < count_, E_INVALIDARG, "The image has no such frame.");
    if (PixelMemory memory = Resident(frame))
        return PlaneOver(std::move(memory));
    return PlaneOver(IsOnDemand() ? Load(frame) : Reserve(frame));
}

Plane FrameStore::PixelsToWrite(int frame)
{
    Plane pixels = Pixels(frame);
    if (IsOnDemand())
        Held().blocks.emplace(frame, Block{pixels.memory});
    return pixels;
}

void FrameStore::SetLoader(Loader loader, bool writesEveryPixel)
{
    DropSource();
    loaderWritesEveryPixel_ = loader && writesEveryPixel;
    if (loader) {
        new (&source_.loader) Loader(std::move(loader));
        sourceKind_ = SourceKind::Loader;
    }
    if (holdings_) {
        holdings_->loaded.clear();
        holdings_->cache.clear();
    }
}

void FrameStore::SetAreaReader(AreaReader reader)
{
    SetLoader(nullptr);
    if (reader) {
        new (&source_.areaReader) AreaReader(std::move(reader));
        sourceKind_ = SourceKind::AreaReader;
    }
}

Plane FrameStore::Area(int frame, const PixelRect& area, HXU::tCHxPoint<double> ratio) const
{
    Require(frame >= 0 && frame < count_, E_INVALIDARG, "The image has no such frame.");
    if (!HasAreaReader())
        throw std::bad_function_call();
    return source_.areaReader(frame, area, ratio);
}

void FrameStore::Release(int frame)
{
    if (!holdings_)
        return;
    const auto found = holdings_->loaded.find(frame);
    if (found == holdings_->loaded.end())
        return;
    if (const PixelMemory memory = found->second.lock())
        std::erase(holdings_->cache, memory);
}

void FrameStore::OverwriteUnusedFrames()
{
    if (!holdings_)
        return;
    for (const auto& [first, count] : holdings_->unreserved)
        holdings_->toOverwrite.insert(first);
}

void FrameStore::Clear()
{
    count_ = 0;
    holdings_ = nullptr;
    SetLoader(nullptr);
}

FrameStore::Holdings& FrameStore::Held()
{
    if (!holdings_)
        holdings_ = std::make_unique<Holdings>();
    return *holdings_;
}

std::size_t FrameStore::FrameBytes() const
{
    return AffordableSize({std::size_t(width_), std::size_t(height_), format_.BytesPerPixel()});
}

Plane FrameStore::PlaneOver(PixelMemory memory) const
{
    return {std::move(memory), width_, height_, width_ * format_.BytesPerPixel(), format_};
}

PixelMemory FrameStore::Resident(int frame) const
{
    if (!holdings_)
        return nullptr;
    const std::map<int, Block>& blocks = holdings_->blocks;
    const auto after = blocks.upper_bound(frame);
    if (after == blocks.begin())
        return nullptr;
    const auto& [first, block] = *std::prev(after);
    if (frame - first >= block.count)
        return nullptr;
    return FrameIn(block, frame - first);
}

PixelMemory FrameStore::Reserve(int frame)
{
    // Asked of all frames, so that an image that this computer cannot hold fails when it is first
    // used, and not once the memory has run out.
    AffordableSize({FrameBytes(), std::size_t(count_)});
    Holdings& held = Held();
    const auto range = std::prev(held.unreserved.upper_bound(frame));
    const auto [first, count] = *range;
    const std::size_t bytes = FrameBytes() * std::size_t(count);
    PixelMemory memory =
        held.toOverwrite.erase(first) ? AllocatePixelsToOverwrite(bytes) : AllocatePixels(bytes);
    // Frames are mostly appended one by one and then written, so the block goes last.
    const auto placed =
        held.blocks.emplace_hint(held.blocks.end(), first, Block{std::move(memory), count});
    held.unreserved.erase(range);
    return FrameIn(placed->second, frame - first);
}

PixelMemory FrameStore::FrameIn(const Block& block, int index) const
{
    return PixelMemory(block.memory, block.memory.get() + index * FrameBytes());
}

PixelMemory FrameStore::Load(int frame)
{
    Require(!HasAreaReader(), hxheUnsupportedSize,
            "The frames of this image are read by areas only.");
    Holdings& held = Held();
    if (PixelMemory alive = held.loaded[frame].lock())
        return alive;
    // A frame right after the one loaded last is a step of a pass through the frames, which does
    // not come back for those behind it: they leave the cache first, so that the memory of one
    // serves this frame. A view still holds what it shows.
    if (frame == std::exchange(held.lastLoaded, frame) + 1)
        held.cache.clear();
    PixelMemory memory = loaderWritesEveryPixel_ ? AllocatePixelsToOverwrite(FrameBytes())
                                                 : AllocatePixels(FrameBytes());
    if (sourceKind_ == SourceKind::Loader)
        source_.loader(frame, PlaneOver(memory));
    Cache(frame, memory);
    return memory;
}

void FrameStore::Cache(int frame, const PixelMemory& memory)
{
    Holdings& held = Held();
    held.loaded[frame] = memory;
    held.cache.push_back(memory);
    // The newest frame stays whatever its size, or each view of it would read it again.
    const std::size_t kept = std::clamp<std::size_t>(kCacheBytes / FrameBytes(), 1, kCacheFrames);
    if (held.cache.size() > kept)
        held.cache.erase(held.cache.begin());
}

Plane BlackArea(const PixelRect& area, HXU::tCHxPoint<double> ratio, const PixelFormat& format)
{
    const PixelRect cells = HXU::RectIntToDouble(area, ratio);
    return Plane::Allocate(int(cells.Width()), int(cells.Height()), format);
}

} // namespace hx::host
