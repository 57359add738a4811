/*
 * Saves a mosaic's grid and offsets to an archive and reads them back. Both functions must keep
 * one field order: version, identity text, tile count, tile width and height, columns, rows,
 * offset count, then x and y of each offset. The reader fills a record of its own and returns it
 * only when everything was read, so a failure leaves the caller nothing half done.
 */
#include "HxAlignLib/tiling/record/tiling_record.h"

#include "platform/base/error.h"
#include "platform/base/hresult.h"

#include <limits>

namespace hx::tiling {
namespace {

constexpr std::int32_t kVersion = 1;
constexpr std::string_view kIdentity = "TILING SAVE FILE";
constexpr HRESULT kInvalidRecord = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
// Two 32-bit integers, x and y, as WriteTilingRecord puts them out.
constexpr std::size_t kOffsetBytes = 8;

} // namespace

void WriteTilingRecord(align::ArchiveWriter& out, const TilingRecord& record)
{
    const auto count = static_cast<std::uint32_t>(record.offsets.size());
    out.Bytes().I32(kVersion);
    out.Text(kIdentity);
    // The number of offsets is written twice: here as the tile count that the reader compares with
    // its engine, and again by Count to size the list.
    out.Bytes().I32(static_cast<std::int32_t>(count));
    out.Bytes().I32(record.tileWidth).I32(record.tileHeight).I32(record.columns).I32(record.rows);
    out.Count(count);
    for (const Point& offset : record.offsets)
        out.Bytes().I32(offset.x).I32(offset.y);
}

TilingRecord ReadTilingRecord(align::ArchiveReader& in, std::int32_t tiles)
{
    ByteReader& bytes = in.Bytes();
    bytes.I32(); // any version reads
    if (in.Text() != kIdentity)
        Throw(kInvalidRecord, "Error - mismatched ID string");
    if (bytes.I32() != tiles)
        Throw(kInvalidRecord, "Error - Tile count does not match");
    TilingRecord record;
    record.tileWidth = bytes.I32();
    record.tileHeight = bytes.I32();
    record.columns = bytes.I32();
    record.rows = bytes.I32();
    const std::uint32_t count = in.Count();
    if (count > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
        Throw(kInvalidRecord, "the record counts more offsets than a mosaic can hold");
    // Taken whole before anything is allocated, so that a damaged count cannot size gigabytes.
    ByteReader offsets = bytes.Sub(std::uint64_t{count} * kOffsetBytes);
    // Widened to 64 bits above, the byte count cannot wrap: 3 offsets take 24 bytes, and the
    // largest count allowed takes nearly 16 GB.
    record.offsets.resize(count);
    for (Point& offset : record.offsets) {
        offset.x = offsets.I32();
        offset.y = offsets.I32();
    }
    return record;
}

} // namespace hx::tiling
