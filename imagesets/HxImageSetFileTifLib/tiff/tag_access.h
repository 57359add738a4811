#pragma once

// The tags of the selected directory whose type and length the caller does not know in advance:
// the private tags of acquisition data, and text tags. Nothing here throws; a tag that is missing,
// of another type or longer than the caller's room is refused, and the caller decides what that
// means.

#include "common/tiff/directory_tags.h"
#include "platform/automation/vartype.h"

namespace hx::tifset {

/// A tag's type and number of values.
struct TagShape {
    TIFFDataType type = TIFF_NOTYPE;
    std::uint64_t count = 0;
};

/// Nothing for a tag that neither libtiff nor the directory knows. A field of libtiff's that the
/// directory lacks has one value.
std::optional<TagShape> GetTiffTagEntry(const tiff::DirectoryTags& tags, std::uint32_t tag);

/// The type as an Automation type, with the count; nothing for types that have none.
std::optional<std::pair<VARTYPE, std::uint64_t>> GetTiffTagInfo(const tiff::DirectoryTags& tags,
                                                                std::uint32_t tag);

/// Copies the values as libtiff holds them in memory, a rational as a float. Undefined bytes and
/// the types of BigTIFF are refused, as is a tag that the buffer cannot hold whole.
bool ReadTiffTagData(const tiff::DirectoryTags& tags, std::uint32_t tag, MutableByteSpan buffer);

/// A text tag up to its first NUL.
std::optional<std::string_view> GetTiffTagText(const tiff::DirectoryTags& tags, std::uint32_t tag);

/// The typed readers of private tags. Each refuses a tag of another type or of more values than
/// `values` holds; all but the first leave values[0] at 0 when they refuse. The 16-bit reader takes
/// a single LONG as its low bits, and the 32-bit reader widens a single SHORT.
bool ReadTiffTagBytes(const tiff::DirectoryTags& tags, std::uint32_t tag, MutableByteSpan buffer);
bool ReadTiffTagShorts(const tiff::DirectoryTags& tags, std::uint32_t tag,
                       std::span<std::int16_t> values);
bool ReadTiffTagLongs(const tiff::DirectoryTags& tags, std::uint32_t tag,
                      std::span<std::int32_t> values);
bool ReadTiffTagDoubles(const tiff::DirectoryTags& tags, std::uint32_t tag,
                        std::span<double> values);

} // namespace hx::tifset
