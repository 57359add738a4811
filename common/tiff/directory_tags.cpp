/*
 * Reads and writes the values of a TIFF directory as entries of a type and raw bytes, whatever
 * arguments libtiff's variadic calls want. ArgumentsOf sorts a field by its calling form, and
 * GetField and SetField then make the matching call. Tags that libtiff has no definition of its
 * own for live in a map beside the handle. TakeFromHandle fills that map after a directory is
 * read, and GiveToHandle empties it into libtiff before one is written. In between, a change to a
 * known field goes straight to the handle, while a change to a private tag reaches only the map.
 */
#include "common/tiff/directory_tags.h"

#include <algorithm>
#include <utility>

namespace hx::tiff {
namespace {

/// The arguments that libtiff's variadic get and set take for a field.
enum class Arguments { Unsupported, Text, Scalar, FixedArray, CountedArray };

bool IsOneOf(std::uint32_t tag, std::initializer_list<std::uint32_t> tags)
{
    return std::ranges::find(tags, tag) != tags.end();
}

// The order of the tests matters: each return rests on what the earlier ones have ruled out.
Arguments ArgumentsOf(const TIFFField* field)
{
    const std::uint32_t tag = TIFFFieldTag(field);
    const std::size_t size = ValueSize(TIFFFieldDataType(field));
    // The get or set of these tags takes several pointers or numbers, which fits none of the forms
    // below. A type without a value size could not be turned into bytes.
    if (IsOneOf(tag, {TIFFTAG_COLORMAP, TIFFTAG_TRANSFERFUNCTION, TIFFTAG_PAGENUMBER,
                      TIFFTAG_HALFTONEHINTS, TIFFTAG_YCBCRSUBSAMPLING, TIFFTAG_DOTRANGE,
                      TIFFTAG_INKNAMES}) ||
        size == 0 || TIFFFieldSetGetSize(field) == 0)
        return Arguments::Unsupported;

    // The file has these once for each sample, and libtiff once for all.
    const bool perSample =
        IsOneOf(tag, {TIFFTAG_BITSPERSAMPLE, TIFFTAG_COMPRESSION, TIFFTAG_MINSAMPLEVALUE,
                      TIFFTAG_MAXSAMPLEVALUE, TIFFTAG_SAMPLEFORMAT, TIFFTAG_DATATYPE});
    const bool counted = TIFFFieldPassCount(field) != 0;
    if (!counted && TIFFFieldDataType(field) == TIFF_ASCII)
        return Arguments::Text;
    // Without perSample, a field such as BitsPerSample, whose read count is not 1, would fall
    // through to the array tests and be turned down.
    if (!counted && (perSample || TIFFFieldReadCount(field) == 1))
        return Arguments::Scalar;
    // Arrays are copied as raw bytes, so an element must be as large in libtiff's memory as in an
    // entry, or the byte length would be wrong.
    if (std::size_t(TIFFFieldSetGetSize(field)) != size)
        return Arguments::Unsupported;
    if (counted)
        return Arguments::CountedArray;
    // A read count below 1 is a marker for a variable length. As no count is passed either, the
    // length would be unknown.
    return TIFFFieldReadCount(field) > 1 ? Arguments::FixedArray : Arguments::Unsupported;
}

// Tells the width of the count that libtiff passes: 32 bits for TIFF_VARIABLE2, otherwise 16. A
// pointer of the wrong width would make libtiff write past the variable or leave half of it unset.
bool HasShortCount(const TIFFField* field)
{
    return TIFFFieldReadCount(field) != TIFF_VARIABLE2;
}

std::optional<TiffTagEntry> GetField(TIFF* handle, const TIFFField* field)
{
    const std::uint32_t tag = TIFFFieldTag(field);
    const TIFFDataType type = TIFFFieldDataType(field);
    const std::uint8_t* values = nullptr;
    // Runs after the libtiff call has filled `values`, which it sees by reference. A null pointer
    // with a count of 0 is an empty value, not a missing one.
    const auto entry = [&](int found, std::size_t count) -> std::optional<TiffTagEntry> {
        if (!found || (!values && count != 0))
            return std::nullopt;
        return TiffTagEntry::Of(type, ByteSpan(values, count * ValueSize(type)));
    };

    switch (ArgumentsOf(field)) {
    case Arguments::Text: {
        const char* text = nullptr;
        const bool found = TIFFGetField(handle, tag, &text) && text;
        return found ? std::optional(TiffTagEntry::OfText(text)) : std::nullopt;
    }
    case Arguments::Scalar: {
        // Room and alignment for the largest scalar. libtiff writes as many bytes as its own type
        // has, and the entry takes them from the start.
        alignas(double) std::uint8_t scalar[sizeof(double)] = {};
        values = scalar;
        return entry(TIFFGetFieldDefaulted(handle, tag, scalar), 1);
    }
    case Arguments::FixedArray:
        return entry(TIFFGetFieldDefaulted(handle, tag, &values), TIFFFieldReadCount(field));
    case Arguments::CountedArray: {
        // Only one of the two counts is filled and the other stays 0, so their sum is the count.
        std::uint16_t shortCount = 0;
        std::uint32_t count = 0;
        // A statement of its own, because the order in which arguments are evaluated is
        // unspecified and the counts must be read after the call.
        const int found = HasShortCount(field) ? TIFFGetField(handle, tag, &shortCount, &values)
                                               : TIFFGetField(handle, tag, &count, &values);
        return entry(found, count + shortCount);
    }
    case Arguments::Unsupported:
        break;
    }
    return std::nullopt;
}

// Variadic arguments carry no type, so each value is passed in the promoted form that libtiff
// reads back: small integers as int, floating-point numbers as double. Rationals are held as float
// in an entry. The caller has made sure that there is exactly one value.
int SetScalar(TIFF* handle, std::uint32_t tag, const TiffTagEntry& value)
{
    const std::uint8_t* data = value.data.data();
    switch (value.type) {
    case TIFF_BYTE:
    case TIFF_SBYTE:
        return TIFFSetField(handle, tag, int{*data});
    case TIFF_SHORT:
    case TIFF_SSHORT:
        return TIFFSetField(handle, tag, int{Load<std::uint16_t>(data)});
    case TIFF_LONG:
    case TIFF_SLONG:
        return TIFFSetField(handle, tag, Load<std::uint32_t>(data));
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
    case TIFF_FLOAT:
        return TIFFSetField(handle, tag, double{Load<float>(data)});
    case TIFF_DOUBLE:
        return TIFFSetField(handle, tag, Load<double>(data));
    default:
        return 0;
    }
}

bool SetField(TIFF* handle, const TIFFField* field, const TiffTagEntry& value)
{
    const std::uint32_t tag = TIFFFieldTag(field);
    const std::size_t count = value.Count();
    switch (ArgumentsOf(field)) {
    case Arguments::Text:
        // libtiff is given no length here and reads up to the NUL, so a text without one is
        // refused.
        return count != 0 && value.data.back() == 0 && TIFFSetField(handle, tag, value.data.data());
    case Arguments::Scalar:
        return count == 1 && SetScalar(handle, tag, value);
    case Arguments::FixedArray:
        // No count is passed, so libtiff would read past the end of a shorter array.
        return std::cmp_equal(count, TIFFFieldReadCount(field)) &&
               TIFFSetField(handle, tag, value.data.data());
    case Arguments::CountedArray:
        // A count too large for the field is refused before it could be cut: 70000 would become
        // 4464 in 16 bits.
        return count != 0 && count <= (HasShortCount(field) ? UINT16_MAX : INT32_MAX) &&
               TIFFSetField(handle, tag, std::uint32_t(count), value.data.data());
    case Arguments::Unsupported:
        break;
    }
    return false;
}

} // namespace

TIFFDataType DirectoryTags::TypeOf(std::uint32_t tag) const
{
    const TIFFField* field = KnownField(tag);
    return field ? TIFFFieldDataType(field) : Private(tag).type;
}

std::optional<TiffTagEntry> DirectoryTags::Get(std::uint32_t tag) const
{
    if (const TIFFField* field = KnownField(tag))
        return GetField(handle_, field);
    const TiffTagEntry& entry = Private(tag);
    return entry.data.empty() ? std::nullopt : std::optional(entry);
}

bool DirectoryTags::Set(std::uint32_t tag, TiffTagEntry value)
{
    // A private tag must exist before it can be set here, since a missing one has no type to
    // match. SetPrivate is the way to add one or to change its type.
    if (value.type == TIFF_NOTYPE || value.type != TypeOf(tag))
        return false;
    if (const TIFFField* field = KnownField(tag))
        return SetField(handle_, field, value);
    private_[tag] = std::move(value);
    return true;
}

std::string_view DirectoryTags::Text(std::uint32_t tag) const
{
    const char* text = Field<const char*>(tag);
    return text ? text : "";
}

const TiffTagEntry& DirectoryTags::Private(std::uint32_t tag) const
{
    // Static, because a reference to it is returned.
    static const TiffTagEntry kAbsent;
    const auto found = private_.find(tag);
    return found == private_.end() ? kAbsent : found->second;
}

void DirectoryTags::SetPrivate(std::uint16_t tag, TiffTagEntry value)
{
    private_[tag] = std::move(value);
}

void DirectoryTags::TakeFromHandle()
{
    private_.clear();
    for (int i = 0; i < TIFFGetTagListCount(handle_); ++i) {
        const std::uint32_t tag = TIFFGetTagListEntry(handle_, i);
        const TIFFField* field = TIFFFindField(handle_, tag, TIFF_ANY);
        // Anonymous fields are those that libtiff makes up for unknown tags while it reads. Known
        // fields stay in the handle and are fetched on demand.
        if (!field || !TIFFFieldIsAnonymous(field))
            continue;
        if (std::optional<TiffTagEntry> entry = GetField(handle_, field))
            private_[tag] = std::move(*entry);
    }
}

bool DirectoryTags::GiveToHandle()
{
    // libtiff keeps the pointer to the name, so the array must outlive the call.
    static char name[] = "Private";
    // The map is empty from here on, even if a later step fails.
    auto tags = std::exchange(private_, {});
    // A codec that was chosen after a tag was added may have brought a field of that number.
    std::erase_if(
        tags, [&](const auto& tag) { return tag.second.data.empty() || KnownField(tag.first); });

    // libtiff forgets these fields with the directory, so the next may give a tag another type.
    std::vector<TIFFFieldInfo> fields;
    // A variable 32-bit count that is passed along makes ArgumentsOf treat each of these as a
    // counted array, even one with a single value.
    for (const auto& [tag, entry] : tags)
        fields.push_back(
            {tag, TIFF_VARIABLE2, TIFF_VARIABLE2, entry.type, FIELD_CUSTOM, 1, 1, name});
    if (!fields.empty() &&
        TIFFMergeFieldInfo(handle_, fields.data(), std::uint32_t(fields.size())) != 0)
        return false;
    // The fields are looked up anew, as the merge has just defined them. The first value refused
    // ends the loop, and those before it stay set.
    return std::ranges::all_of(tags, [&](const auto& tag) {
        return SetField(handle_, KnownField(tag.first), tag.second);
    });
}

// Null for an anonymous field too, so that a tag met only in the file counts as private.
const TIFFField* DirectoryTags::KnownField(std::uint32_t tag) const
{
    const TIFFField* field = TIFFFindField(handle_, tag, TIFF_ANY);
    return field && !TIFFFieldIsAnonymous(field) ? field : nullptr;
}

} // namespace hx::tiff
