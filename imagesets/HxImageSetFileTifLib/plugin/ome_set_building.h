#pragma once

#include "imagesets/HxImageSetFileTifLib/plugin/image_creation.h"
#include "imagesets/HxImageSetFileTifLib/plugin/tiff_source.h"

namespace hx::tifset {

/// Describes an OME document on a host set without reading a pixel: its time points, channels,
/// Z positions, the file as the source of its planes, its totals, the middle Z plane as its first
/// location, and its dates.
void FillOmeImageSet(const api::ImageSet& set, const OmeFile& file, const OmeDocument& document,
                     std::u16string_view path);

/// One image per channel of a document, each over a storage that reads the document's planes when
/// the host asks for them, added to `set` if one is given. E_ABORT when the user cancels.
std::vector<api::Image> CreateOmeImages(const ImageMaking& making,
                                        const std::shared_ptr<TiffSetSource>& source,
                                        std::size_t document, const api::ImageSet& set, LONG flags);

} // namespace hx::tifset
