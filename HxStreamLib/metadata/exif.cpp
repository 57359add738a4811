/*
 * Turns TIFF directories into attributes of an image and its frame. ReadExif runs a
 * DirectoryReader over the first directory and then over the EXIF directory that it names. Each
 * descriptive entry is matched with a configured item in TakeEntry, decoded by its TIFF type and
 * either stored through the AttributeTarget or added to the description. The description is
 * gathered in a local text and set once, at the end. Offsets count from the start of the bytes and
 * are checked in At before use.
 */
#include "HxStreamLib/metadata/exif.h"

#include "HxStreamLib/metadata/attribute_target.h"
#include "platform/automation/date.h"
#include "platform/base/byte_reader.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"

#include <tiff.h>

#include <algorithm>

namespace hx::stream {
namespace {

/// Also the group of its attributes.
constexpr std::u16string_view kCollection = u"EXIF";

// Two bytes of tag, two of type, four of count and four of value or offset.
constexpr std::size_t kEntryBytes = 12;
constexpr std::size_t kValueFieldBytes = 4;

struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    /// The value if it fits, and else its offset.
    ByteReader field;
};

/// Most of TIFF's own tags only tell how pixels are stored.
bool IsDescriptive(std::uint16_t tag)
{
    // Both ends are inside the range: 254 and 540 are left out, 541 is kept. The EXIF tags lie far
    // above it.
    constexpr std::uint16_t kFirstStructureTag = 254, kLastStructureTag = 540;
    constexpr std::uint16_t kExceptions[] = {
        TIFFTAG_DOCUMENTNAME, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,   TIFFTAG_MODEL,
        TIFFTAG_SOFTWARE,     TIFFTAG_DATETIME,         TIFFTAG_ARTIST, TIFFTAG_HOSTCOMPUTER,
    };
    return tag < kFirstStructureTag || tag > kLastStructureTag ||
           std::ranges::count(kExceptions, tag) > 0;
}

/// Nothing for bytes and for lists of numbers.
std::optional<FilePropertyType> PropertyTypeOf(const Entry& entry)
{
    // Comes before the test of the count, because the count of a text is its length in bytes.
    if (entry.type == TIFF_ASCII)
        return FilePropertyType::String;
    if (entry.count > 1)
        return std::nullopt;
    switch (entry.type) {
    case TIFF_SBYTE:
    case TIFF_SHORT:
    case TIFF_SSHORT:
    case TIFF_LONG:
    case TIFF_SLONG:
        return FilePropertyType::Integer;
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
    case TIFF_FLOAT:
    case TIFF_DOUBLE:
        return FilePropertyType::Double;
    default:
        return std::nullopt;
    }
}

LONG IntegerOf(Entry entry)
{
    // Read by type, since a short value fills just the first bytes of the field. In a big-endian
    // file a short 1 is 00 01 00 00, which would read as 65536 if taken as 32 bits. The entry is a
    // copy because reading moves the position in its field.
    switch (entry.type) {
    case TIFF_SBYTE:
        return entry.field.I8();
    case TIFF_SHORT:
        return entry.field.U16();
    case TIFF_SSHORT:
        return entry.field.I16();
    default:
        return entry.field.I32();
    }
}

/// YYYY:MM:DD HH:MM:SS, where blanks stand for a date that is not known.
std::optional<DATE> ParseExifDate(std::u16string_view text)
{
    if (text.starts_with(u' '))
        return std::nullopt;
    const auto field = [&](std::size_t start, std::size_t length) {
        // The start is kept within the text because substr throws beyond its end. "2004:07:31
        // 12:30:05" gives 2004, 7, 31, 12, 30 and 5.
        return LeadingInt(text.substr(std::min(start, text.size()), length));
    };
    return DateFromCalendar(
        {field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2), field(17, 2)});
}

class DirectoryReader {
public:
    // The configuration, the target and the description are held by reference, and the bytes as a
    // span, so all four must outlive the reader.
    DirectoryReader(ByteSpan tiff, CHxStreamFilePropInfo& configuration,
                    const AttributeTarget& target, std::u16string& description)
        : tiff_(tiff),
          order_(AsText(tiff).starts_with("MM") ? ByteOrder::Big : ByteOrder::Little),
          configuration_(configuration),
          collection_(configuration.FindCollection(kCollection)),
          target_(target),
          description_(description)
    {
    }

    void Read()
    {
        // The byte order mark and a 2-byte number come before the offset of the first directory.
        constexpr std::size_t kFirstOffsetPlace = 4;
        if (std::optional<ByteReader> header = At(kFirstOffsetPlace, sizeof(std::uint32_t))) {
            // The result of the second call is not followed, so directories that name each other
            // cannot cause an endless loop.
            if (const std::optional<std::uint32_t> exif = ReadDirectory(header->U32()))
                ReadDirectory(*exif);
        }
    }

private:
    /// Nothing unless all of these bytes are there.
    std::optional<ByteReader> At(std::uint64_t offset, std::uint64_t size) const
    {
        // Offsets and sizes stem from numbers of at most 32 bits, so their 64-bit sum cannot wrap.
        if (offset + size > tiff_.size())
            return std::nullopt;
        return ByteReader(tiff_.subspan(offset, size), order_);
    }

