#pragma once

#include "imagesets/HxImageSetFileTifLib/plugin/image_creation.h"
#include "imagesets/HxImageSetFileTifLib/plugin/tiff_source.h"

namespace hx::tifset {

/// Describes an OME document on a host set without reading a pixel: its time points, channels,
/// Z positions, scan positions and sites, its texts, the file as the source of its planes, its
/// totals, the middle Z plane as its first location, and its dates. The first document also adds
/// the instrument to the experiment's description, once per read of the file.
void FillOmeImageSet(const api::ImageSet& set, OmeFile& file, std::size_t index,
                     std::u16string_view path);

/// The calibration of PhysicalSizeX and PhysicalSizeY, shared with the host's list; none when the
/// document gives no pixel size.
api::SpatialCalib OmeDocumentCalibration(const ImageMaking& making, const OmeDocument& document,
                                         const std::filesystem::path& path);

/// A grey image whose description says 12 significant bits, or an RGB one that says 36, holds
/// 12 bits a sample.
void ApplyOmeBitDepth(const api::PixelType& type, const OmeImage& image);

/// Who the images of a document are made for: the set of the file, or a document that the host
/// opens as a set of its own, whose images are always named for their channel.
enum class OmeImagesFor { File, Document };

/// One image per channel of a document, each over a storage that reads the document's planes when
/// the host asks for them, added to `set` if one is given. E_ABORT when the user cancels; 52014
/// when a channel's file does not open, the images made by then staying with the host.
std::vector<api::Image> CreateOmeImages(const ImageMaking& making,
                                        const std::shared_ptr<TiffSetSource>& source,
                                        std::size_t document, const api::ImageSet& set, LONG flags,
                                        OmeImagesFor purpose = OmeImagesFor::File);

} // namespace hx::tifset
