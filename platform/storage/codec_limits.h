#pragma once

#include "platform/files/file.h"

#include <limits>

namespace hx {

/// libgsf keeps the offsets of sectors in 32 bits.
inline constexpr std::uint64_t kLargestCompoundFile = std::numeric_limits<std::uint32_t>::max();

/// Whether libgsf can safely read a compound file. It keeps offsets in 32 bits and recurses once
/// for each link in the directory, so it cannot read a file above 4 GiB or, since it writes
/// siblings as one chain, its own storages of very many elements. A damaged directory throws
/// STG_E_DOCFILECORRUPT.
bool IsWithinCodecLimits(const File& file);

} // namespace hx
