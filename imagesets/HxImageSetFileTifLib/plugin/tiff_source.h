#pragma once

#include "imagesets/HxImageSetFileTifLib/ome/ome_file.h"
#include "imagesets/HxImageSetFileTifLib/plugin/tiff_set_layout.h"
#include "imagesets/HxImageSetFileTifLib/tiff/frame_metadata.h"
#include "imagesets/common/set_storage.h"

#include <array>
#include <filesystem>

namespace hx::tifset {

/// One opened source of the plug-in: its file, what the file says of its set, and the state of its
/// last load. The images of the set share it, so they go on reading their own file whatever the
/// plug-in opens next.
class TiffSetSource final : public imagesets::SetFrameReader {
public:
    /// 52014 when the file is no TIFF file.
    explicit TiffSetSource(const std::filesystem::path& path);

    CHxBigTiffReader& Reader() { return reader_; }
    const std::filesystem::path& Path() const { return path_; }

    /// Reads the layout of the set; the frames follow the first directory's layout.
    void Build();
    /// Reads the OME-XML of the first directory, and the layout of its frames when it has any;
    /// whether it gave documents. OME-XML that the reader refuses gives none.
    bool BuildOme();
    const TiffSetLayout& Layout() const { return layout_; }
    const PlaneLayout& FrameLayout() const { return frameLayout_; }

    /// The frames of the set when its images were last made; -1 before.
    std::int32_t loadedFrameCount = -1;
    /// What the metadata of one directory leaves for the next.
    MetadataState metadata;
    /// The documents of the file's OME-XML; none for a plain TIFF set.
    OmeFile ome;
    /// The other files of a set of several that the last planes came from: an open reads all the
    /// directories of a file, so that planes that take turns between a few files of many pages
    /// would read them again for each plane.
    std::array<CHxBigTiffReader, 4> planeFiles;
    /// When each was last read from.
    std::array<std::uint64_t, 4> planeFileUses{};
    std::uint64_t planeReads = 0;

    void ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames) override;
    /// A plane is read whole or fails.
    bool WritesWholeFrames() const override { return true; }

private:
    std::filesystem::path path_;
    CHxBigTiffReader reader_;
    TiffSetLayout layout_;
    PlaneLayout frameLayout_;
};

} // namespace hx::tifset
