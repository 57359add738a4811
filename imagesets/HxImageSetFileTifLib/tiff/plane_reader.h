#pragma once

#include "imagesets/HxImageSetFileTifLib/tiff/plane_layout.h"

#include <filesystem>
#include <memory>

namespace hx::tifset {

/// One TIFF or BigTIFF file of an image set, open for reading, and the planes of its directories
/// in the layout of host frames. Directories are numbered as the chain of the file has them.
///
/// Failures throw the set messages: 52014 when the file does not open, 52008 for a directory that
/// cannot be selected, 52009 for a plane that the frame cannot hold, 52003 for pixels that cannot
/// be decoded, 52019 for colours that the host has no model of, and E_FAIL for a bit depth that
/// no frame has.
class CHxBigTiffReader {
public:
    CHxBigTiffReader();
    ~CHxBigTiffReader();

    /// Selects the first directory and scans it.
    void Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::filesystem::path& Path() const { return path_; }

    std::size_t DirectoryCount() const;
    /// What the chain says of a directory, without reading it with libtiff.
    const tiff::DirectoryInfo& DirectoryAt(std::size_t directory) const;

    void SelectDirectory(std::size_t directory);
    std::size_t Selected() const { return selected_; }
    /// The file with its selected directory; E_INVALIDARG while none is open.
    tiff::TiffReader& File() const;

    /// Scans the selected directory; the layout stays until the next scan.
    const PlaneLayout& ScanTiffDirectory();
    const PlaneLayout& Layout() const { return layout_; }

    /// Fills a frame of layout `frame` with the plane of a directory, which must be alike.
    void ReadPlane(MutableByteSpan destination, std::size_t directory, const PlaneLayout& frame);

    /// One sample of each pixel, as stored: the rows of a separate plane, or every
    /// `samplesPerPixel`th sample of interleaved rows. Only whole bytes are read so.
    void ReadSamplePlane(MutableByteSpan destination, std::size_t directory, std::uint16_t sample);

private:
    void RequireReadable(const PlaneLayout& layout) const;
    void ReadConverted(MutableByteSpan destination, const PlaneLayout& layout);

    std::unique_ptr<tiff::TiffReader> file_;
    std::filesystem::path path_;
    std::size_t selected_ = 0;
    PlaneLayout layout_;
    /// Rows before conversion; it only grows.
    Bytes work_;
};

} // namespace hx::tifset
