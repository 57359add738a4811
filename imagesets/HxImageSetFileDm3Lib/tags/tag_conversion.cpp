/*
 * Turns the data of a tag entry into another tag type, and writes converted data or text back. A
 * read looks for a converter from the stored type to the one asked for, runs it and passes the
 * result through the caller's converter; a change of type reads this way into a buffer and then
 * stores it. Numeric types are mapped to codes of the imaging side, whose descriptors format,
 * parse and convert the values. The functions that touch an entry hold the tag lock and call one
 * another while holding it, so the guard must let the same thread in again.
 */
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_conversion.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/text_adapters.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/text_port.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/value_text.h"
#include "imagesets/HxImageSetFileDm3Lib/imaging/imaging_manager.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace hx::dm {
namespace {

// GetTagAsText asks for this length, so that wide text of up to so many units meets the rule in
// BuildConversion that the destination may not be shorter than the source.
constexpr std::uint64_t kMostWideUnits = 1073741823;

std::shared_ptr<ImagingManager> Manager()
{
    return ImageUtilGlobals::Instance()->GetImagingManager();
}

// The element must be described by a single word; an array of structs, whose element takes
// several, does not match.
bool IsArrayOf(const TagDataType& type, std::uint64_t word)
{
    if (!type.IsArray())
        return false;
    const TagDataType element = type.ElementType();
    return element.Words().size() == 1 && element.Words()[0] == word;
}

bool IsWideText(const TagDataType& type)
{
    return IsArrayOf(type, kWordUShort);
}

bool IsNarrowText(const TagDataType& type)
{
    return IsArrayOf(type, kWordChar);
}

TagDataType WideTextType(std::uint64_t units)
{
    return TagDataType::MakeArray(PredefinedType(Predefined::UShort), units);
}

// Null tells the callers that the tag type has no imaging counterpart, as is the case for text,
// which is an array.
const DataTypeDescriptor* DescriptorOf(const ImagingManager& manager, const TagDataType& type)
{
    const std::uint32_t key = ImagingTypeCode(type);
    return key == 0 ? nullptr : GetDataTypeByCode(manager, key);
}

/// Formats one value of an imaging type as wide text.
class FormatConverter final : public Converter {
public:
    FormatConverter(std::shared_ptr<ImagingManager> manager, const DataTypeDescriptor& type)
        : manager_(std::move(manager)), type_(type)
    {
    }

    bool Convert(const std::uint8_t*& source, const std::uint8_t* sourceEnd,
                 std::uint8_t*& destination, std::uint8_t* destinationEnd) override
    {
        const std::uint32_t size = type_.GetBytesPerElement();
        if (static_cast<std::uint64_t>(sourceEnd - source) < size)
            return false;
        std::vector<std::uint8_t> element(source, source + size);
        // Formatting goes to a scratch buffer of full width, so the room check below can use the
        // length actually produced, and a failure leaves the destination untouched.
        std::vector<char16_t> text(type_.GetTextWidth());
        char16_t* cursor = text.data();
        if (!type_.FormatText(element.data(), cursor, text.data() + text.size()))
            return false;
        const std::size_t bytes = static_cast<std::size_t>(cursor - text.data()) * 2;
        if (bytes > static_cast<std::size_t>(destinationEnd - destination))
            return false;
        std::memcpy(destination, text.data(), bytes);
        destination += bytes;
        source += size;
        return true;
    }

    // An upper bound in bytes, not the length of this value: with a text width of 12 it is 24,
    // even if the value formats as 3 characters and takes 6. Callers size their buffers by it and
    // then go by the count written.
    std::uint64_t OutputSize(const std::uint8_t*, const std::uint8_t*) const override
    {
        return std::uint64_t{type_.GetTextWidth()} * 2;
    }

private:
    // The descriptor is a plain reference obtained through the manager, so the converter holds a
    // share of the manager for as long as it uses the descriptor.
    std::shared_ptr<ImagingManager> manager_;
    const DataTypeDescriptor& type_;
};

/// Reads wide text as one value of an imaging type; only spaces may follow the value.
class ParseConverter final : public Converter {
public:
    ParseConverter(std::shared_ptr<ImagingManager> manager, const DataTypeDescriptor& type)
        : manager_(std::move(manager)), type_(type)
    {
    }

