/*
 * Turns tag trees into bytes and back in memory, and into lines of text that tests can compare.
 * MemorySink stands in for a file beneath RawStream, so the reader and writer under test run
 * unchanged. For the text, Flatten walks the tree in entry order and ValueText formats each value
 * through PrimitiveRepr, StructRepr and PyRepr. The formatting copies Python's, so lines can be
 * matched with those from hyperspy's reader.
 */
#include "tests/imagesets/HxImageSetFileDm3Lib/tags/tag_files.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "platform/text/encoding.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace hx::dm::test {
namespace {

/// A double as Python's repr writes it: the shortest digits, in exponent form from 1e16 and
/// below 1e-4.
std::string PyRepr(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // The shortest digits that read back as the same double, always as mantissa and exponent. No
    // terminator is written, so the text is bounded by the returned end.
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string text(buffer, end);
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const int exponent = std::stoi(text.substr(e + 1));
    const bool negative = mantissa[0] == '-';
    if (negative)
        mantissa.erase(0, 1);
    // The digits without sign or point; the exponent alone now places the point. For 12.5 they are
    // "125" with exponent 1.
    std::string digits;
    for (const char c : mantissa)
        if (c != '.')
            digits += c;
    std::string result;
    if (exponent < -4 || exponent >= 16) {
        result = digits.substr(0, 1);
        if (digits.size() > 1)
            result += "." + digits.substr(1);
        char exp[16];
        // Python gives the exponent a sign and at least two digits, so 1e16 becomes "1e+16".
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        result += exp;
    } else if (exponent < 0) {
        // For 0.0001 the exponent is -4, which puts three zeros between the point and the digit.
        result = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        // The number of digits before the point. 1500 has digits "15" and whole 4, so two zeros
        // and ".0" are added; 12.5 has whole 2 and is split into "12" and "5".
        const auto whole = static_cast<std::size_t>(exponent + 1);
        if (digits.size() <= whole)
            result = digits + std::string(whole - digits.size(), '0') + ".0";
        else
            result = digits.substr(0, whole) + "." + digits.substr(whole);
    }
    // The sign comes from the text, not from a comparison, so negative zero keeps it and gives
    // "-0.0".
    return negative ? "-" + result : result;
}

std::string PrimitiveRepr(std::uint64_t word, const std::uint8_t* data)
{
    switch (word) {
    case kWordShort:
        return std::to_string(Load<std::int16_t>(data));
    case kWordLong:
        return std::to_string(Load<std::int32_t>(data));
    case kWordUShort:
        return std::to_string(Load<std::uint16_t>(data));
    case kWordULong:
        return std::to_string(Load<std::uint32_t>(data));
    case kWordLongLong:
        return std::to_string(Load<std::int64_t>(data));
    case kWordULongLong:
        return std::to_string(Load<std::uint64_t>(data));
    case kWordFloat:
        // The float is widened to a double first, as Python has no narrower type, so 0.1f shows
        // the digits 0.10000000149011612.
        return PyRepr(Load<float>(data));
    case kWordDouble:
        return PyRepr(Load<double>(data));
    case kWordBool:
        return *data != 0 ? "True" : "False";
    default:
        // hyperspy reads characters and octets as signed bytes.
        return std::to_string(static_cast<std::int8_t>(*data));
    }
}

// Formats a struct whose fields are all single-word types. The field count is word 2 and the types
// stand at words 4, 6 and so on: {15, 0, 2, 0, 2, 0, 10} has the types 2 and 10. The data is
// packed, so each field starts where the one before it ended.
std::string StructRepr(std::span<const std::uint64_t> words, const std::uint8_t* data)
{
    std::string repr = "(";
    const std::uint64_t fields = words[2];
    for (std::uint64_t i = 0; i < fields; ++i) {
        const std::uint64_t word = words[4 + 2 * i];
        repr += (i > 0 ? ", " : "") + PrimitiveRepr(word, data);
        data += PrimitiveSize(word);
    }
    return repr + ")";
}

std::string ValueText(TagEntry& entry)
{
    // Data left in the file is shown by its position and length, which needs no read.
    if (!entry.loaded)
        return "data:" + std::to_string(entry.dataPosition) + "," +
               std::to_string(entry.dataLength);
    EntryData data(entry);
    const auto words = entry.type.Words();
    if (words.size() == 1) {
        const std::uint64_t word = words[0];
        const bool real = word == kWordFloat || word == kWordDouble;
        const std::string repr = PrimitiveRepr(word, data.Data());
        // Single booleans are given as integers, unlike those inside structs and lists, which stay
        // True or False.
        if (word == kWordBool)
            return std::string("int:") + (repr == "True" ? "1" : "0");
        return (real ? "float:" : "int:") + repr;
    }
    if (words[0] == kWordStruct)
        return "tuple:" + StructRepr(words, data.Data()).substr(0, 60);
    const TagDataType element = entry.type.ElementType();
    const std::uint64_t count = entry.type.ArrayLength();
    // An array of UShort counts as text. An empty one does not, and falls through to "list:[]".
    if (element.Words().size() == 1 && element.Words()[0] == kWordUShort && count > 0) {
        std::u16string text(count, u'\0');
        std::memcpy(text.data(), data.Data(), count * 2);
        return "str:" + ToUtf8(text);
    }
    std::string repr = "[";
    const std::uint64_t size = element.ByteSize();
    // The loop stops once it has 80 characters. Only 60 are kept, so the result is the same as for
    // the full array and a large one costs little.
    for (std::uint64_t i = 0; i < count && repr.size() < 80; ++i) {
        const std::uint8_t* at = data.Data() + i * size;
        repr += (i > 0 ? ", " : "") + (element.Words().size() == 1
                                           ? PrimitiveRepr(element.Words()[0], at)
                                           : StructRepr(element.Words(), at));
    }
    // The bracket is added before the cut, so a short list ends with "]" and a long one loses it.
    return "list:" + (repr + "]").substr(0, 60);
}

void Flatten(const TagGroup& group, const std::string& prefix, std::vector<std::string>& lines)
{
    // Unlabelled groups and values are numbered apart, from 0 in each group: a group, a value and
    // a group become TagGroup0, Data0 and TagGroup1. Labelled entries do not advance either count.
    int groups = 0;
    int values = 0;
    for (std::uint64_t i = 0; i < group.NumberOfElements(); ++i) {
        TagEntry& entry = group.Entry(i);
        const bool isGroup = entry.Storage() == StorageClass::Group;
        std::string label = ToUtf8(FromWindows1252(entry.label));
        if (label.empty())
            label =
                isGroup ? "TagGroup" + std::to_string(groups++) : "Data" + std::to_string(values++);
        const std::string path = prefix.empty() ? label : prefix + ":" + label;
        // A group adds no line of its own, so an empty group leaves no trace in the result.
        if (isGroup)
            Flatten(*entry.Group(), path, lines);
        else
            lines.push_back(path + "\t" + ValueText(entry));
    }
}

} // namespace

