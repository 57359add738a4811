#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>

namespace hx::host {

/// Memory for pixels. Views share it, so it outlives an image that is closed under them.
using PixelMemory = std::shared_ptr<std::byte>;

/// The product of some counts, as a number of bytes. Throws E_OUTOFMEMORY when that is more than
/// the machine has, since the kernel would promise it and kill the process on use.
std::size_t AffordableSize(std::initializer_list<std::size_t> factors);

/// Zeroed memory, of which large blocks come straight from the kernel with no pass to clear them,
/// in huge pages where it has them.
PixelMemory AllocatePixels(std::size_t bytes);

/// Memory for a caller that writes all of it before anyone reads it. Where it was used before, it
/// still holds what was written there.
PixelMemory AllocatePixelsToOverwrite(std::size_t bytes);

} // namespace hx::host
