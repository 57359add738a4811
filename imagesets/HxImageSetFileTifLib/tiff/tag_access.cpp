/*
 * Reads tags of a directory into buffers whose element type the caller picks. Each reader fetches
 * the entry, checks its type and count against the request, and copies either all of its values or
 * none. Refusal is a return value, so callers must test it before they use the buffer. The shape
 * and type queries let a caller size that buffer first.
 */
#include "imagesets/HxImageSetFileTifLib/tiff/tag_access.h"

#include <algorithm>
#include <cstring>

namespace hx::tifset {
namespace {

constexpr TIFFDataType kLastClassicType = TIFF_DOUBLE;

bool IsCopiedAsBytes(TIFFDataType type)
{
    // libtiff numbers the classic types up to TIFF_DOUBLE and the IFD and 64-bit types above it,
    // so one comparison shuts out the later ones.
    return type != TIFF_NOTYPE && type != TIFF_UNDEFINED && type <= kLastClassicType;
}

bool IsShort(TIFFDataType type)
{
    return type == TIFF_SHORT || type == TIFF_SSHORT;
}

bool IsLong(TIFFDataType type)
{
    return type == TIFF_LONG || type == TIFF_SLONG;
}

// Gives false so that a reader can return the call itself. Only the first value is cleared; the
// rest of the caller's room keeps what it held.
template <class Value>
bool StartRefused(std::span<Value> values)
{
    if (!values.empty())
        values[0] = 0;
    return false;
}

/// Copies the values of an entry of elements as wide as `Value`.
template <class Value>
bool CopyValues(const tiff::TiffTagEntry& entry, std::span<Value> values)
{
    const std::size_t count = entry.Count();
    // There is no partial copy: five values for a room of four are refused. The caller must have
    // matched the entry's type to the width of `Value`, as the byte count below rests on it.
    if (count == 0 || count > values.size())
        return StartRefused(values);
    std::memcpy(values.data(), entry.data.data(), count * sizeof(Value));
    return true;
}

} // namespace

std::optional<TagShape> GetTiffTagEntry(const tiff::DirectoryTags& tags, std::uint32_t tag)
{
    const TIFFDataType type = tags.TypeOf(tag);
    if (type == TIFF_NOTYPE)
        return std::nullopt;
    const std::optional<tiff::TiffTagEntry> entry = tags.Get(tag);
    return TagShape{type, entry ? entry->Count() : 1};
}

std::optional<std::pair<VARTYPE, std::uint64_t>> GetTiffTagInfo(const tiff::DirectoryTags& tags,
                                                                std::uint32_t tag)
{
    const std::optional<TagShape> shape = GetTiffTagEntry(tags, tag);
    if (!shape)
        return std::nullopt;
    // Signed and unsigned types share one Automation type, so a caller who needs the sign must ask
    // for the TIFF type instead.
    switch (shape->type) {
    case TIFF_BYTE:
    case TIFF_SBYTE:
        return std::pair{VARTYPE(VT_UI1), shape->count};
    case TIFF_ASCII:
        return std::pair{VARTYPE(VT_BSTR), shape->count};
    case TIFF_SHORT:
    case TIFF_SSHORT:
        return std::pair{VARTYPE(VT_I2), shape->count};
    case TIFF_LONG:
    case TIFF_SLONG:
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
        return std::pair{VARTYPE(VT_I4), shape->count};
    case TIFF_FLOAT:
        return std::pair{VARTYPE(VT_R4), shape->count};
    case TIFF_DOUBLE:
        return std::pair{VARTYPE(VT_R8), shape->count};
    default:
        return std::nullopt;
    }
}

bool ReadTiffTagData(const tiff::DirectoryTags& tags, std::uint32_t tag, MutableByteSpan buffer)
{
    return ReadTiffTagBytes(tags, tag, buffer);
}

std::optional<std::string_view> GetTiffTagText(const tiff::DirectoryTags& tags, std::uint32_t tag)
{
    if (tags.TypeOf(tag) != TIFF_ASCII)
        return std::nullopt;
    const std::optional<tiff::TiffTagEntry> entry = tags.Get(tag);
    if (!entry)
        return std::nullopt;
    // The entry lives in the directory's tags, or is a copy that goes with this call.
    const tiff::TiffTagEntry& held = tags.Private(tag);
    // A view into `entry` would dangle after the return, hence the second lookup. An entry without
    // data of its own there is answered from Text.
    return (held.data.empty() ? tags.Text(tag) : held.Text().value_or(""));
}

bool ReadTiffTagBytes(const tiff::DirectoryTags& tags, std::uint32_t tag, MutableByteSpan buffer)
{
    if (buffer.empty() || !IsCopiedAsBytes(tags.TypeOf(tag)))
        return false;
    const std::optional<tiff::TiffTagEntry> entry = tags.Get(tag);
    // Both sizes are in bytes. A shorter tag leaves the end of the buffer untouched, and its
    // length is not reported here.
    if (!entry || entry->data.empty() || entry->data.size() > buffer.size())
        return false;
    std::ranges::copy(entry->data, buffer.begin());
    return true;
}

bool ReadTiffTagShorts(const tiff::DirectoryTags& tags, std::uint32_t tag,
                       std::span<std::int16_t> values)
{
    const std::optional<tiff::TiffTagEntry> entry = tags.Get(tag);
    if (values.empty() || !entry)
        return StartRefused(values);
    if (IsShort(entry->type))
        return CopyValues(*entry, values);
    if (!IsLong(entry->type) || entry->Count() != 1)
        return StartRefused(values);
    // Only the low 16 bits survive: 70000 becomes 4464, and 40000 becomes -25536.
    values[0] = std::int16_t(Load<std::uint32_t>(entry->data.data()));
    return true;
}

bool ReadTiffTagLongs(const tiff::DirectoryTags& tags, std::uint32_t tag,
                      std::span<std::int32_t> values)
{
    const std::optional<tiff::TiffTagEntry> entry = tags.Get(tag);
    if (values.empty() || !entry)
        return StartRefused(values);
    if (IsLong(entry->type))
        return CopyValues(*entry, values);
    if (!IsShort(entry->type) || entry->Count() != 1)
        return StartRefused(values);
    // The stored type decides the sign: the bits 0xFFFF give -1 from an SSHORT and 65535 from a
    // SHORT.
    values[0] = entry->type == TIFF_SSHORT ? Load<std::int16_t>(entry->data.data())
                                           : Load<std::uint16_t>(entry->data.data());
    return true;
}

bool ReadTiffTagDoubles(const tiff::DirectoryTags& tags, std::uint32_t tag,
                        std::span<double> values)
{
    const std::optional<tiff::TiffTagEntry> entry = tags.Get(tag);
    // Only doubles are taken; a FLOAT tag is refused rather than widened.
    if (values.empty() || !entry || entry->type != TIFF_DOUBLE)
        return StartRefused(values);
    return CopyValues(*entry, values);
}

} // namespace hx::tifset
