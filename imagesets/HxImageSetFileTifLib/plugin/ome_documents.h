#pragma once

#include "imagesets/HxImageSetFileTifLib/plugin/image_creation.h"
#include "imagesets/HxImageSetFileTifLib/plugin/tiff_source.h"
#include "interfaces/host/image_sets.h"

namespace hx::tifset {

/// The document list of an OME file: a kind for each document, 2 for one of several planes, and
/// its number. A file of one document lists it as kind 1. False, with nothing listed, for a file
/// of one set of planes, which opens as that set.
bool DescribeOmeDocuments(const OmeFile& ome, VARIANT* kinds, VARIANT* indices);

/// Document `index` as one image of its first channel, named after the file of its first plane,
/// whose frames are read on demand. E_FAIL for a number that names no document, E_NOTIMPL
/// without frames on demand once the file was found to open.
api::Image OpenOmeDocumentImage(const ImageMaking& making,
                                const std::shared_ptr<TiffSetSource>& source, std::int32_t index,
                                LONG flags);

/// Document `index` as a set of its own in `sets`, its images loaded; the set is removed again
/// when it cannot be built whole. E_FAIL for a number that names no document.
api::ImageSet OpenOmeDocumentSet(const ImageMaking& making, const api::ImageSets& sets,
                                 const std::shared_ptr<TiffSetSource>& source, std::int32_t index,
                                 LONG flags);

} // namespace hx::tifset
