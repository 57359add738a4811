#pragma once

#include "HxStreamLib/file_properties/file_prop_info.h"
#include "interfaces/host/image.h"
#include "platform/base/byte_order.h"

namespace hx::stream {

/// Gives the image and its frame the entries of the first directory and of its EXIF directory, as
/// the collection "EXIF" names them. `tiff` starts with its mark of byte order. What is damaged is
/// left out.
void ReadExif(ByteSpan tiff, CHxStreamFilePropInfo& configuration, const api::Image& image,
              LONG frame);

} // namespace hx::stream
