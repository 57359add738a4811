#pragma once

#include "interfaces/host/image_set.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_location.h"
#include "tools/hx/session.h"

#include <filesystem>
#include <optional>

namespace hx::cli {

/// The sets of a file or folder, through the first image-set library that reads it, with images
/// that read their planes when they are asked for; none when no such library reads it. Errors
/// are blamed on `source`.
std::optional<api::ImageSets> OpenImageSets(const Session& session,
                                            const std::filesystem::path& source);

/// The place of a plane in a set.
api::ImageSetLocations SetLocation(LONG channel, LONG z, LONG time, LONG position, LONG site);

} // namespace hx::cli
