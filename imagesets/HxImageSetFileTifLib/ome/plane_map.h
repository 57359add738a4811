#pragma once

#include "imagesets/HxImageSetFileTifLib/ome/ome_model.h"

#include <optional>

namespace hx::tifset {

// Frames of a channel count Z fastest, then the scan position, the site and the time point.

/// Fixes the strides and covered counts of a document once all of it is read, and maps its planes
/// to the TiffData that holds them. A document without TiffData covers its whole sizes, and its
/// planes follow the dimension order in its own file.
void BuildOmePlaneMap(OmeDocument& document);

std::uint64_t OmePlaneKey(const OmeDocument& document, std::int32_t frame, std::int32_t channel);

/// The index of the TiffData record of a plane; -1 for a plane that none holds.
std::int32_t FindOmeTiffData(const OmeDocument& document, std::int32_t frame, std::int32_t channel);

/// The directory of a plane in a file that holds the planes in dimension order; -1 for an order
/// that puts several channels of one block where this cannot tell.
std::int32_t OmePlaneDirectory(const OmeDocument& document, std::int32_t frame,
                               std::int32_t channel);

/// The directory of a plane of a document that no TiffData maps, in the file being read: -1 when
/// none can hold it, nothing where the document has no image. The images of a file lie there one
/// after another, each in the dimension order.
std::optional<std::int32_t> OmeOwnFileDirectory(const OmeDocument& document, std::int32_t frame,
                                                std::int32_t channel);

struct OmePlaneLocation {
    std::filesystem::path path;
    std::int32_t directory = -1;
};

/// Where a file that TiffData names lies. A file renamed after it was written is still found
/// when its UUID is that of the file being read.
std::filesystem::path FindOmeNamedFile(const OmeReadState& state, const OmeDocument& document,
                                       const OmeNamedFile& file);

/// The file of a block's planes: the one it names, or the file being read.
std::filesystem::path OmeTiffDataFile(const OmeReadState& state, const OmeDocument& document,
                                      const OmeTiffData& block);

/// Nothing for a plane that no TiffData record holds.
std::optional<OmePlaneLocation> LocateOmeTiffPlane(const OmeReadState& state,
                                                   const OmeDocument& document, std::int32_t frame,
                                                   std::int32_t channel);

} // namespace hx::tifset
