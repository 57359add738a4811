#pragma once

#include "host/images/host_image.h"
#include "host/images/pixel_view.h"
#include "interfaces/host/image_data.h"

namespace hx::host {

ComPtr<IHxImageData> MakeImageData(HostImage& image, ViewRequest request,
                                   hxDataScaleStatus status = hxdsAsRequested);

/// Asks for every row of a view for writing, as RowPointer(y, hxdaWrite) of each row does; of the
/// host's own views, in one step rather than a call for each row.
void PrepareRowsToWrite(const api::ImageData& view);

} // namespace hx::host
