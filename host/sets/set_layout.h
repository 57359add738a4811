#pragma once

#include "host/objects/made_on_use.h"
#include "host/sets/plane_table.h"
#include "host/sets/pointer_index.h"
#include "interfaces/host/image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hx::host {

/// The dimension as an index of a SetVector. Throws for a number that is no dimension.
std::size_t SlotOf(hxSetDimension dimension);

/// A list that only grows, with its first entry in the list's own block: most sets have one image
/// and one file.
template <class T>
class GrowingList {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](std::size_t index) const
    {
        return index == 0 ? first_ : (*rest_.Peek())[index - 1];
    }

    void push_back(T value)
    {
        if (size_ == 0)
            first_ = std::move(value);
        else
            rest_->push_back(std::move(value));
        ++size_;
    }

private:
    T first_{};
    /// Those after the first, in a block made for the second.
    MadeOnUse<std::vector<T>> rest_;
    std::uint32_t size_ = 0;
};

using LayoutImages = GrowingList<api::Image>;
using LayoutFiles = GrowingList<std::shared_ptr<const std::u16string>>;

/// What a layout's planes name by number, in one block, which the planes handed out share.
struct LayoutLists {
    LayoutImages images;
    LayoutFiles files;
};

/// Some indices of one dimension.
struct SetSection {
    LONG location = 0;
    /// Without one, the section reaches to the end of the dimension.
    std::optional<LONG> extent;
    /// If there are any, they count in place of location and extent.
    std::vector<LONG> values;

    bool Contains(LONG index) const;
};

using SetSections = std::array<SetSection, kSetDimensionCount>;

/// What lies at one location: a frame of an image, a frame of a file, or both.
struct SetPlane {
    SetVector location;
    api::Image image;
    /// -1 without an image.
    LONG frame = -1;
    std::shared_ptr<const std::u16string> file;
    /// -1 without a file.
    LONG fileFrame = -1;
};

/// The size of a block, and the order in which its planes are counted: the dimensions of `order`
/// first, the first fastest.
struct SetBlock {
    SetVector origin{};
    SetVector extents = kOnePlane;
    std::vector<hxSetDimension> order;
};

/// The planes of part of a set in walking order, which name their image and file by the layout's
/// numbers for them and become SetPlanes only when asked for: a set may have millions.
class SetPlanes {
public:
    std::size_t Size() const { return entries_.size(); }
    SetPlane At(std::size_t position) const;

private:
    friend class SetLayout;

    /// The location of the walk's plane at the position, counted as an odometer counts.
    SetVector WalkedLocation(std::size_t position) const;
    /// The indices of the dimension that the walk went over.
    std::span<const LONG> Walked(hxSetDimension dimension) const;

    std::vector<PlaneEntry> entries_;
    /// Each plane's, unless every location of the walk had one: those are known without.
    std::vector<SetVector> locations_;
    bool walkedWhole_ = false;
    /// The indices that the walk went over, those of each dimension after those of the one
    /// before, in one block: most sets that are walked have a plane or a few.
    std::vector<LONG> walked_;
    /// Where the indices of each dimension start in `walked_`, and where the last ones end.
    std::array<std::size_t, kSetDimensionCount + 1> walkedStarts_{};
    /// The layout's, which only ever grow, so that the numbers of these planes stay good; null
    /// where the layout had none.
    std::shared_ptr<const LayoutLists> lists_;
};

/// Which frame lies at each location of a set.
class SetLayout {
public:
    /// Lays the frames of the image over the block in walking order.
    void Place(const api::Image& image, const SetVector& extents, const SetVector& origin);
    /// Declares that the planes of the block are the frames of a file, counted in the block's
    /// order and then the walking order.
    void Declare(std::u16string_view file, const SetBlock& block);
    void Declare(std::u16string_view file, LONG fileFrame, const SetVector& location);
    /// Lays one frame of an image at a location.
    void PlaceFrame(const api::Image& image, LONG frame, const SetVector& location);

    const LayoutImages& Images() const;
    const SetVector& Lengths() const { return lengths_; }
    /// The locations that have a frame of an image or of a file.
    LONG PlaneCount() const { return LONG(planes_.Size()); }
    /// Whether every location within the lengths has one.
    bool IsComplete() const;

    std::optional<SetPlane> Find(const SetVector& location) const;
    /// In walking order: Z fastest, the channel slowest.
    SetPlanes PlanesWithin(const SetSections& sections) const;

private:
    using Entry = PlaneEntry;

    Entry& EntryAt(const SetVector& location);
    template <class Assign>
    void AssignBlock(const SetVector& origin, const SetVector& extents,
                     std::span<const hxSetDimension> order, int64_t count, Assign&& assign);
    std::int32_t ImageIndex(const api::Image& image);
    void Extend(const SetVector& origin, const SetVector& extents);
    std::int32_t FileIndex(std::u16string_view file);
    bool WalkWithin(const SetSections& sections, SetPlanes& planes) const;

    /// Made with the first image or file: a layout that is emptied, or never filled, costs no
    /// allocation.
    std::shared_ptr<LayoutLists> lists_;
    /// Past the first few images, of those before `indexedImages_`: it is brought up to date
    /// only when an image that another set of many has placed must be looked for.
    MadeOnUse<PointerIndex> imageIndices_;
    /// Past the first few files: the views are of the strings of the list's files, which stay
    /// where they are.
    MadeOnUse<std::unordered_map<std::u16string_view, std::int32_t>> fileIndices_;
    PlaneTable planes_;
    SetVector lengths_ = kOnePlane;
    /// Last, where the lengths leave room for it.
    std::uint32_t indexedImages_ = 0;
};

} // namespace hx::host
