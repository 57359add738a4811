#pragma once

#include "host/images/pixels/plane.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace hx::host {

/// The pixels of an image's frames, either all in memory or loaded when they are needed.
class FrameStore {
public:
    /// Fills a black plane with the pixels of a frame, or, told that it writes every pixel, a
    /// plane whose memory was not cleared.
    using Loader = std::function<void(int frame, const Plane& target)>;
    /// The pixels of an area of a frame, one for each cell of a ratio.
    using AreaReader =
        std::function<Plane(int frame, const PixelRect& area, HXU::tCHxPoint<double> ratio)>;

    enum class Residence : std::uint8_t { InMemory, OnDemand };

    /// How many loaded frames are kept while nothing refers to them, and what they may take.
    static constexpr std::size_t kCacheFrames = 8;
    static constexpr std::size_t kCacheBytes = std::size_t{256} << 20;

    /// Black frames, which take memory only once they are used. Throws E_INVALIDARG for a size
    /// below 1; using a frame throws E_OUTOFMEMORY if all of them would not fit in this computer.
    FrameStore(int width, int height, int count, const PixelFormat& format, Residence residence);
    FrameStore(FrameStore&& other) noexcept;
    FrameStore& operator=(FrameStore&& other) noexcept;
    ~FrameStore();

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return count_; }
    const PixelFormat& Format() const { return format_; }
    PixelRect Bounds() const { return {0, 0, width_ - 1, height_ - 1}; }
    bool IsOnDemand() const { return residence_ == Residence::OnDemand; }

    void Append(int count);

    /// Appends the frames of another store of the same size and format, and leaves that empty.
    /// Pixels in memory stay where they are; frames that were never loaded are loaded first.
    void TakeFrames(FrameStore& source);

    /// A frame's own memory. Every plane of a frame is the same memory while any of them lives.
    Plane Pixels(int frame);

    /// Pixels(), for a frame that may come to differ from its source and so is never dropped.
    Plane PixelsToWrite(int frame);

    /// Makes `loader` the source of the frames that have not been written, in place of any
    /// other. For frames on demand only.
    void SetLoader(Loader loader, bool writesEveryPixel = false);

    /// Makes `reader` the source of the frames that have not been written, in place of any other;
    /// they are then read by areas and never held whole. For frames on demand only.
    void SetAreaReader(AreaReader reader);
    /// Whether views of the frame read its areas.
    bool ReadsByArea(int frame) const
    {
        return HasAreaReader() && !(holdings_ && holdings_->blocks.contains(frame));
    }
    Plane Area(int frame, const PixelRect& area, HXU::tCHxPoint<double> ratio) const;

    /// Lets the cache drop a loaded frame that its user no longer needs, so that its memory can
    /// serve the next one. A view still holds what it shows.
    void Release(int frame);

    /// The frames in memory that have not been used take memory that is not cleared first: their
    /// caller writes every byte of them before anything reads them. Later frames start black.
    void OverwriteUnusedFrames();

    /// Lets go of all pixels and of the loader, which leaves no frames.
    void Clear();

private:
    /// What the source of the frames is: a store has a loader or an area reader, or neither.
    enum class SourceKind : std::uint8_t { None, Loader, AreaReader };
    /// One of the two, as `sourceKind_` says: a file may make a great many images.
    union Source {
        Source() {}
        ~Source() {}

        Loader loader;
        AreaReader areaReader;
    };

    bool HasAreaReader() const
    {
        return sourceKind_ == SourceKind::AreaReader && source_.areaReader;
    }
    void DropSource() noexcept;
    void TakeSource(FrameStore& other) noexcept;

    std::size_t FrameBytes() const;
    Plane PlaneOver(PixelMemory memory) const;
    /// Null if the frame has no memory yet.
    PixelMemory Resident(int frame) const;
    PixelMemory Reserve(int frame);
    PixelMemory Load(int frame);
    void Cache(int frame, const PixelMemory& memory);

    // The small members come first, together, since a file may make a great many images.
    int width_;
    int height_;
    int count_ = 0;
    Residence residence_;
    bool loaderWritesEveryPixel_ = false;
    SourceKind sourceKind_ = SourceKind::None;
    PixelFormat format_;

    struct Block {
        PixelMemory memory;
        int count = 1;
    };
    PixelMemory FrameIn(const Block& block, int index) const;

    /// What the store knows of frames that have or will have memory. Most images of a file of
    /// many sets are described and never read, so it is made when it is first needed.
    struct Holdings {
        /// By the first frame of each. Frames in memory lie in one block for each Append, made
        /// when one of them is first used; a frame that was loaded and then written, or taken
        /// from another store, is a block of its own.
        std::map<int, Block> blocks;
        /// The first frame and the number of each Append whose block has not been made.
        std::map<int, int> unreserved;
        /// The first frames of those whose block is made without clearing it.
        std::set<int> toOverwrite;
        /// Finds a loaded frame as long as the cache or a view holds it.
        std::unordered_map<int, std::weak_ptr<std::byte>> loaded;
        /// The frames loaded last, oldest first. They are a few, and a deque would allocate half
        /// a kilobyte for each image before any frame is loaded.
        std::vector<PixelMemory> cache;
        /// The frame loaded last, -2 before any.
        int lastLoaded = -2;
    };
    Holdings& Held();

    Source source_;
    /// Null before anything is held.
    std::unique_ptr<Holdings> holdings_;
};

/// What an area reader gives where there are no pixels: black, one pixel for each cell of the
/// ratio over the area.
Plane BlackArea(const PixelRect& area, HXU::tCHxPoint<double> ratio, const PixelFormat& format);

} // namespace hx::host
