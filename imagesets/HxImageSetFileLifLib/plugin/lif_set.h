#pragma once

#include "imagesets/HxImageSetFileLifLib/container/lif_file.h"
#include "imagesets/HxImageSetFileLifLib/container/lif_layout.h"
#include "imagesets/HxImageSetFileLifLib/plugin/lif_channel_labels.h"
#include "imagesets/common/set_storage.h"

namespace hx::imagesets {

/// A set that the plug-in described to the host, and the parse of the file that it came from.
struct LifSet {
    std::shared_ptr<LifFile> file;
    std::int32_t elementIndex = 0;
    /// Shared with the set's frame reader.
    std::shared_ptr<const LifSetLayout> layout;
    /// The element's memory block, looked up once when the set is built; null without one.
    const LifMemoryBlock* block = nullptr;
    std::u16string name;
    /// Only compared: the collection keeps the set, and the set the plug-in.
    IUnknown* identity = nullptr;
    std::int32_t loadedFrames = 0;
    /// Made when the set is described, for the images of its load.
    LifChannelLabels labels;

    const LifElement& Element() const { return file->Elements()[std::size_t(elementIndex)]; }
    const LifSetLayout& Layout() const { return *layout; }
};

/// Reads the frames of one set's channel images, for its storages and for a load at once.
class LifFrameReader final : public SetFrameReader {
public:
    LifFrameReader(std::shared_ptr<LifFile> file, std::int32_t elementIndex,
                   std::shared_ptr<const LifSetLayout> layout);

    void ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames) override;

private:
    std::shared_ptr<LifFile> file_;
    std::int32_t elementIndex_;
    std::shared_ptr<const LifSetLayout> layout_;
    /// Looked up once for the reads of many frames; null without one.
    const LifMemoryBlock* block_;
};

} // namespace hx::imagesets
