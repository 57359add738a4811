#pragma once

#include "interfaces/host/image_sets.h"
#include "tools/hx/commands.h"
#include "tools/hx/session.h"

namespace hx::cli {

/// The sets of a conversion of image sets: into a set file, or of a source that only an image-set
/// library reads. None for any other conversion.
std::optional<api::ImageSets> SetsToConvert(const Session& session, const ConvertOptions& options);

/// Writes the sets of the one source: the whole of them as a set file through the host's driver,
/// or one TIFF stack of each set's channel into the destination folder, named for the set and the
/// channel, with its calibration.
void ConvertSets(const Session& session, const api::ImageSets& sets, const ConvertOptions& options);

} // namespace hx::cli
