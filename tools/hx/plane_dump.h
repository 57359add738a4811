#pragma once

// Planes of image sets, and parts of images at a level, written as raw samples.

#include "interfaces/host/image.h"
#include "tools/hx/chosen_planes.h"
#include "tools/hx/commands.h"
#include "tools/hx/session.h"

#include <cstdio>
#include <optional>

namespace hx::cli {

/// Writes the samples of one frame, or of the part and level that the choice names, row by row:
/// [y][x][sample], colour as RGB. Only that part is read, however large the frame. Failures to
/// read are blamed on `source`.
void WritePlane(const api::Image& image, LONG frame, const PlaneChoice& choice,
                const std::filesystem::path& source, std::FILE* out);

/// Writes the chosen planes of a set.
void WriteSetPlanes(const Session& session, const ChosenPlanes& planes,
                    const std::filesystem::path& source, const PlaneChoice& choice, std::FILE* out);

} // namespace hx::cli