std::uint64_t MemorySink::Read(void* buffer, std::uint64_t count, bool)
{
    // The position can lie past the end after SetSize has shrunk the bytes. The test keeps the
    // unsigned difference from wrapping, and such a read gives 0 bytes.
    const std::uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const std::uint64_t got = std::min(count, available);
    if (got > 0)
        std::memcpy(buffer, bytes_.data() + position_, got);
    position_ += got;
    return got;
}

void MemorySink::Seek(std::int32_t origin, std::int64_t offset)
{
    const std::uint64_t base = origin == 0 ? 0 : origin == 1 ? position_ : bytes_.size();
    // A negative offset works by unsigned wrap-around: position 10 with offset -4 gives 6. A
    // target before the start wraps to a huge number, so the one check below refuses both ends.
    // The end itself is allowed, for appending.
    const std::uint64_t target = base + static_cast<std::uint64_t>(offset);
    if (target > bytes_.size())
        RaiseError(kSeekPastEnd, 0);
    position_ = target;
}

std::uint64_t MemorySink::Write(const void* buffer, std::uint64_t count, bool)
{
    // Grows the bytes only when the write passes the end; a write inside them overwrites in place.
    if (position_ + count > bytes_.size())
        bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
    return count;
}

ReadTree ReadTagBytes(const Bytes& bytes)
{
    ReadTree tree;
    RawStream stream(std::make_shared<MemorySink>(bytes));
    tree.hasRoot = ReadTagFile(*tree.root, stream, tree.result);
    return tree;
}

ReadTree ReadTagFileAt(const std::filesystem::path& path)
{
    ReadTree tree;
    RawStream stream(std::make_shared<FileSinkObj>(File(path)));
    tree.hasRoot = ReadTagFile(*tree.root, stream, tree.result);
    return tree;
}

Bytes WriteTagBytes(const TagGroup& root, const TagStreamOps& ops)
{
    // The sink is shared with the stream, so its contents can still be read here after the write.
    auto sink = std::make_shared<MemorySink>();
    RawStream stream(sink);
    WriteTagFile(root, ops, stream);
    return sink->Contents();
}

std::vector<std::string> FlattenTree(const TagGroup& group)
{
    std::vector<std::string> lines;
    Flatten(group, {}, lines);
    return lines;
}

} // namespace hx::dm::test
