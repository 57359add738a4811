#pragma once

// What the benchmarks of file formats share.

#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"

#include <filesystem>

namespace hx::bench {

constexpr int kPhotographSide = 4096;
constexpr double kPhotographBytes = 3.0 * kPhotographSide * kPhotographSide;

/// RGB gradients with a little noise, which compress about as a photograph does.
api::Image Picture(int side, int frames = 1);

api::Stream OpenStream(std::u16string_view progId, const std::filesystem::path& file,
                       hxfmFileMode mode);

} // namespace hx::bench
