/*
 * Turns a tree of groups and entries into a tag stream in one of the four versions. Length fields
 * come before the content they measure, so a walk over the tree works out sizes and the writer
 * then follows the same tree in the same order; the two must agree byte for byte. A caller can
 * first ask whether the tree fits a version and have 64-bit values narrowed in place, neither of
 * which the writing does by itself. Data that is not loaded can be measured but not written.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream_version.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace hx::dm {
namespace {

constexpr std::uint64_t kNoTypeInfoSize = 4;

std::uint64_t TypeInfoSize(const TagDataType& type, std::uint32_t version)
{
    return type.IsNull() ? kNoTypeInfoSize : type.StreamSize(version);
}

// Adds up the bytes that WriteEntry or WriteVersion1Entry puts out, so a field added there must be
// counted here. In version 4 the kind byte, the 2-byte label length and the 8-byte size make the
// 11. It and GetStreamSize call each other down the tree.
std::uint64_t EntrySize(TagEntry& entry, const TagStreamOps& ops)
{
    const std::uint64_t label = entry.label.size();
    if (entry.Storage() == StorageClass::Group) {
        const std::uint64_t body = GetStreamSize(*entry.Group(), ops);
        // Indexed by version, with slot 0 as filler. Version 1 has three 8-byte headers (label,
        // group and end) and the 2-byte label length, which make 26.
        static constexpr std::uint64_t kGroupEntry[] = {0, 26, 3, 3, 11};
        return label + kGroupEntry[ops.version] + body;
    }
    switch (ops.version) {
    case 1:
        // Four headers make 32, the label length adds 2 and the type code 4.
        return label + 38 + entry.dataLength;
    case 2:
        return label + 11 + entry.dataLength;
    case 3:
        return label + 3 + TypeInfoSize(entry.type, 3) + entry.dataLength;
    default:
        return label + 11 + TypeInfoSize(entry.type, 4) + entry.dataLength;
    }
}

/// The four-character code that stands for a type in versions 1 and 2, where an array is told by
/// its length.
std::uint32_t StoredCode(const TagDataType& type)
{
    // An array of 100 2-byte values is stored under its element's code with 200 bytes of data, and
    // ReadData divides to get the 100 back.
    const TagDataType element = type.IsArray() ? type.ElementType() : type;
    if (element.TypeCode() != 0 && element.TypeCode() != kWordListCode)
        return element.TypeCode();
    // A type made of words has no code of its own, so it takes the code of the first predefined
    // type that equals it.
    for (int slot = static_cast<int>(Predefined::Short); slot <= static_cast<int>(Predefined::Tr16);
         ++slot) {
        const TagDataType predefined = PredefinedType(static_cast<Predefined>(slot));
        if (predefined.TypeCode() != 0 && predefined.Equals(element))
            return predefined.TypeCode();
    }
    return FourCharCode("????");
}

// Writes groups and entries in one version, calling itself for nested groups. It does not test
// whether lengths and values fit their fields, so CheckStreamVersion has to be asked beforehand.
class TagStreamWriter {
public:
    TagStreamWriter(RawStream& stream, const TagStreamOps& ops) : stream_(stream), ops_(ops) {}

    void WriteGroup(const TagGroup& group);

private:
    template <class Number>
    void WriteBig(Number value)
    {
        SwapScope swap(stream_, true);
        if constexpr (sizeof value == 1)
            stream_.WriteU8(value);
        else if constexpr (sizeof value == 2)
            stream_.WriteU16(value);
        else if constexpr (sizeof value == 4)
            stream_.WriteU32(value);
        else
            stream_.WriteU64(value);
    }

    // Record lengths have 32 bits and the upper half of a larger one is dropped.
    // CheckStreamVersion reports a tree of 4 GiB or more as not fitting.
    void WriteHeader(std::uint32_t code, std::uint64_t length)
    {
        WriteBig(code);
        WriteBig(static_cast<std::uint32_t>(length));
    }

    void WriteLabel(const std::string& label)
    {
        SwapScope swap(stream_, true);
        stream_.WriteShortString(label.data(), label.data() + label.size());
    }

    void WriteVersion1Group(const TagGroup& group);
    void WriteEntry(TagEntry& entry);
    void WriteVersion1Entry(TagEntry& entry);
    void WriteTypeInfo(const TagDataType& type);
    void WriteData(TagEntry& entry);

    RawStream& stream_;
    TagStreamOps ops_;
};

void TagStreamWriter::WriteGroup(const TagGroup& group)
{
    TagLockGuard lock(TagLock());
    CheckVersion(ops_.version);
    if (ops_.version == 1) {
        WriteVersion1Group(group);
        return;
    }
    WriteBig(static_cast<std::uint8_t>(group.IsSorted()));
    WriteBig(group.Flag2());
    const std::uint64_t count = group.NumberOfElements();
    if (ops_.version == 4)
        WriteBig(count);
    else
        WriteBig(static_cast<std::uint32_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
        WriteEntry(group.Entry(i));
}

// The sorted record has to come first, because the reader asserts that it has been read when the
// entries arrive.
void TagStreamWriter::WriteVersion1Group(const TagGroup& group)
{
    WriteHeader(8, 1);
    WriteBig(static_cast<std::uint8_t>(group.IsSorted()));
    // An empty group has a body of 38: two flag records of 9, an entries record of 12 and an end
    // record of 8. Its entries record then gets the length 4, for the count alone.
    const std::uint64_t body = GetStreamSize(group, ops_);
    // The entries record holds the count and the entries: the body less its four headers and
    // the two flag bytes.
    WriteHeader(2, body - 38 + 4);
    const std::uint64_t count = group.NumberOfElements();
    WriteBig(static_cast<std::uint32_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
        WriteVersion1Entry(group.Entry(i));
    WriteHeader(3, 1);
    WriteBig(group.Flag2());
    WriteHeader(0, 0);
}

void TagStreamWriter::WriteVersion1Entry(TagEntry& entry)
{
    WriteHeader(4, 2 + entry.label.size());
    WriteLabel(entry.label);
    if (entry.Storage() == StorageClass::Group) {
        // Measuring walks the whole subtree, so a nested group is measured again for each level
        // above it.
        WriteHeader(5, GetStreamSize(*entry.Group(), ops_));
        WriteGroup(*entry.Group());
    } else {
        WriteHeader(6, 4);
        WriteBig(StoredCode(entry.type));
        WriteHeader(7, entry.dataLength);
        WriteData(entry);
    }
    WriteHeader(0, 0);
}

void TagStreamWriter::WriteEntry(TagEntry& entry)
{
    const bool group = entry.Storage() == StorageClass::Group;
    WriteBig(static_cast<std::uint8_t>(group ? 20 : 21));
    WriteLabel(entry.label);
    if (group) {
        if (ops_.version == 4)
            WriteBig(GetStreamSize(*entry.Group(), ops_));
        WriteGroup(*entry.Group());
        return;
    }
    // The size counts the type and the data, but neither itself nor the label, as ReadEntry
    // asserts.
    if (ops_.version == 4)
        WriteBig(TypeInfoSize(entry.type, 4) + entry.dataLength);
    WriteTypeInfo(entry.type);
    // Version 3 writes no length: its reader takes the byte size of the type, which must therefore
    // equal the length of the data.
    if (ops_.version == 2)
        WriteBig(static_cast<std::uint32_t>(entry.dataLength));
    WriteData(entry);
}

// Version 2 has room for a code only. For a type of one word, version 3 writes 4 + 4 + 4 = 12
// bytes and version 4 writes 4 + 8 + 8 = 20.
void TagStreamWriter::WriteTypeInfo(const TagDataType& type)
{
    if (ops_.version <= 2) {
        WriteBig(StoredCode(type));
        return;
    }
    if (type.IsNull()) {
        WriteBig(FourCharCode("????"));
        return;
    }
    WriteBig(kWordListCode);
    const auto words = type.Words();
    if (ops_.version == 4) {
        WriteBig(static_cast<std::uint64_t>(words.size()));
        for (const std::uint64_t word : words)
            WriteBig(word);
    } else {
        WriteBig(static_cast<std::uint32_t>(words.size()));
        for (const std::uint64_t word : words)
            WriteBig(static_cast<std::uint32_t>(word));
    }
}

void TagStreamWriter::WriteData(TagEntry& entry)
{
    // The fields before the data are already in the stream when this raises, so deferred data must
    // be loaded before the writing starts.
    if (!entry.loaded)
        RaiseGroupError(kNotConvertible);
    const bool bigEndian = ops_.version <= 2 || ops_.byteOrder != kLittleEndianOrder;
    EntryData data(entry);
    if (!bigEndian) {
        stream_.WriteBytes(data.Data(), data.Length(), true);
        return;
    }
    // The values are swapped in a copy, so that the tree keeps them in native order.
    std::vector<std::uint8_t> stored(data.Data(), data.Data() + data.Length());
    entry.type.SwapValues(stored.data(), stored.size());
    stream_.WriteBytes(stored.data(), stored.size(), true);
}

template <class Number>
Number LoadValue(const std::uint8_t* data, std::size_t at)
{
    Number value;
    std::memcpy(&value, data + at * sizeof value, sizeof value);
    return value;
}

/// Replaces the data of an entry by `count` values of the target width, each converted.
template <class From, class To, class Convert>
void ReplaceValues(TagEntry& entry, std::size_t count, Predefined type, Convert convert)
{
    // The values are taken out before the entry's length changes, and the first access to the data
    // ends with its block. Converting in place would not do for widening, where 8 bytes written at
    // the front would cover a value not yet read.
    std::vector<To> values(count);
    {
        EntryData data(entry);
        for (std::size_t i = 0; i < count; ++i)
            values[i] = convert(LoadValue<From>(data.Data(), i));
    }
    entry.SetDataLength(count * sizeof(To));
    entry.type = PredefinedType(type);
    EntryData data(entry);
    std::memcpy(data.Data(), values.data(), count * sizeof(To));
}

std::int32_t ClampToInt32(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    // Values below the range keep their low 32 bits.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// A value of 5000000000 becomes 4294967295.
std::uint32_t ClampToUInt32(std::uint64_t value)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

StreamFit WorstOf(StreamFit a, StreamFit b)
{
    return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

/// Whether a version-3 data entry needs its 64-bit values clamped.
StreamFit CheckVersion3Data(TagEntry& entry)
{
    if (entry.type.IsNull())
        return StreamFit::DoesNotFit;
    const auto words = entry.type.Words();
    if (words.size() >= (1ull << 32) ||
        std::ranges::any_of(words, [](std::uint64_t word) { return word >= (1ull << 32); }))
        return StreamFit::DoesNotFit;
    if (entry.dataLength >= (1ull << 32))
        return StreamFit::DoesNotFit;
    // Values that are not in memory cannot be looked at, so such an entry passes on its type and
    // length alone.
    if (!entry.loaded)
        return StreamFit::Fits;
    EntryData data(entry);
    const std::size_t count = entry.dataLength / 8;
    const auto& type = entry.type;
    if (type.Equals(PredefinedType(Predefined::ULongLong))) {
        HX_DM_ASSERT("Tags", entry.dataLength >= 8, "fDataLength >= sizeof(uint64)");
        if (LoadValue<std::uint64_t>(data.Data(), 0) > UINT32_MAX)
            return StreamFit::Clamps;
        return StreamFit::Fits;
    }
    // The number of signed values to look at: 1 for a single number, 2 for a point, 4 for a
    // rectangle. For any other type it stays 0 and the loop finds nothing to clamp.
    std::size_t values = 0;
    if (type.Equals(PredefinedType(Predefined::LongLong))) {
        HX_DM_ASSERT("Tags", entry.dataLength >= 8, "fDataLength >= sizeof(sint64)");
        values = 1;
    } else if (type.SameType(PredefinedType(Predefined::PointLongLong))) {
        HX_DM_ASSERT("Tags", entry.dataLength >= 16, "fDataLength >= 2*sizeof(sint64)");
        values = 2;
    } else if (type.SameType(PredefinedType(Predefined::RectLongLong))) {
        HX_DM_ASSERT("Tags", entry.dataLength >= 32, "fDataLength >= 4*sizeof(sint64)");
        values = 4;
    }
    for (std::size_t i = 0; i < std::min(values, count); ++i)
        if (LoadValue<std::int64_t>(data.Data(), i) > std::numeric_limits<std::int32_t>::max())
            return StreamFit::Clamps;
    return StreamFit::Fits;
}

} // namespace

// In version 3 a group that holds only an empty group labelled "AB" takes 6 + 2 + 3 + 6 = 17
// bytes. Entries that are not loaded count with their stated length.
std::uint64_t GetStreamSize(const TagGroup& group, const TagStreamOps& ops)
{
    TagLockGuard lock(TagLock());
    CheckVersion(ops.version);
    static constexpr std::uint64_t kBody[] = {0, 38, 6, 6, 10};
    std::uint64_t size = kBody[ops.version];
    const std::uint64_t count = group.NumberOfElements();
    for (std::uint64_t i = 0; i < count; ++i)
        size += EntrySize(group.Entry(i), ops);
    return size;
}

// Gives the worst answer in the tree and stops at the first entry that does not fit, as nothing is
// worse. Clamping is reported for version 3 only; version 4 asks just that data entries have a
// type.
StreamFit CheckStreamVersion(const TagGroup& group, const TagStreamOps& ops)
{
    TagLockGuard lock(TagLock());
    CheckVersion(ops.version);
    if (ops.version <= 3 && GetStreamSize(group, ops) >= (1ull << 32))
        return StreamFit::DoesNotFit;
    StreamFit worst = StreamFit::Fits;
    const std::uint64_t count = group.NumberOfElements();
    for (std::uint64_t i = 0; i < count && worst != StreamFit::DoesNotFit; ++i) {
        TagEntry& entry = group.Entry(i);
        if (entry.Storage() == StorageClass::Group)
            worst = WorstOf(worst, CheckStreamVersion(*entry.Group(), ops));
        else if (ops.version <= 2)
            worst = WorstOf(worst, entry.dataLength >= (1ull << 32) ? StreamFit::DoesNotFit
                                                                    : StreamFit::Fits);
        else if (ops.version == 3)
            worst = WorstOf(worst, CheckVersion3Data(entry));
        else if (entry.type.IsNull())
            worst = StreamFit::DoesNotFit;
    }
    return worst;
}

// Works in place: a point grows from 8 to 16 bytes and a rectangle from 16 to 32. Single 32-bit
// numbers stay as they are, and the version is passed down without changing the result.
void WidenCoordinates(TagGroup& group, std::uint32_t version)
{
    TagLockGuard lock(TagLock());
    const TagDataType point = PredefinedType(Predefined::PointLong);
    const TagDataType rect = PredefinedType(Predefined::RectLong);
    const auto widen = [](std::int32_t value) { return static_cast<std::int64_t>(value); };
    const std::uint64_t count = group.NumberOfElements();
    for (std::uint64_t i = 0; i < count; ++i) {
        TagEntry& entry = group.Entry(i);
        if (entry.Storage() == StorageClass::Group) {
            WidenCoordinates(*entry.Group(), version);
        } else if (!entry.loaded) {
            continue;
        } else if (entry.type.SameType(point)) {
            HX_DM_ASSERT("Tags", entry.dataLength >= 8, "fDataLength >= 2*sizeof(long)");
            ReplaceValues<std::int32_t, std::int64_t>(entry, 2, Predefined::PointLongLong, widen);
        } else if (entry.type.SameType(rect)) {
            HX_DM_ASSERT("Tags", entry.dataLength >= 16, "fDataLength >= 4*sizeof(long)");
            ReplaceValues<std::int32_t, std::int64_t>(entry, 4, Predefined::RectLongLong, widen);
        }
    }
}

// Changes the tree itself, so it has to run before sizes are taken or anything is written. Single
// 64-bit numbers are narrowed too, and WidenCoordinates does not undo that when the file is read
// back.
void NarrowCoordinates(TagGroup& group, std::uint32_t version)
{
    TagLockGuard lock(TagLock());
    if (version >= 4)
        return;
    const std::uint64_t count = group.NumberOfElements();
    for (std::uint64_t i = 0; i < count; ++i) {
        TagEntry& entry = group.Entry(i);
        const TagDataType& type = entry.type;
        if (entry.Storage() == StorageClass::Group) {
            NarrowCoordinates(*entry.Group(), version);
        } else if (!entry.loaded) {
            continue;
        } else if (type.Equals(PredefinedType(Predefined::LongLong))) {
            HX_DM_ASSERT("Tags", entry.dataLength >= 8, "fDataLength >= sizeof(sint64)");
            ReplaceValues<std::int64_t, std::int32_t>(entry, 1, Predefined::Long, ClampToInt32);
        } else if (type.Equals(PredefinedType(Predefined::ULongLong))) {
            HX_DM_ASSERT("Tags", entry.dataLength >= 8, "fDataLength >= sizeof(uint64)");
            ReplaceValues<std::uint64_t, std::uint32_t>(entry, 1, Predefined::ULong, ClampToUInt32);
        } else if (type.SameType(PredefinedType(Predefined::PointLongLong))) {
            HX_DM_ASSERT("Tags", entry.dataLength >= 16, "fDataLength >= 2*sizeof(sint64)");
            ReplaceValues<std::int64_t, std::int32_t>(entry, 2, Predefined::PointLong,
                                                      ClampToInt32);
        } else if (type.SameType(PredefinedType(Predefined::RectLongLong))) {
            HX_DM_ASSERT("Tags", entry.dataLength >= 32, "fDataLength >= 4*sizeof(sint64)");
            ReplaceValues<std::int64_t, std::int32_t>(entry, 4, Predefined::RectLong, ClampToInt32);
        }
    }
}

void WriteToStream(const TagGroup& group, const TagStreamOps& ops, RawStream& stream)
{
    TagStreamWriter(stream, ops).WriteGroup(group);
}

// Writes the envelope in the order that ReadTagFile expects. Even an empty root has a body of at
// least 6 bytes, so its length is never 0 and the file reads back as one with a root.
void WriteTagFile(const TagGroup& root, const TagStreamOps& ops, RawStream& stream)
{
    TagLockGuard lock(TagLock());
    {
        SwapScope swap(stream, true);
        stream.WriteU32(ops.version);
        const std::uint64_t length = GetStreamSize(root, ops);
        if (ops.version >= 4)
            stream.WriteU64(length);
        else
            stream.WriteU32(static_cast<std::uint32_t>(length));
        if (ops.version > 2)
            stream.WriteU32(ops.byteOrder);
    }
    WriteToStream(root, ops, stream);
    // Eight zero bytes make a trailer record of code 0 and length 0, which ends the walk in
    // ReadTrailer. Zeros are the same in either byte order.
    stream.WriteU64(0);
}

// Writes the data alone, without label, type or length. As in ReadEntryData, the stream's swap
// state decides the order, so a round trip needs the same state on both sides.
void WriteEntryData(TagGroup& group, std::uint64_t index, RawStream& stream)
{
    TagLockGuard lock(TagLock());
    TagEntry& entry = group.Entry(index);
    if (!entry.loaded)
        RaiseGroupError(kNotConvertible);
    EntryData data(entry);
    if (!stream.SwapBytes()) {
        stream.WriteBytes(data.Data(), data.Length(), true);
        return;
    }
    std::vector<std::uint8_t> stored(data.Data(), data.Data() + data.Length());
    entry.type.SwapValues(stored.data(), stored.size());
    stream.WriteBytes(stored.data(), stored.size(), true);
}

} // namespace hx::dm
