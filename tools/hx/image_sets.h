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
/// are blamed on `source`. A set that its library could not load is named on standard error.
std::optional<api::ImageSets> OpenImageSets(const Session& session,
                                            const std::filesystem::path& source);

/// As above; each set that its library could not load, and that is therefore left out of the
/// sets, is named on standard error in a line of its own and counted in `leftOut`.
std::optional<api::ImageSets>
OpenImageSets(const Session& session, const std::filesystem::path& source, std::size_t& leftOut);

/// Whether a plane of the sets is read from the file, which an output must not replace.
bool ReadBySets(const api::ImageSets& sets, const std::filesystem::path& file);

/// Refuses to replace a file that a plane of the sets is read from, which would leave the source
/// without it; `option` names the output in the message.
void RequireNotReadBySets(const api::ImageSets& sets, const std::filesystem::path& file,
                          std::string_view option);

/// The place of a plane in a set.
api::ImageSetLocations SetLocation(LONG channel, LONG z, LONG time, LONG position, LONG site);

} // namespace hx::cli
