#pragma once

#include "imagesets/HxImageSetFileTifLib/ome/ome_model.h"
#include "platform/xml/xml.h"

namespace hx::tifset {

OmeScreen ReadOmeScreen(const XmlNode& node);

/// A plate with its wells and acquisitions. Its own attributes are read only when it is to be
/// kept: a plate read to share out its samples is not.
OmePlate ReadOmePlate(const XmlNode& node, bool withAttributes);

OmeWell ReadOmeWell(const XmlNode& node);
OmeWellSample ReadOmeWellSample(const XmlNode& node);
OmePlateAcquisition ReadOmePlateAcquisition(const XmlNode& node);

/// The sample that the j-th reference of an acquisition names among the wells, tried first at the
/// reference's hint in the first well; none when no sample has its ID. `well` receives the number
/// of the sample's well.
const OmeWellSample* FindWellSampleByRef(const OmePlateAcquisition& acquisition,
                                         const std::vector<OmeWell>& wells, std::size_t j,
                                         std::size_t* well = nullptr);

/// The position in `images` of the image that the sample names, tried first at its hint less
/// `offset` (when `offset` is 0 or more); -1 when no image has its ID.
std::int32_t FindImageByRef(const std::vector<OmeImage>& images, const OmeWellSample& sample,
                            std::int32_t offset);

} // namespace hx::tifset
