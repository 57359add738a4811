#pragma once

#include "common/sequence/frame_entry.h"
#include "interfaces/host/image_set.h"

#include <memory>

namespace HXU {

/// The frames that one argument names, numbered from 0 across all of its images.
///
/// The argument is an image, its name or its index in the host's list; a frame, a list of frames or
/// a view; an image set, a region of one, a plane or a list of planes; or an array of any of these,
/// which may be nested.
class CHxFrameList {
public:
    struct Options {
        FrameEntry::Options entries;
        /// A null object counts as one frame, and is not passed over.
        bool acceptItemsWithoutImage = false;
        bool lockImages = true;
        /// An image that is named again adds to its first entry.
        bool mergeSameImage = false;
    };

    /// The first frame is the current one.
    CHxFrameList(const VARIANT& items, Options options);

    LONG FrameCount() const { return frameEnds_.empty() ? 0 : frameEnds_.back(); }
    /// Whether this is one frame, as opposed to a sequence that may happen to have one.
    bool IsSingleFrame() const;

    /// In the order in which they were named.
    std::span<const std::unique_ptr<FrameEntry>> Entries() const { return entries_; }

    /// Returns the frame that was current before.
    LONG SelectFrame(LONG frame);
    /// Throws E_INVALIDARG when the current frame lies beyond the list.
    FrameEntry& CurrentEntry() const;
    /// The position of the current frame within its entry.
    LONG CurrentPosition() const;

private:
    void AddItems(const VARIANT& items);
    void AddArray(const VARIANT& items);
    void AddObject(IUnknown* object);
    void AddPlanes(const std::vector<hx::api::FrameSource>& planes);
    void AddImage(const hx::api::Image& image, const VARIANT& frames = hx::Variant::Missing());
    void AddEntry(std::unique_ptr<FrameEntry> entry);
    void NumberFrames();
    void SpreadHolds();
    std::size_t CurrentEntryIndex() const;

    Options options_;
    std::vector<std::unique_ptr<FrameEntry>> entries_;
    /// The number of frames up to the end of each entry.
    std::vector<LONG> frameEnds_;
    LONG current_ = 0;
};

} // namespace HXU