    bool Convert(const std::uint8_t*& source, const std::uint8_t* sourceEnd,
                 std::uint8_t*& destination, std::uint8_t* destinationEnd) override
    {
        const std::size_t units = static_cast<std::size_t>(sourceEnd - source) / 2;
        // The copy gives the parser aligned units, whatever the alignment of the source bytes.
        std::u16string text(units, u'\0');
        std::memcpy(text.data(), source, units * 2);
        const char16_t* cursor = text.data();
        const char16_t* end = text.data() + text.size();
        std::vector<std::uint8_t> element(type_.GetBytesPerElement());
        if (!type_.ParseText(element.data(), cursor, end))
            return false;
        SkipSpaces(cursor, end);
        // Every check comes before the copy, so a failed parse leaves the destination and both
        // cursors as they were, and the same target can be used for another attempt.
        if (cursor != end ||
            element.size() > static_cast<std::size_t>(destinationEnd - destination))
            return false;
        std::memcpy(destination, element.data(), element.size());
        destination += element.size();
        source = sourceEnd;
        return true;
    }

    std::uint64_t OutputSize(const std::uint8_t*, const std::uint8_t*) const override
    {
        return type_.GetBytesPerElement();
    }

private:
    std::shared_ptr<ImagingManager> manager_;
    const DataTypeDescriptor& type_;
};

/// Converts values of one imaging type into another, as many as fit.
class ValueConverter final : public Converter {
public:
    ValueConverter(std::shared_ptr<ImagingManager> manager, const DataTypeDescriptor& from,
                   const DataTypeDescriptor& to, const DataTypeConversion& conversion)
        : manager_(std::move(manager)), from_(from), to_(to), conversion_(conversion)
    {
    }

    bool Convert(const std::uint8_t*& source, const std::uint8_t* sourceEnd,
                 std::uint8_t*& destination, std::uint8_t* destinationEnd) override
    {
        const std::uint32_t fromSize = from_.GetBytesPerElement();
        const std::uint32_t toSize = to_.GetBytesPerElement();
        // The side that runs out first sets the count. Ten bytes of 2-byte values going into 12
        // bytes of 4-byte values give min(5, 3) = 3: the source advances by 6 and the destination
        // by 12. The result is still true; RunConverter notices the 4 bytes left over.
        const std::uint64_t count =
            std::min(static_cast<std::uint64_t>(sourceEnd - source) / fromSize,
                     static_cast<std::uint64_t>(destinationEnd - destination) / toSize);
        conversion_.Convert(from_, to_, count, source, fromSize, destination, toSize);
        source += count * fromSize;
        destination += count * toSize;
        return true;
    }

