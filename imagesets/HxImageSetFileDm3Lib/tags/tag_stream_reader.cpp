/*
 * Turns a stored tag stream, in any of the four versions, into a tree of groups and entries. The
 * file entry point reads the envelope, hands the root to one recursive reader, widens the
 * coordinates and then walks the trailer. A group reads its entries, an entry reads a label and
 * then a nested group or typed data, and a boolean passed back up says whether the entry is kept.
 * A shared result carries the flag that ends a read limited to one path. From version 3 on, data
 * labelled "Data" is only noted by position and length, to be read on demand.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/errors.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_lock.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_stream_version.h"

#include <algorithm>
#include <array>
#include <string>

namespace hx::dm {
namespace {

enum EntryKind : std::uint8_t { kGroupEntry = 20, kDataEntry = 21 };

// Codes of the records in a version 1 group body. Each record is a 4-byte code and a 4-byte
// length, both big-endian, then the content, so an unlisted code can be passed over by its length.
enum GroupRecord : std::uint32_t {
    kRecordEnd = 0,
    kRecordFlag2 = 3,
    kRecordEntries = 2,
    kRecordSorted = 8,
};

enum EntryRecord : std::uint32_t {
    kRecordLabel = 4,
    kRecordGroup = 5,
    kRecordType = 6,
    kRecordData = 7,
};

enum TrailerCode : std::uint32_t { kTrailerEnd = 0, kTrailerText = 500 };

/// How an entry's full path relates to the path that a read is limited to.
enum class PathMatch { Off = 0, Ancestor = 1, Equal = 2, Everything = 3 };

constexpr std::size_t kLabelCapacity = 512;

struct RecordHeader {
    std::uint32_t code = 0;
    std::uint32_t length = 0;
};

// Serves a single read in one version and byte order, so its type cache and word buffer last for
// that read. The stream and the result belong to the caller and must outlive it.
class TagStreamReader {
public:
    TagStreamReader(RawStream& stream, std::uint32_t version, std::uint32_t byteOrder,
                    TagReadResult& result)
        : stream_(stream), version_(version), byteOrder_(byteOrder), result_(result)
    {
    }

    void ReadGroup(TagGroup& group, std::string_view target, std::string_view prefix, int depth);

private:
    // Counts, lengths, codes and type words are big-endian in each version and are read through
    // here. The stored byte order concerns only the data of entries, which ReadData handles.
    template <class Number>
    Number ReadBig()
    {
        SwapScope swap(stream_, true);
        Number value{};
        if constexpr (sizeof value == 1)
            stream_.ReadU8(value);
        else if constexpr (sizeof value == 2)
            stream_.ReadU16(value);
        else if constexpr (sizeof value == 4)
            stream_.ReadU32(value);
        else
            stream_.ReadU64(value);
        return value;
    }

    RecordHeader ReadHeader()
    {
        RecordHeader header;
        header.code = ReadBig<std::uint32_t>();
        header.length = ReadBig<std::uint32_t>();
        return header;
    }

    /// A count beyond the end is the seek past the end, whatever its sign as a 64-bit offset.
    void Skip(std::uint64_t count)
    {
        if (count > stream_.Remaining())
            RaiseError(kSeekPastEnd, 0);
        stream_.Seek(1, static_cast<std::int64_t>(count));
    }

    void ReadVersion1Group(TagGroup& group, std::string_view target, std::string_view prefix,
                           int depth);
    void ReadEntries(TagGroup& group, std::uint64_t count, std::string_view target,
                     std::string_view prefix, int depth);
    bool ReadEntry(TagEntry& entry, std::string_view target, std::string_view prefix, int depth);
    bool ReadVersion1Entry(TagEntry& entry, std::string_view target, std::string_view prefix,
                           int depth);
    std::string ReadLabel();
    bool ReadSubGroup(TagEntry& entry, std::string_view target, std::string_view prefix, int depth);
    TagDataType ReadTypeInfo();
    bool ReadData(TagEntry& entry, std::uint64_t storedLength, std::string_view target,
                  std::string_view prefix);
    PathMatch Match(std::string_view target, std::string_view prefix, std::string_view label) const;

    TagDataType SharedType(std::span<const std::uint64_t> words);

    RawStream& stream_;
    std::uint32_t version_;
    std::uint32_t byteOrder_;
    TagReadResult& result_;
    /// The types met last: a file has few, and entries of one type share it.
    std::array<TagDataType, 8> recentTypes_;
    std::size_t nextRecent_ = 0;
    std::vector<std::uint64_t> words_;
};

std::string JoinPath(std::string_view prefix, std::string_view label)
{
    if (prefix.empty())
        return std::string(label);
    std::string path(prefix);
    path += ':';
    path += label;
    return path;
}

// Compares full paths from the root. For the target "A:BC:D" the path "A:BC" is an ancestor, but
// "A:B" is off, since the character after it is "C" and not a colon. The length test comes first
// because it makes that index valid.
PathMatch TagStreamReader::Match(std::string_view target, std::string_view prefix,
                                 std::string_view label) const
{
    if (target.empty())
        return PathMatch::Everything;
    const std::string path = JoinPath(prefix, label);
    if (path == target)
        return PathMatch::Equal;
    if (target.size() > path.size() && target.starts_with(path) && target[path.size()] == ':')
        return PathMatch::Ancestor;
    return PathMatch::Off;
}

// Calls itself for nested groups by way of ReadEntries and ReadSubGroup. The root has depth 0, so
// 256 levels below it pass and the next one raises.
void TagStreamReader::ReadGroup(TagGroup& group, std::string_view target, std::string_view prefix,
                                int depth)
{
    // Nested groups take the lock again while the outer call holds it, so it must be one that its
    // own thread can take more than once.
    TagLockGuard lock(TagLock());
    CheckVersion(version_);
    if (depth > kMaxGroupDepth)
        RaiseFailureText("Tag groups nest too deeply.");
    group.NoteChange();
    TagGroup::Batch batch(group);
    if (version_ == 1) {
        ReadVersion1Group(group, target, prefix, depth);
        return;
    }
    group.SetSorted(ReadBig<std::uint8_t>() != 0);
    group.SetFlag2(ReadBig<std::uint8_t>());
    const std::uint64_t count = version_ == 4 ? ReadBig<std::uint64_t>() : ReadBig<std::uint32_t>();
    ReadEntries(group, count, target, prefix, depth);
}

void TagStreamReader::ReadVersion1Group(TagGroup& group, std::string_view target,
                                        std::string_view prefix, int depth)
{
    bool sortedRead = false;
    // An end record is 8 bytes with no content, so once 8 or fewer are left only a closing header
    // can follow, and the second loop takes it.
    while (stream_.Remaining() > 8) {
        const RecordHeader header = ReadHeader();
        switch (header.code) {
        case kRecordEnd:
            return;
        case kRecordSorted:
            group.SetSorted(ReadBig<std::uint8_t>() != 0);
            sortedRead = true;
            break;
        case kRecordFlag2:
            group.SetFlag2(ReadBig<std::uint8_t>());
            break;
        case kRecordEntries:
            // The order of the records is up to the stream here, so the rule that the sorted flag
            // is set before entries are added has to be tested. The later versions have it in
            // their layout.
            HX_DM_ASSERT("Tags", sortedRead, "isSortedHasBeenRead");
            ReadEntries(group, ReadBig<std::uint32_t>(), target, prefix, depth);
            break;
        default:
            Skip(header.length);
        }
    }
    while (ReadHeader().code != kRecordEnd) {
    }
}

void TagStreamReader::ReadEntries(TagGroup& group, std::uint64_t count, std::string_view target,
                                  std::string_view prefix, int depth)
{
    // Room for the entries at once, as many as the rest of the stream could hold at the three
    // bytes that the shortest takes, and no more than a few pages' worth for any one group of
    // the nested groups that a false count may open before its read fails.
    constexpr std::uint64_t kShortestEntry = 3;
    // With 600 bytes left, a count of a million reserves room for 200 entries; with a million
    // bytes left it reserves 1024.
    constexpr std::uint64_t kMostReserved = 1024;
    group.Reserve(std::min({count, stream_.Remaining() / kShortestEntry, kMostReserved}));
    // The flag is tested before each entry, so the groups around the target take no further
    // entries either once it is met. The stream then need not stand at the end of the group.
    for (std::uint64_t i = 0; i < count && !result_.found; ++i) {
        auto entry = std::make_unique<TagEntry>();
        if (ReadEntry(*entry, target, prefix, depth))
            group.AddEntry(std::move(entry));
    }
}

std::string TagStreamReader::ReadLabel()
{
    if (version_ == 2) {
        std::array<char, kLabelCapacity> buffer{};
        SwapScope swap(stream_, true);
        stream_.ReadShortString(buffer.data(), buffer.size());
        return buffer.data();
    }
    const auto length = ReadBig<std::uint16_t>();
    // The longest label kept has 511 bytes. A longer one leaves the entry with an empty label, but
    // its bytes must still be passed over to reach the type or group behind it.
    if (length >= kLabelCapacity) {
        Skip(length);
        return {};
    }
    std::string label(length, '\0');
    stream_.ReadBytes(label.data(), length, true);
    return label;
}

// The versions differ in where the data's length comes from: version 2 stores it after the type,
// version 3 leaves it to the type, and version 4 stores one size for type and data together.
bool TagStreamReader::ReadEntry(TagEntry& entry, std::string_view target, std::string_view prefix,
                                int depth)
{
    if (version_ == 1)
        return ReadVersion1Entry(entry, target, prefix, depth);
    const auto kind = ReadBig<std::uint8_t>();
    entry.label = ReadLabel();
    if (kind == kGroupEntry) {
        if (version_ != 4)
            return ReadSubGroup(entry, target, prefix, depth);
        const auto groupLength = ReadBig<std::uint64_t>();
        const std::uint64_t start = stream_.GetPosition();
        const bool accepted = ReadSubGroup(entry, target, prefix, depth);
        // A version 4 group off the path comes back unread, and its stored length leads to the
        // next entry. Testing that length against the bytes after the start keeps the sum from
        // wrapping.
        if (!accepted) {
            if (groupLength > stream_.GetSize() - start)
                RaiseError(kSeekPastEnd, 0);
            stream_.Seek(0, static_cast<std::int64_t>(start + groupLength));
        } else if (target.empty()) {
            // The bytes read are the measure: a group held in memory leaves out the earlier of
            // two entries with one label, which the stored group holds.
            HX_DM_ASSERT("Tags", groupLength == stream_.GetPosition() - start,
                         "groupsize == raw.GetPos() - current_pos");
        }
        return accepted;
    }
    if (kind != kDataEntry)
        return true;
    if (version_ == 2) {
        entry.type = ReadTypeInfo();
        return ReadData(entry, ReadBig<std::uint32_t>(), target, prefix);
    }
    if (version_ == 3) {
        entry.type = ReadTypeInfo();
        return ReadData(entry, entry.type.ByteSize(), target, prefix);
    }
    const auto dataSize = ReadBig<std::uint64_t>();
    const std::uint64_t start = stream_.GetPosition();
    entry.type = ReadTypeInfo();
    const std::uint64_t dataLength = entry.type.ByteSize();
    // A type of one word takes 4 + 8 + 8 = 20 bytes (code, count, word), so with 2 bytes of data
    // the stored size is 22.
    HX_DM_ASSERT("Tags", dataSize == entry.type.StreamSize(version_) + dataLength,
                 "datasize == fDataType.streamsize(version) + dataLength");
    const bool accepted = ReadData(entry, dataLength, target, prefix);
    if (accepted)
        HX_DM_ASSERT("Tags", dataSize == stream_.GetPosition() - start,
                     "datasize == raw.GetPos() - current_pos");
    return accepted;
}

// Collects an entry from its records. The label has to come before the group or data, because the
// path is matched with it, and the type before the data, because its size gives the array length.
// A refused entry is still read to its end record, so that the next one starts in the right place.
bool TagStreamReader::ReadVersion1Entry(TagEntry& entry, std::string_view target,
                                        std::string_view prefix, int depth)
{
    bool accepted = true;
    while (true) {
        if (stream_.Remaining() <= 8) {
            if (ReadHeader().code == kRecordEnd)
                return accepted;
            continue;
        }
        const RecordHeader header = ReadHeader();
        switch (header.code) {
        case kRecordEnd:
            return accepted;
        case kRecordLabel: {
            std::array<char, kLabelCapacity> buffer{};
            SwapScope swap(stream_, true);
            stream_.ReadShortString(buffer.data(), buffer.size());
            entry.label = buffer.data();
            break;
        }
        case kRecordGroup:
            accepted = ReadSubGroup(entry, target, prefix, depth);
            break;
        case kRecordType:
            HX_DM_ASSERT("Tags", header.length == 4, "data.size == sizeof( long )");
            entry.type = TypeFromCode(ReadBig<std::uint32_t>());
            break;
        case kRecordData:
            accepted = ReadData(entry, header.length, target, prefix);
            break;
        default:
            Skip(header.length);
        }
    }
}

// Gives false for a group off the path. Version 4 does so at once and leaves the jump to
// ReadEntry; the earlier versions pass no length in here, so the group is parsed in full and
// thrown away.
bool TagStreamReader::ReadSubGroup(TagEntry& entry, std::string_view target,
                                   std::string_view prefix, int depth)
{
    const PathMatch match = Match(target, prefix, entry.label);
    if (match == PathMatch::Off && version_ == 4)
        return false;
    // Only a read that is still on its way down the target path looks at the paths below.
    const std::string path =
        match == PathMatch::Ancestor ? JoinPath(prefix, entry.label) : std::string();
    TagGroupRef group = TagGroup::NewGroup();
    if (match == PathMatch::Equal)
        result_.found = true;
    const std::string_view subTarget = match == PathMatch::Ancestor ? target : std::string_view{};
    // A group off the path is read only to move past it.
    ReadGroup(*group, match == PathMatch::Off ? std::string_view{} : subTarget, path, depth + 1);
    if (match == PathMatch::Off)
        return false;
    entry.SetGroup(std::move(group));
    return true;
}

// A plain code names the type outright. The word-list code is followed by a count and that many
// words, of 4 bytes in version 3 and 8 in version 4. An empty list, or a word list in version 2,
// gives a null type.
TagDataType TagStreamReader::ReadTypeInfo()
{
    const auto code = ReadBig<std::uint32_t>();
    if (code != kWordListCode)
        return TypeFromCode(code);
    if (version_ == 2)
        return {};
    const std::uint64_t wordSize = version_ == 4 ? 8 : 4;
    // The count is tested by dividing, not by multiplying: 2^61 words of 8 bytes would wrap to a
    // size of 0 and pass.
    const std::uint64_t count = version_ == 4 ? ReadBig<std::uint64_t>() : ReadBig<std::uint32_t>();
    // The words must be in the stream before room is made for them.
    if (count > stream_.Remaining() / wordSize)
        stream_.RequireRemaining(UINT64_MAX);
    words_.resize(count);
    for (std::uint64_t& word : words_)
        word = wordSize == 8 ? ReadBig<std::uint64_t>() : ReadBig<std::uint32_t>();
    if (words_.empty())
        return {};
    return SharedType(words_);
}

// Gives back an equal type from the last eight built, or builds one and puts it in the oldest
// slot, so the ninth distinct type replaces the first. A hit does not move its slot.
TagDataType TagStreamReader::SharedType(std::span<const std::uint64_t> words)
{
    for (const TagDataType& recent : recentTypes_)
        if (!recent.IsNull() && std::ranges::equal(recent.Words(), words))
            return recent;
    TagDataType type;
    type.SetTypeCode(kWordListCode);
    type.AssignWords({words.begin(), words.end()});
    recentTypes_[nextRecent_] = type;
    nextRecent_ = (nextRecent_ + 1) % recentTypes_.size();
    return type;
}

bool TagStreamReader::ReadData(TagEntry& entry, std::uint64_t storedLength, std::string_view target,
                               std::string_view prefix)
{
    if (version_ <= 2) {
        const std::uint64_t size = entry.type.ByteSize();
        const bool text = entry.type.SameType(PredefinedType(Predefined::Text));
        // Versions 1 and 2 store the code of one element and a byte length, and the array is told
        // from the two: a 2-byte type with 10 bytes becomes an array of 5. Text is an array even
        // when it has one character, and a stored length of 0 gives an array of 0.
        if (text || size < storedLength || storedLength == 0) {
            if (version_ == 1)
                HX_DM_ASSERT("Tags", size != 0 && storedLength % size == 0,
                             "( data.size % fDataType.buffersize() ) == 0");
            else
                HX_DM_ASSERT("Tags", size != 0 && storedLength % size == 0,
                             "( dataLength % fDataType.buffersize() ) == 0");
            entry.type.MakeArray(storedLength / size);
        }
    }
    const PathMatch match = Match(target, prefix, entry.label);
    if (match == PathMatch::Equal)
        result_.found = true;
    // Data holds no entries, so an entry whose path is only an ancestor of the target cannot lead
    // to it and is passed over too.
    if (match == PathMatch::Off || match == PathMatch::Ancestor) {
        Skip(storedLength);
        return false;
    }
    // The entry keeps no bytes, only where they start and how many there are. ReadDeferredData
    // relies on both, so it needs a stream with the same content at the same positions.
    if (version_ >= 3 && entry.label == "Data") {
        entry.ReleaseStorage();
        entry.loaded = false;
        entry.dataPosition = stream_.GetPosition();
        entry.dataLength = storedLength;
        Skip(storedLength);
        return true;
    }
    stream_.RequireRemaining(storedLength);
    entry.SetDataLength(storedLength);
    EntryData data(entry);
    stream_.ReadBytes(data.Data(), storedLength, true);
    // Versions 1 and 2 are big-endian whatever byte order is passed in; ReadTagFile passes 0 for
    // them.
    const bool stored_big_endian = version_ <= 2 || byteOrder_ != kLittleEndianOrder;
    if (stored_big_endian)
        entry.type.SwapValues(data.Data(), storedLength);
    return true;
}

// Walks the records behind the root group. A cut-off header or an impossible length sets a flag
// and ends the walk instead of raising, so the tree already read is kept.
void ReadTrailer(RawStream& stream, TagReadResult& result, RegionProvider* trailerSink)
{
    SwapScope swap(stream, true);
    while (true) {
        // Some files end with their tags, or inside the record that would close them: the tags
        // read so far are whole.
        if (stream.Remaining() < 8) {
            result.unrecognisedContent = result.unrecognisedContent || stream.Remaining() != 0;
            return;
        }
        std::uint32_t code = 0;
        std::uint32_t length = 0;
        stream.ReadU32(code).ReadU32(length);
        if (code == kTrailerEnd)
            return;
        // A negative length would seek back into records already read.
        const auto signedLength = static_cast<std::int32_t>(length);
        if (signedLength < 0 || static_cast<std::uint64_t>(signedLength) > stream.Remaining()) {
            result.unrecognisedContent = true;
            return;
        }
        if (code == kTrailerText && trailerSink != nullptr) {
            stream.ReadIntoRegion(*trailerSink, length);
            continue;
        }
        if (code != kTrailerText)
            result.unrecognisedContent = true;
        stream.Seek(1, signedLength);
    }
}

} // namespace

void ReadFromStream(TagGroup& group, RawStream& stream, std::uint32_t version,
                    std::uint32_t byteOrder, TagReadResult& result, std::string_view targetPath,
                    std::string_view prefix)
{
    TagStreamReader(stream, version, byteOrder, result).ReadGroup(group, targetPath, prefix, 0);
}

// The envelope takes 8 bytes up to version 2, 12 in version 3 and 16 in version 4. The root length
// is only tested for zero, as the root's extent comes from its own counts. An unknown version
// raises only when there is a root to read.
bool ReadTagFile(TagGroup& root, RawStream& stream, TagReadResult& result,
                 RegionProvider* trailerSink)
{
    TagLockGuard lock(TagLock());
    std::int32_t version = 0;
    std::int64_t rootLength = 0;
    std::uint32_t byteOrder = 0;
    {
        SwapScope swap(stream, true);
        std::uint32_t stored = 0;
        stream.ReadU32(stored);
        version = static_cast<std::int32_t>(stored);
        if (version >= 4) {
            std::uint64_t length = 0;
            stream.ReadU64(length);
            rootLength = static_cast<std::int64_t>(length);
        } else {
            std::uint32_t length = 0;
            stream.ReadU32(length);
            rootLength = static_cast<std::int32_t>(length);
        }
        if (version > 2)
            stream.ReadU32(byteOrder);
    }
    result.version = static_cast<std::uint32_t>(version);
    result.byteOrder = byteOrder;
    const bool hasRoot = rootLength != 0;
    if (hasRoot) {
        ReadFromStream(root, stream, static_cast<std::uint32_t>(version), byteOrder, result);
        // After this, loaded points and rectangles are 64-bit in memory whichever version they
        // came from.
        WidenCoordinates(root, static_cast<std::uint32_t>(version));
    }
    ReadTrailer(stream, result, trailerSink);
    return hasRoot;
}

// Copies the bytes without swapping them. The entry stays not loaded, and the stream is left
// behind the run that was read.
bool ReadDeferredData(TagGroup& group, std::uint64_t index, void* destination, RawStream& stream,
                      std::uint64_t offset, std::uint64_t count)
{
    TagLockGuard lock(TagLock());
    if (index >= group.NumberOfElements())
        return false;
    const TagEntry& entry = group.Entry(index);
    HX_DM_ASSERT("Tags", !entry.loaded, "this->fLoadedData == false");
    // With 100 bytes of data, offset 90 and count 20 fail, since only 10 are left. The subtraction
    // cannot wrap after the offset test, as a sum of offset and count could.
    if (offset > entry.dataLength || count > entry.dataLength - offset)
        throw StreamShortfall(kShortReadText);
    stream.Seek(0, static_cast<std::int64_t>(entry.dataPosition + offset));
    stream.ReadBytes(destination, count, true);
    return true;
}

// Starts at the stream's current position, not at the noted one, so the caller seeks first. The
// swap state of the stream decides the byte order.
void ReadEntryData(TagGroup& group, std::uint64_t index, RawStream& stream)
{
    TagLockGuard lock(TagLock());
    TagEntry& entry = group.Entry(index);
    const std::uint64_t length = entry.dataLength;
    stream.RequireRemaining(length);
    entry.SetDataLength(length);
    EntryData data(entry);
    stream.ReadBytes(data.Data(), length, true);
    if (stream.SwapBytes())
        entry.type.SwapValues(data.Data(), length);
}

} // namespace hx::dm
