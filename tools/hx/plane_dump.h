#pragma once

// Planes of image sets, and parts of images at a level, written as raw samples.

#include "interfaces/host/image.h"
#include "tools/hx/chosen_planes.h"
#include "tools/hx/commands.h"
#include "tools/hx/session.h"

#include <cstdio>
#include <optional>

namespace hx::cli {

/// What the buffer of the stream that samples are written to holds.
constexpr std::size_t kOutputBufferBytes = 1 << 20;

/// Writes a block of samples. One as large as the stream's buffer goes to the file itself, after
/// what the buffer holds: the stream would first copy as much of it as fills the buffer.
void WriteBlock(const void* bytes, std::size_t size, std::FILE* out);

/// Writes the samples of one frame, or of the part and level that the choice names, row by row:
/// [y][x][sample], colour as RGB. Only that part is read, however large the frame. Failures to
/// read are blamed on `source`.
void WritePlane(const api::Image& image, LONG frame, const PlaneChoice& choice,
                const std::filesystem::path& source, std::FILE* out);

/// Writes the chosen planes of a set.
void WriteSetPlanes(const Session& session, const ChosenPlanes& planes,
                    const std::filesystem::path& source, const PlaneChoice& choice, std::FILE* out);

} // namespace hx::cli