    std::uint64_t OutputSize(const std::uint8_t* begin, const std::uint8_t* end) const override
    {
        // Dividing first drops an incomplete last element: 7 bytes of 2-byte values going to
        // 4-byte ones give 7 / 2 * 4 = 12.
        return static_cast<std::uint64_t>(end - begin) / from_.GetBytesPerElement() *
               to_.GetBytesPerElement();
    }

private:
    std::shared_ptr<ImagingManager> manager_;
    const DataTypeDescriptor& from_;
    const DataTypeDescriptor& to_;
    const DataTypeConversion& conversion_;
};

/// Runs a converter over a whole source into a destination of `capacity` bytes.
bool RunConverter(Converter& converter, const std::uint8_t* begin, const std::uint8_t* end,
                  std::uint8_t* destination, std::uint64_t capacity, std::uint64_t& written)
{
    const std::uint8_t* source = begin;
    std::uint8_t* target = destination;
    converter.Begin();
    const bool converted = converter.Convert(source, end, target, destination + capacity);
    converter.End();
    written = static_cast<std::uint64_t>(target - destination);
    // A converter may stop early for lack of room and still return true, so success also needs the
    // whole source consumed. On failure `written` counts the part that was stored.
    return converted && source == end;
}

/// Converts the source with `built`, then with the caller's converter, into `target`; a byte copy
/// on either side is left out.
bool ConvertThrough(Converter& built, const std::uint8_t* begin, const std::uint8_t* end,
                    Converter& converter, std::uint8_t* target, std::uint64_t capacity,
                    std::uint64_t& written)
{
    // The bound of the first stage is held against the final capacity, so formatted text needs
    // room for its widest form, not just for the value at hand. A shortfall is raised, not
    // returned as false.
    if (built.OutputSize(begin, end) > capacity)
        RaiseGroupError(kBufferTooSmall);
    if (built.IsByteCopy())
        return RunConverter(converter, begin, end, target, capacity, written);
    if (converter.IsByteCopy())
        return RunConverter(built, begin, end, target, capacity, written);
    // The buffer is sized by the bound, so its tail may stay unfilled; the second stage is given
    // only the `produced` bytes.
    std::vector<std::uint8_t> between(built.OutputSize(begin, end));
    std::uint64_t produced = 0;
    return RunConverter(built, begin, end, between.data(), between.size(), produced) &&
           RunConverter(converter, between.data(), between.data() + produced, target, capacity,
                        written);
}

/// An entry's data, copied out under the lock.
std::vector<std::uint8_t> DataOf(TagEntry& entry)
{
    EntryData data(entry);
    return {data.Data(), data.Data() + data.Length()};
}

// The three members belong together: when BuildFor widens narrow text it replaces all of them, so
// `type` can differ from the type of the entry.
struct BuiltSource {
    std::vector<std::uint8_t> data;
    TagDataType type;
    std::unique_ptr<Converter> converter;
};

/// The converter for an entry's data, through UTF-16 for narrow text that has none of its own.
BuiltSource BuildFor(TagEntry& entry, const TagDataType& type)
{
    BuiltSource built{DataOf(entry), entry.type, nullptr};
    const std::uint8_t* begin = built.data.data();
    built.converter = BuildConversion(built.type, type, begin, begin + built.data.size());
    // Take the narrow text "12.5" asked for as Double: an array has no imaging code, so the first
    // attempt finds nothing. Widened, it is 4 units in 8 bytes, and the second attempt yields a
    // ParseConverter.
    if (built.converter == nullptr && IsNarrowText(entry.type)) {
        const std::u16string wide = NarrowToWide(
            {reinterpret_cast<const char*>(built.data.data()), built.data.size()}, kCodePageAnsi);
        built.data.resize(wide.size() * 2);
        std::memcpy(built.data.data(), wide.data(), built.data.size());
        built.type = WideTextType(wide.size());
        // The resize may have moved the data, so the pointer is taken anew.
        begin = built.data.data();
        built.converter = BuildConversion(built.type, type, begin, begin + built.data.size());
    }
    return built;
}

/// The floating-point form of a type's category: 64-bit components, or 32-bit ones.
const DataTypeDescriptor* RealFormOf(const ImagingManager& manager, const DataTypeDescriptor& type)
{
    // The wider form is tried first, so that the parsed digits lose as little as possible before
    // the final conversion.
    for (const std::uint32_t bits : {64u, 32u})
        if (const DataTypeDescriptor* real =
                manager.FindDataTypeDescriptor(type.GetCategory(), NumericKind::Float, 0, bits))
            return real;
    return nullptr;
}

/// Wide text read as the real form of the requested type, then converted to it.
bool ParseAsReal(const BuiltSource& built, const TagDataType& type, std::uint8_t* destination,
                 std::uint64_t capacity, std::uint64_t& written)
{
    // This serves text that the requested type cannot parse itself. If the integer parser stops at
    // the point of "12.7", the text is read as a 64-bit float here, and the library's conversion
    // makes the integer from it.
    const auto manager = Manager();
    const DataTypeDescriptor* target = DescriptorOf(*manager, type);
    const DataTypeDescriptor* real = target ? RealFormOf(*manager, *target) : nullptr;
    const DataTypeConversion* conversion = real ? manager->FindConversion(*real, *target) : nullptr;
    // The conversion below is given no end of the destination, so the room has to be checked here.
    if (conversion == nullptr || capacity < target->GetBytesPerElement())
        return false;
    ParseConverter parse(manager, *real);
    std::vector<std::uint8_t> value(real->GetBytesPerElement());
    std::uint64_t parsed = 0;
    const std::uint8_t* begin = built.data.data();
    if (!RunConverter(parse, begin, begin + built.data.size(), value.data(), value.size(), parsed))
        return false;
    conversion->Convert(*real, *target, 1, value.data(), 0, destination, 0);
    written = target->GetBytesPerElement();
    return true;
}

/// The array rule of the setters: a type of one value becomes an array of as many as `length`
/// holds, which must be a whole number of them.
TagDataType ArrayForLength(TagDataType type, std::uint64_t length, const char* assertion)
{
    if (type.Words().empty() || type.IsArray())
        return type;
    const std::uint64_t size = type.ByteSize();
    // With 4-byte values, a length of 4 keeps the single type, 12 gives an array of 3, and 0 gives
    // an array of none; 10 trips the assertion.
    if (size == 0 || (length <= size && length != 0))
        return type;
    HX_DM_ASSERT("Tags", length % size == 0, assertion);
    type.MakeArray(length / size);
    return type;
}

// The common test of the reading functions: an index past the end, a subgroup and an entry whose
// data is not loaded all become a plain false.
bool IsLoadedData(TagGroup& group, std::uint64_t index)
{
    if (index >= group.NumberOfElements())
        return false;
    const TagEntry& entry = group.Entry(index);
    return entry.Storage() != StorageClass::Group && entry.loaded;
}

} // namespace

