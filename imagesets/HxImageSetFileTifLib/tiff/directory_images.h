#pragma once

#include "imagesets/HxImageSetFileTifLib/tiff/image_metadata.h"
#include "imagesets/HxImageSetFileTifLib/tiff/plane_reader.h"

#include <optional>

namespace hx::tifset {

/// A reader of a file, with what it needs to fill host images from its directories.
struct DirectoryImaging {
    CHxBigTiffReader& reader;
    MetadataState& state;
    const CalibrationHost& host;
};

/// The host's type for the planes of a layout, or for one sample of it as grey.
api::PixelType PixelTypeOf(const PlaneLayout& layout, bool oneSample = false);

/// Fills a frame of the image with the selected directory: its plane, or one of its samples as
/// grey. The image must be of the directory's size and type.
void ReadScanlinesIntoImage(const DirectoryImaging& imaging, const api::Image& image, LONG frame,
                            std::optional<std::uint16_t> sample = {});

/// A new one-frame image "__untitled" of a directory, with its metadata; its pixels too unless the
/// flags ask for frames on demand. A directory of more samples than its colours needs a sample.
api::Image CreateImageFromDirectory(const DirectoryImaging& imaging, LONG flags,
                                    std::size_t directory,
                                    std::optional<std::uint16_t> sample = {});

/// Reads a directory into a frame of an image of its bit depth, number kind and colour model, with
/// the metadata of the image for the first directory and of the frame for the others.
void ReadDirectoryIntoImage(const DirectoryImaging& imaging, const api::Image& image, LONG frame,
                            std::size_t directory);

/// The image's metadata, then the frame of the directory's number, then that frame's metadata.
void LoadDirectoryIntoImage(const DirectoryImaging& imaging, const api::Image& image,
                            std::size_t directory);

/// Reads a directory into a one-frame image of its own, and copies that into a frame of the image.
void ReadDirectoryIntoFrame(const DirectoryImaging& imaging, const api::Image& image, LONG frame,
                            std::size_t directory);

} // namespace hx::tifset
