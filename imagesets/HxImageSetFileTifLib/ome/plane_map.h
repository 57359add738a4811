#pragma once

#include "imagesets/HxImageSetFileTifLib/ome/ome_model.h"

#include <optional>

namespace hx::tifset {

// Frames of a channel count Z fastest, then the scan position, the site and the time point.

/// Fixes where each plane of a document lies once all of it is read. Each TiffData block holds
/// PlaneCount planes from its first one on, in dimension order, one to a directory from its IFD
/// on; a later block that holds a plane again wins. A document without TiffData has the planes
/// of its images one after another in the file being read, each image's in dimension order.
void BuildOmePlaneMap(OmeDocument& document);

/// The index of the TiffData record of a plane; -1 for a plane that none holds.
std::int32_t FindOmeTiffData(const OmeDocument& document, std::int32_t frame, std::int32_t channel);

/// The place of a plane among the planes of one image stored in dimension order.
std::int32_t OmePlaneDirectory(const OmeDocument& document, std::int32_t frame,
                               std::int32_t channel);

struct OmePlaneLocation {
    std::filesystem::path path;
    std::int32_t directory = -1;
    /// The sample of each pixel that the channel is, where the plane holds several channels;
    /// nothing where the plane is read whole.
    std::optional<std::uint16_t> sample;
};

/// Where a file that TiffData names lies. A file renamed after it was written is still found
/// when its UUID is that of the file being read.
std::filesystem::path FindOmeNamedFile(const OmeReadState& state, const OmeDocument& document,
                                       const OmeNamedFile& file);

/// The file of a block's planes: the one it names, or the file being read.
std::filesystem::path OmeTiffDataFile(const OmeReadState& state, const OmeDocument& document,
                                      const OmeTiffData& block);

/// The one answer to where a plane lies: the file and directory that hold it, and the sample.
/// Nothing for a plane that the document does not have, or that none of its blocks holds.
std::optional<OmePlaneLocation> LocateOmeTiffPlane(const OmeReadState& state,
                                                   const OmeDocument& document, std::int32_t frame,
                                                   std::int32_t channel);

} // namespace hx::tifset