bool MoveConverter::Convert(const std::uint8_t*& source, const std::uint8_t* sourceEnd,
                            std::uint8_t*& destination, std::uint8_t* destinationEnd)
{
    return FuncConverter::CopyBytes(nullptr, source, sourceEnd, destination, destinationEnd);
}

bool FuncConverter::CopyBytes(const std::uint64_t*, const std::uint8_t*& source,
                              const std::uint8_t* sourceEnd, std::uint8_t*& destination,
                              std::uint8_t* destinationEnd)
{
    // The shorter side sets the count, and running out of room still counts as true; RunConverter
    // judges by the source left unread.
    const auto count = static_cast<std::size_t>(
        std::min(sourceEnd - source, static_cast<std::ptrdiff_t>(destinationEnd - destination)));
    // An empty range may come with null pointers, which memcpy must not be given even for a count
    // of zero.
    if (count > 0)
        std::memcpy(destination, source, count);
    source += count;
    destination += count;
    return true;
}

std::uint32_t ImagingTypeCode(const TagDataType& type)
{
    const auto words = type.Words();
    const std::uint32_t code = type.TypeCode();
    if (words.size() == 1) {
        // This must precede the switch, which goes by the word alone and would give 0x11020 for
        // the same Long.
        if (code == FourCharCode("tr08") && words[0] == kWordLong)
            return 0x42308;
        switch (words[0]) {
        case kWordBool:
            return 0x14008;
        case kWordChar:
            return 0x11008;
        case kWordOctet:
            return 0x12008;
        case kWordShort:
            return 0x11010;
        case kWordUShort:
            return 0x12010;
        case kWordLong:
            return 0x11020;
        case kWordULong:
            return 0x12020;
        case kWordLongLong:
            return 0x11040;
        case kWordULongLong:
            return 0x12040;
        case kWordFloat:
            return 0x13020;
        case kWordDouble:
            return 0x13040;
        default:
            return 0;
        }
    }
    struct StructRow {
        Predefined type;
        std::uint32_t key;
        std::initializer_list<std::uint32_t> family;
    };
    const std::initializer_list<std::uint32_t> points = {FourCharCode("QDpt"), FourCharCode("lpnt"),
                                                         0x2D293870, 0x6F626A50, 0x2D296C70};
    const std::initializer_list<std::uint32_t> rects = {FourCharCode("qdrt"), FourCharCode("lrct"),
                                                        0x2D293872, 0x6F626A52, 0x2D296C72};
    const std::initializer_list<std::uint32_t> complexes = {0x2D296663, 0x2D296463};
    const StructRow rows[] = {
        {Predefined::ComplexFloat, 0x23020, complexes},
        {Predefined::ComplexDouble, 0x23040, complexes},
        {Predefined::Tr16, 0x32010, {FourCharCode("tr16")}},
        {Predefined::PointShort, 0x51110, points},
        {Predefined::PointLong, 0x51020, points},
        {Predefined::PointLongLong, 0x51040, points},
        {Predefined::PointFloat, 0x53020, points},
        {Predefined::RectShort, 0x61110, rects},
        {Predefined::RectLong, 0x61120, rects},
        {Predefined::RectLongLong, 0x61140, rects},
        {Predefined::RectFloat, 0x63120, rects},
    };
    for (const StructRow& row : rows) {
        // Both tests are needed. The points share one family, so the code alone does not tell
        // short from float, and a type with a point code is not matched to a rect row even if its
        // description equals one. The plain word-list code may match any row.
        const bool inFamily =
            code == kWordListCode || std::ranges::find(row.family, code) != row.family.end();
        if (inFamily && type.Equals(PredefinedType(row.type)))
            return row.key;
    }
    return 0;
}

