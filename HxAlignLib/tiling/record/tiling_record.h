#pragma once

#include "HxAlignLib/frame/archive/archive.h"
#include "HxAlignLib/tiling/layout/pair_lists.h"

#include <cstdint>
#include <vector>

namespace hx::tiling {

/// The saved layout of a mosaic: its grid and the offset of every cell.
struct TilingRecord {
    std::int32_t tileWidth = -1; ///< of the source when saved; not read back
    std::int32_t tileHeight = -1;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<Point> offsets;
};

/// The record's tile count is the number of its offsets.
void WriteTilingRecord(align::ArchiveWriter& out, const TilingRecord& record);

/// Reads a whole record for an engine of `tiles` tiles, so that the caller can take it at once or
/// not at all. A record of another identity or tile count, or that counts more offsets than a
/// 32-bit count, fails with 0x8007000D; one that ends early, also before as many offsets as it
/// counts, with the reader's truncation code.
TilingRecord ReadTilingRecord(align::ArchiveReader& in, std::int32_t tiles);

} // namespace hx::tiling
