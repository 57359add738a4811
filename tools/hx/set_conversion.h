#pragma once

#include "interfaces/host/image_sets.h"
#include "tools/hx/commands.h"
#include "tools/hx/session.h"

namespace hx::cli {

/// The sets of a conversion of image sets: into a set file, or of a source that only an image-set
/// library reads. A file that only a format reads goes into a set file as one set of its frames.
/// None for any other conversion. `leftOut` counts the sets of the source that
/// could not be loaded, each named on standard error.
std::optional<api::ImageSets> SetsToConvert(const Session& session, const ConvertOptions& options,
                                            std::size_t& leftOut);

/// Writes the sets of the one source: the whole of them as a set file through the host's driver,
/// their one stack into the file of a format that the destination names, or one TIFF stack of each
/// set's channel into the destination folder, named for the set and the channel, with its
/// calibration. What is written stays when sets were left out of the source, but the conversion
/// fails.
void ConvertSets(const Session& session, const api::ImageSets& sets, const ConvertOptions& options,
                 std::size_t leftOut);

} // namespace hx::cli