TagDataType TypeFromImagingType(const DataTypeDescriptor& type)
{
    using enum Predefined;
    switch (type.GetDataTypeCode()) {
    case 1:
        return PredefinedType(Short);
    case 2:
        return PredefinedType(Float);
    case 3:
        return PredefinedType(ComplexFloat);
    case 6:
        return PredefinedType(Octet);
    case 7:
        return PredefinedType(Long);
    case 8:
    case 23:
        return PredefinedType(Tr08);
    case 9:
        return PredefinedType(Text);
    case 10:
        return PredefinedType(UShort);
    case 11:
        return PredefinedType(ULong);
    case 12:
        return PredefinedType(Double);
    case 13:
        return PredefinedType(ComplexDouble);
    case 14:
        return PredefinedType(Bool);
    case 39:
        return PredefinedType(LongLong);
    case 40:
        return PredefinedType(ULongLong);
    default:
        break;
    }
    // Gives the word for a component's type code, or 0 for one that is not listed; the caller then
    // returns an empty type.
    const auto primitive = [](std::uint32_t code) -> std::uint64_t {
        switch (code) {
        case 1:
            return kWordShort;
        case 2:
            return kWordFloat;
        case 6:
            return kWordOctet;
        case 7:
            return kWordLong;
        case 9:
            return kWordChar;
        case 10:
            return kWordUShort;
        case 11:
            return kWordULong;
        case 12:
            return kWordDouble;
        case 14:
            return kWordBool;
        case 39:
            return kWordLongLong;
        case 40:
            return kWordULongLong;
        default:
            return 0;
        }
    };
    TagDataType built;
    built.SetTypeCode(FourCharCode("????"));
    const std::uint32_t count = type.GetComponentCount();
    // Only component 0 is asked for its type, and its word is used for every field of the struct.
    const std::uint64_t word = primitive(type.GetComponentType(0)->GetDataTypeCode());
    if (word == 0)
        return {};
    if (count == 1) {
        built.AppendWord(word);
        return built;
    }
    built.AppendWord(std::uint64_t{kWordStruct});
    built.AppendWord(std::uint64_t{count});
    built.AppendWord(std::uint64_t{count});
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i)
        order[i] = i;
    // Fields are listed in memory order while each keeps its component index. Three components at
    // offsets 4, 0 and 2 give the order 1, 2, 0, so the words after the two counts are 1, word, 2,
    // word, 0, word.
    std::ranges::sort(order, {}, [&](std::uint32_t i) { return type.GetComponentOffset(i); });
    for (const std::uint32_t index : order) {
        built.AppendWord(std::uint64_t{index});
        built.AppendWord(word);
    }
    return built;
}

