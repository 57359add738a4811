#pragma once

#include "imagesets/HxImageSetFileTifLib/ome/ome_file.h"

namespace hx::tifset {

/// The document that each Image of the file, and each acquisition of each plate, went to; -1 for
/// none.
struct OmeDocumentMap {
    std::vector<std::int32_t> images;
    std::vector<std::vector<std::int32_t>> acquisitions;
    /// The first directory of each image's planes where no TiffData maps them.
    std::vector<std::int64_t> firstDirectories;
};

/// Cuts the file into documents from a first look at its images and plates. A file without plates
/// is one document of all its images. A plate file is one document of all its acquisitions when
/// they name as many samples each, else one document per acquisition; each image that no
/// acquisition names is a document of its own.
OmeDocumentMap FormOmeDocuments(OmeFile& file, const std::vector<OmeImage>& images,
                                const std::vector<OmePlate>& plates);

} // namespace hx::tifset