    std::optional<ByteReader> ValueOf(Entry entry, std::uint64_t size) const
    {
        // Up to 4 bytes lie in the entry itself, and more lie at the offset that it has instead. A
        // float is thus read in place, and a rational of 8 bytes elsewhere. The copy of the entry
        // leaves the caller's field at its start.
        return size <= kValueFieldBytes ? entry.field.Sub(size) : At(entry.field.U32(), size);
    }

    /// Returns the offset of the EXIF directory, if this one names it.
    std::optional<std::uint32_t> ReadDirectory(std::uint64_t offset)
    {
        std::optional<ByteReader> start = At(offset, sizeof(std::uint16_t));
        const std::size_t count = start ? start->U16() : 0;
        // Refuses a damaged count before any entry is taken: 1000 entries need 12000 bytes, so
        // they cannot be in a file of 5000.
        if (count * kEntryBytes > tiff_.size())
            return std::nullopt;

        std::optional<std::uint32_t> exifOffset;
        for (std::size_t i = 0; i < count; ++i) {
            // The first entry starts after the 2-byte count. If the directory is cut short, the
            // entries before the cut are kept.
            auto in = At(offset + sizeof(std::uint16_t) + i * kEntryBytes, kEntryBytes);
            if (!in)
                break;
            // Braces evaluate from left to right, which matches the order of the fields in the
            // file.
            Entry entry{in->U16(), in->U16(), in->U32(), in->Sub(kValueFieldBytes)};
            // Just noted here, so this directory is finished before the other is read.
            if (entry.tag == TIFFTAG_EXIFIFD)
                exifOffset = entry.field.U32();
            else if (IsDescriptive(entry.tag))
                TakeEntry(entry);
        }
        return exifOffset;
    }

    void TakeEntry(const Entry& entry)
    {
        const std::optional<FilePropertyType> type = PropertyTypeOf(entry);
        const FilePropertyInfo* item =
            type ? configuration_.ResolvePropertyById(collection_, entry.tag, {.type = *type})
                 : nullptr;
        // Either the type of the entry is not supported, or the configuration has no item for its
        // tag.
        if (!item)
            return;
        if (type == FilePropertyType::String) {
            TakeText(entry, *item);
        } else if (type == FilePropertyType::Integer) {
            const LONG value = IntegerOf(entry);
            Deliver(*item, value, FormatInteger(value));
        } else if (const std::optional<double> value = RealOf(entry)) {
            Deliver(*item, *value, FormatGeneral(*value));
        }
    }

    void TakeText(const Entry& entry, const FilePropertyInfo& item)
    {
        // A text has one byte for each count, so the count is also its size.
        std::optional<ByteReader> in = ValueOf(entry, entry.count);
        if (!in)
            return;
        const std::u16string text = FromWindows1252(in->FixedText(entry.count));
        // A text of more than 4 bytes for a date item is parsed, and dropped if it gives no date.
        // A shorter one goes on to be stored as text.
        if (item.type == FilePropertyType::Date && entry.count > kValueFieldBytes) {
            if (const std::optional<DATE> date = ParseExifDate(text))
                target_.Store(item, Variant::Date(*date));
        } else if (entry.tag == TIFFTAG_IMAGEDESCRIPTION && JoinsDescription(item)) {
            // The image's own description joins without a label, unlike the items that Deliver
            // adds as "name = value".
            AppendListed(description_, kLineBreak, text);
        } else {
            Deliver(item, text, text);
        }
    }

    std::optional<double> RealOf(const Entry& entry) const
    {
        const bool isFloat = entry.type == TIFF_FLOAT;
        // The other real types all take 8 bytes, as a rational is a pair of 32-bit numbers.
        std::optional<ByteReader> in = ValueOf(entry, isFloat ? sizeof(float) : sizeof(double));
        if (!in)
            return std::nullopt;
        if (isFloat || entry.type == TIFF_DOUBLE)
            return isFloat ? in->F32() : in->F64();

        const auto next = [&] {
            // Both branches become double, which holds each 32-bit number exactly, signed or not.
            return entry.type == TIFF_RATIONAL ? double(in->U32()) : in->I32();
        };
        // Two statements, to fix the order of the reads: the numerator is stored first. 1 and 125
        // give 0.008.
        const double numerator = next();
        const double denominator = next();
        // A denominator of 0 gives no value, and TakeEntry then stores nothing.
        return denominator == 0 ? std::nullopt : std::optional(numerator / denominator);
    }

    void Deliver(const FilePropertyInfo& item, const Variant& value, std::u16string_view text)
    {
        if (JoinsDescription(item))
            AppendListed(description_, kLineBreak, LabelledLine(item, text));
        else
            target_.Store(item, value);
    }

    const ByteSpan tiff_;
    const ByteOrder order_;
    CHxStreamFilePropInfo& configuration_;
    const int collection_;
    const AttributeTarget& target_;
    std::u16string& description_;
};

} // namespace

void ReadExif(ByteSpan tiff, CHxStreamFilePropInfo& configuration, const api::Image& image,
              LONG frame)
{
    // Kept for the comparison below, which spares the image a change when no entry added to the
    // description.
    const std::u16string before = image.Description();
    std::u16string description = before;
    // The pixels are worth having even if the host refuses an attribute.
    ToHResult([&] {
        const AttributeTarget target(image, frame, kCollection);
        DirectoryReader(tiff, configuration, target, description).Read();
    });
    // Outside the guarded part, so lines gathered before a failure still reach the image.
    if (description != before)
        image.SetDescription(description);
}

} // namespace hx::stream