std::unique_ptr<Converter> BuildConversion(const TagDataType& source,
                                           const TagDataType& destination,
                                           const std::uint8_t* begin, const std::uint8_t* end)
{
    // TypeFromImagingType gives this code to the types it assembles. Such data goes to any array
    // type byte for byte, before the tests below can turn it down.
    if (destination.IsArray() && source.TypeCode() == FourCharCode("????"))
        return std::make_unique<MoveConverter>();
    // The converter for one element serves the whole array, since it takes as many values as it is
    // given: 100 Longs asked for as 100 Doubles turn 400 bytes into 800. Without an element
    // converter the later rules still apply.
    if (source.IsArray() && destination.IsArray() &&
        source.ArrayLength() == destination.ArrayLength())
        if (auto element =
                BuildConversion(source.ElementType(), destination.ElementType(), begin, end))
            return element;
    const auto manager = Manager();
    const DataTypeDescriptor* from = DescriptorOf(*manager, source);
    const DataTypeDescriptor* to = DescriptorOf(*manager, destination);
    const bool wideFrom = IsWideText(source);
    const bool wideTo = IsWideText(destination);
    if (wideFrom && wideTo) {
        // Text is not cut: 10 units asked for as an array of 5 have no converter.
        if (destination.ArrayLength() < source.ArrayLength())
            return nullptr;
        return std::make_unique<MoveConverter>();
    }
    // The two text cases must come before the null test, because the text side is an array and has
    // no descriptor of its own.
    if (wideTo && from != nullptr)
        return std::make_unique<FormatConverter>(manager, *from);
    if (wideFrom && to != nullptr)
        return std::make_unique<ParseConverter>(manager, *to);
    if (from == nullptr || to == nullptr)
        return nullptr;
    // Different tag types can map to one imaging code and so to one descriptor; their bytes are
    // then the same and need only a copy.
    if (from == to)
        return std::make_unique<MoveConverter>();
    const DataTypeConversion* conversion = manager->FindConversion(*from, *to);
    if (conversion == nullptr)
        return nullptr;
    return std::make_unique<ValueConverter>(manager, *from, *to, *conversion);
}

bool CanGetAs(TagGroup& group, std::uint64_t index, const TagDataType& type)
{
    TagLockGuard lock(TagLock());
    if (!IsLoadedData(group, index))
        return false;
    TagEntry& entry = group.Entry(index);
    if (entry.type.SameType(type))
        return true;
    // The converter is built but not run, so true does not promise that GetAs will succeed: the
    // text "abc" asked for as Double has a converter, yet fails to parse.
    return BuildFor(entry, type).converter != nullptr;
}

bool GetAs(TagGroup& group, std::uint64_t index, const TagDataType& type, void* destination,
           std::uint64_t capacity, Converter& converter, std::uint64_t& written)
{
    TagLockGuard lock(TagLock());
    written = 0;
    if (!IsLoadedData(group, index))
        return false;
    TagEntry& entry = group.Entry(index);
    auto* target = static_cast<std::uint8_t*>(destination);
    if (entry.type.SameType(type)) {
        EntryData data(entry);
        const std::uint8_t* end = data.Data() + data.Length();
        // Too little room is a plain false on this route, whereas ConvertThrough raises an error
        // on the converting routes below.
        if (converter.OutputSize(data.Data(), end) > capacity)
            return false;
        return RunConverter(converter, data.Data(), end, target, capacity, written);
    }
    if (!entry.type.IsArray() && !type.IsArray()) {
        // A number asked for as another type, the commonest lookup: converted where it lies, as
        // the converter that BuildFor makes would, without a copy of the data or a converter on
        // the heap.
        const auto manager = Manager();
        const DataTypeDescriptor* from = DescriptorOf(*manager, entry.type);
        const DataTypeDescriptor* to = DescriptorOf(*manager, type);
        const DataTypeConversion* conversion = from != nullptr && to != nullptr && from != to
                                                   ? manager->FindConversion(*from, *to)
                                                   : nullptr;
        // Finding no conversion is not yet a failure: when both types share a descriptor, the
        // general route below still finds a byte copy.
        if (conversion != nullptr) {
            ValueConverter values(manager, *from, *to, *conversion);
            EntryData data(entry);
            return ConvertThrough(values, data.Data(), data.Data() + data.Length(), converter,
                                  target, capacity, written);
        }
    }
    const BuiltSource built = BuildFor(entry, type);
    if (built.converter == nullptr)
        return false;
    const std::uint8_t* begin = built.data.data();
    const std::uint8_t* end = begin + built.data.size();
    bool converted =
        ConvertThrough(*built.converter, begin, end, converter, target, capacity, written);
    // The test uses the built type, not the entry's, so that narrow text widened by BuildFor gets
    // the second attempt as well.
    if (!converted && IsWideText(built.type) && !type.IsArray())
        converted = ParseAsReal(built, type, target, capacity, written);
    return converted;
}

