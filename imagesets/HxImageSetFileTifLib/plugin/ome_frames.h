#pragma once

#include "imagesets/HxImageSetFileTifLib/ome/pixel_readers.h"
#include "imagesets/HxImageSetFileTifLib/plugin/tiff_source.h"

#include <memory>

namespace hx::tifset {

/// The TIFF files that an OME description names, each read by a reader of its own.
class OmeFileAccess final : public OmeReadHost {
public:
    std::optional<std::int32_t> DirectoryCount(const std::filesystem::path& path) override;
    std::optional<std::string> FirstDescription(const std::filesystem::path& path) override;
};

/// The frames of one OME document's channels, wherever its planes lie: in the source's own file,
/// or in the files that its TiffData names.
class OmeDocumentFrames final : public imagesets::SetFrameReader {
public:
    /// Takes the layout of the document's first plane, which every frame must share: a document
    /// of a plate need not have the layout of the file's first directory.
    OmeDocumentFrames(std::shared_ptr<TiffSetSource> source, std::size_t document);

    const PlaneLayout& FrameLayout() const { return layout_; }

    /// A plane that no TiffData holds stays black; a file that does not open, or a plane that
    /// cannot be read, fails the request.
    void ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames) override;
    bool WritesWholeFrames() const override { return true; }

private:
    CHxBigTiffReader& ReaderOf(const std::filesystem::path& path);

    std::shared_ptr<TiffSetSource> source_;
    std::size_t document_;
    PlaneLayout layout_;
};

} // namespace hx::tifset