std::uint64_t GetConvertedLength(TagGroup& group, std::uint64_t index, const TagDataType& type)
{
    TagLockGuard lock(TagLock());
    TagEntry& entry = group.Entry(index);
    // With no way to return a failure, this function raises one. The index is not checked, so it
    // must name an entry; ChangeType and GetTagAsText ask CanGetAs first.
    if (entry.Storage() == StorageClass::Group || !entry.loaded)
        RaiseGroupError(kNotConvertible);
    if (entry.type.SameType(type))
        return entry.dataLength;
    const BuiltSource built = BuildFor(entry, type);
    if (built.converter == nullptr)
        RaiseGroupError(kNotConvertible);
    const std::uint8_t* begin = built.data.data();
    return built.converter->OutputSize(begin, begin + built.data.size());
}

bool ChangeType(TagGroup& group, std::uint64_t index, const TagDataType& type)
{
    TagLockGuard lock(TagLock());
    if (!CanGetAs(group, index, type))
        return false;
    // The result is built in a separate buffer because SetDataConverted sets the new length of the
    // entry before it copies from its source.
    std::vector<std::uint8_t> converted(GetConvertedLength(group, index, type));
    MoveConverter copy;
    std::uint64_t written = 0;
    if (!GetAs(group, index, type, converted.data(), converted.size(), copy, written))
        return false;
    // The buffer was sized by an upper bound, so the array length has to come from `written`: 42
    // formatted as wide text writes 4 bytes and becomes an array of 2 units.
    TagDataType result = type;
    // Text is as long as what was written.
    if (IsWideText(type))
        result = WideTextType(written / 2);
    else if (IsNarrowText(type))
        result = TagDataType::MakeArray(PredefinedType(Predefined::Text), written);
    SetDataConverted(group, index, result, converted.data(), converted.data() + written, copy);
    return true;
}

bool GetDataIfType(TagGroup& group, std::uint64_t index, const TagDataType& type,
                   const std::function<void(const std::uint8_t*, std::uint64_t)>& sink)
{
    TagLockGuard lock(TagLock());
    if (!IsLoadedData(group, index))
        return false;
    TagEntry& entry = group.Entry(index);
    TagDataType wanted = type;
    const std::uint64_t size = type.ByteSize();
    const std::uint64_t length = entry.dataLength;
    // A single type stands for any number of values: Short with 6 stored bytes looks for an array
    // of 3, with 2 bytes for a single Short, and with none for an array of 0. Nothing is
    // converted; the stored type has to match.
    if (!type.IsArray() && size != 0 && (size < length || length == 0) && length % size == 0)
        wanted.MakeArray(length / size);
    if (!entry.type.SameType(wanted))
        return false;
    EntryData data(entry);
    // The pointer is good only during the call, while `data` and the lock are held, so the sink
    // must copy what it wants to keep.
    sink(data.Data(), data.Length());
    return true;
}

void SetDataConverted(TagGroup& group, std::uint64_t index, const TagDataType& type,
                      const std::uint8_t* begin, const std::uint8_t* end, Converter& converter)
{
    TagLockGuard lock(TagLock());
    TagEntry& entry = group.Entry(index);
    // This becomes the length of the entry, so the converter has to give its exact size here, not
    // an upper bound; the callers in this file pass a byte copy. The source must not lie in the
    // entry's own data, whose length is set before the copy.
    const std::uint64_t size = converter.OutputSize(begin, end);
    entry.type = ArrayForLength(type, size, "( out_size % type_size ) == 0");
    entry.SetDataLength(size);
    EntryData data(entry);
    std::uint64_t written = 0;
    RunConverter(converter, begin, end, data.Data(), size, written);
    group.NoteChange();
}

void SetDataFrom(TagGroup& group, std::uint64_t index, const TagDataType& type, DataSource& source)
{
    TagLockGuard lock(TagLock());
    TagEntry& entry = group.Entry(index);
    // The first call, without a destination, only asks for the size. The source must deliver the
    // same size in the second call, since the storage is made to fit the first answer.
    const std::uint64_t size = source.Fill(nullptr, 0);
    entry.type = ArrayForLength(type, size, "( size % type_size ) == 0");
    entry.SetDataLength(size);
    EntryData data(entry);
    source.Fill(data.Data(), size);
    group.NoteChange();
}

void SetExternalData(TagGroup& group, std::uint64_t index, const TagDataType& type,
                     std::shared_ptr<DataAccess> access)
{
    TagLockGuard lock(TagLock());
    TagEntry& entry = group.Entry(index);
    // The size is taken before the access object is moved into the entry, after which this pointer
    // is empty.
    const std::uint64_t size = access->Size();
    const TagDataType stored = ArrayForLength(type, size, "( fDataLength % type_size ) == 0");
    entry.SetExternal(std::move(access));
    entry.type = stored;
    group.NoteChange();
}

bool GetTagAsText(std::uint32_t codePage, TagGroup& group, std::uint64_t index,
                  TextAdapter& adapter)
{
    TagLockGuard lock(TagLock());
    if (!IsLoadedData(group, index))
        return false;
    TagEntry& entry = group.Entry(index);
    if (IsNarrowText(entry.type)) {
        // The code page matters on this route only, where it says how the stored bytes are to be
        // read; other types arrive as UTF-16.
        std::vector<std::uint8_t> bytes = DataOf(entry);
        StaticTextAdapter narrow(ResolveCodePage(codePage), bytes.data(), bytes.size());
        ConvertText(narrow, adapter);
        return true;
    }
    const TagDataType wide = WideTextType(kMostWideUnits);
    if (!CanGetAs(group, index, wide))
        return false;
    const std::uint64_t length = GetConvertedLength(group, index, wide);
    BufferTextAdapter units(kCodePageUtf16, length);
    MoveConverter copy;
    std::uint64_t written = 0;
    {
        std::uint64_t available = 0;
        std::uint8_t* target = units.Lock(length, available);
        // The result is kept until after Unlock, so that the buffer is unlocked on failure too.
        const bool delivered = GetAs(group, index, wide, target, available, copy, written);
        units.Unlock();
        if (!delivered)
            return false;
    }
    // The buffer was made for the widest text; without this cut, the unused rest would be
    // converted as part of the text.
    units.size = written;
    ConvertText(units, adapter);
    return true;
}

void SetTagAsText(std::uint32_t codePage, TagGroup& group, std::uint64_t index,
                  TextAdapter& adapter)
{
    TagLockGuard lock(TagLock());
    // A code page that the adapter already names takes precedence over the argument.
    if (adapter.codePage == kCodePageUnspecified)
        adapter.codePage = ResolveCodePage(codePage);
    std::u16string text;
    WideTextPort port(text);
    WideStringProxyTextAdapter wide(port);
    ConvertText(adapter, wide);
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    MoveConverter copy;
    // Whatever type the entry had, it becomes an array of UShort: "abc" gives 3 units in 6 bytes,
    // and empty text an array of 0.
    SetDataConverted(group, index, WideTextType(text.size()), begin, begin + text.size() * 2, copy);
}

bool GetTagAsText(TagGroup& group, std::uint64_t index, std::u16string& text)
{
    // The text is emptied even if the read then fails; a caller that must keep its old value
    // passes a local, as FindTagText does.
    text.clear();
    WideTextPort port(text);
    WideStringProxyTextAdapter adapter(port);
    return GetTagAsText(kCodePageUnspecified, group, index, adapter);
}

void SetTagAsText(TagGroup& group, std::uint64_t index, std::u16string_view text)
{
    std::u16string copy(text);
    WideTextPort port(copy);
    WideStringProxyTextAdapter adapter(port);
    SetTagAsText(kCodePageUnspecified, group, index, adapter);
}

void SkipSpaces(const char16_t*& cursor, const char16_t* end)
{
    // The bound is tested before the character is read, so a value that fills the text to its end
    // is followed by no read.
    while (cursor < end && (CharClasses(*cursor) & kBlank) != 0)
        ++cursor;
}

} // namespace hx::dm
