/*
 * Reads a compiled help file into a sorted list of entries and a block of content, and writes both
 * back. The constructor takes entries from the listing chunks alone, because Serialize builds the
 * listing and its index afresh. Find and Store depend on the entries staying in one order that
 * ignores case. Store only appends content, so the offsets of other entries stay right. Writing
 * goes from the listing upwards, since each index level needs the numbers of the chunks below it.
 */
#include "platform/help/help_container.h"

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/base/numeric.h"
#include "platform/text/strings.h"

#include <algorithm>

namespace hx {
namespace {

constexpr std::string_view kFileSignature = "ITSF";
constexpr std::string_view kDirectorySignature = "ITSP";
constexpr std::string_view kListingSignature = "PMGL";
constexpr std::string_view kIndexSignature = "PMGI";

// The file header. Its fixed part is followed by the positions of what comes after it.
constexpr std::size_t kFileVersionOffset = 4;
constexpr std::size_t kFixedHeaderSize = 0x38;
constexpr std::uint32_t kFileVersion = 3;
// The fixed part of 56 bytes and five numbers of 8 bytes make 96.
constexpr std::uint32_t kFileHeaderSize = 0x60;
constexpr std::uint64_t kSizeRecordSize = 0x18;
constexpr std::uint64_t kSizeRecordTag = 0x1FE;

// The directory header.
constexpr std::size_t kDirectoryHeaderSize = 0x54;
constexpr std::size_t kChunkSizeOffset = 0x10;
constexpr std::size_t kDensityOffset = 0x14;
constexpr std::size_t kDepthOffset = 0x18;
constexpr std::size_t kRootChunkOffset = 0x1C;
constexpr std::size_t kFirstListingOffset = 0x20;
constexpr std::size_t kLastListingOffset = 0x24;
constexpr std::size_t kChunkCountOffset = 0x2C;

// A chunk ends in the offsets of every fifth entry, backwards, and the count of its entries.
constexpr std::uint32_t kChunkSize = 0x1000;
constexpr std::uint32_t kDensity = 2;
constexpr std::size_t kEntriesPerShortcut = 1 + (1 << kDensity);
// Signature, unused count and three links of 4 bytes each; an index chunk has no links, which
// leaves 8.
constexpr std::size_t kListingHeaderSize = 20;
constexpr std::size_t kIndexHeaderSize = 8;
constexpr std::int32_t kNoChunk = -1;

/// It also ensures that a chunk holds several entries, so that each level of the index is smaller.
constexpr std::size_t kMaxNameSize = 512;

ByteReader ReaderOf(ByteSpan bytes)
{
    return ByteReader(bytes, ByteOrder::Little, STG_E_DOCFILECORRUPT);
}

Bytes Copy(ByteSpan bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Numbers in the directory have seven bits a byte, highest first; the top bit says that more
// follow.

std::uint64_t ReadPacked(ByteReader& in)
{
    for (std::uint64_t value = 0;;) {
        const std::uint8_t byte = in.U8();
        // The value must be below 2^57 before the shift, or its top bits would be lost.
        Require(value >> 57 == 0, STG_E_DOCFILECORRUPT);
        value = value << 7 | (byte & 0x7F);
        if (byte < 0x80)
            return value;
    }
}

// Recursion writes the higher groups first, and each of them has the top bit set. 300 is 2 * 128 +
// 44, so it becomes 0x82 0x2C.
void WritePacked(ByteWriter& out, std::uint64_t value, bool more = false)
{
    if (value > 0x7F)
        WritePacked(out, value >> 7, true);
    out.U8((value & 0x7F) | (more ? 0x80 : 0));
}

void ReadListing(ByteReader chunk, std::vector<HelpEntry>& entries)
{
    // Index chunks also lie in the directory; they are passed over, since they only repeat names
    // from the listing.
    if (AsText(chunk.Take(kListingSignature.size())) != kListingSignature)
        return;
    const std::uint32_t unused = chunk.U32();
    chunk.Seek(kListingHeaderSize);
    // Keeps the subtraction below from wrapping. The unused part also covers the shortcuts and the
    // entry count at the chunk's end.
    Require(unused <= chunk.Remaining(), STG_E_DOCFILECORRUPT);

    for (ByteReader in = chunk.Sub(chunk.Remaining() - unused); !in.AtEnd();) {
        HelpEntry& entry = entries.emplace_back();
        entry.name = AsText(in.Take(ReadPacked(in)));
        // The same limit as in Store, so that whatever was read also fits when it is written
        // again.
        Require(entry.name.size() <= kMaxNameSize, STG_E_DOCFILECORRUPT);
        entry.section = ReadPacked(in);
        entry.offset = ReadPacked(in);
        entry.size = ReadPacked(in);
    }
}

/// The entries of one chunk of the listing or the index, encoded.
struct Chunk {
    // A view of a name that a HelpEntry owns. Index levels pass it upwards, so the entries must
    // stay unchanged until the directory is written.
    std::string_view firstName;
    ByteWriter entries{};
    std::size_t entryCount = 0;
    std::vector<std::uint16_t> shortcuts{};

    // Each shortcut and the final count take 2 bytes: 12 entries have shortcuts for entries 5 and
    // 10, which makes 6.
    std::size_t TrailerSize() const { return sizeof(std::uint16_t) * (shortcuts.size() + 1); }
};

/// Adds an entry to the last chunk, or to a new one when that is full.
void AddEntry(std::vector<Chunk>& chunks, std::size_t headerSize, std::string_view name,
              std::initializer_list<std::uint64_t> numbers)
{
    ByteWriter entry;
    WritePacked(entry, name.size());
    entry.Text(name);
    for (const std::uint64_t number : numbers)
        WritePacked(entry, number);

    // The last term reserves space for a shortcut that this entry may add. An entry has at most
    // 512 bytes of name, 2 for its length and three numbers of up to 10, so the subtraction cannot
    // wrap and a new chunk has room.
    const std::size_t room = kChunkSize - headerSize - entry.Size() - sizeof(std::uint16_t);
    if (chunks.empty() || chunks.back().entries.Size() + chunks.back().TrailerSize() > room)
        chunks.push_back({name});

    Chunk& chunk = chunks.back();
    // Entries count from 0, and the first needs no shortcut. The offset is taken before the entry
    // is appended, so it points at the entry's start.
    if (chunk.entryCount > 0 && chunk.entryCount % kEntriesPerShortcut == 0)
        chunk.shortcuts.push_back(static_cast<std::uint16_t>(chunk.entries.Size()));
    chunk.entries.Append(entry.Data());
    ++chunk.entryCount;
}

void WriteChunk(ByteWriter& out, std::string_view signature, ByteSpan links, const Chunk& chunk)
{
    // The two kinds of chunk differ only in the links. The unused count includes the trailer,
    // which is why the zeros below are fewer by its size.
    const std::size_t unused = kChunkSize - kIndexHeaderSize - links.size() - chunk.entries.Size();
    out.Text(signature).U32(static_cast<std::uint32_t>(unused)).Append(links);
    out.Append(chunk.entries.Data()).Zeros(unused - chunk.TrailerSize());
    // Backwards, so that the shortcut for entry 5 lies next to the count.
    for (auto shortcut = chunk.shortcuts.rbegin(); shortcut != chunk.shortcuts.rend(); ++shortcut)
        out.U16(*shortcut);
    out.U16(static_cast<std::uint16_t>(chunk.entryCount));
}

std::vector<Chunk> WriteListing(ByteWriter& out, const std::vector<HelpEntry>& entries)
{
    std::vector<Chunk> chunks;
    for (const HelpEntry& entry : entries)
        AddEntry(chunks, kListingHeaderSize, entry.name, {entry.section, entry.offset, entry.size});

    const auto count = Narrow<std::int32_t>(chunks.size());
    for (std::int32_t i = 0; i < count; ++i) {
        ByteWriter links;
        // The listing comes first in the directory, so a position in this vector is also the
        // chunk's number. Of three chunks, the middle one links to 0 and 2.
        links.U32(0).I32(i > 0 ? i - 1 : kNoChunk).I32(i + 1 < count ? i + 1 : kNoChunk);
        WriteChunk(out, kListingSignature, links.Data(), chunks[i]);
    }
    return chunks;
}

std::int32_t ChunkCount(const ByteWriter& directory)
{
    return Narrow<std::int32_t>((directory.Size() - kDirectoryHeaderSize) / kChunkSize);
}

/// Writes the level of the index above the chunks that were written last.
std::vector<Chunk> WriteIndexLevel(ByteWriter& out, const std::vector<Chunk>& below)
{
    std::vector<Chunk> chunks;
    // The level below ends the directory at this point. With 3 listing chunks and 2 index chunks
    // above them, the next level starts numbering at 5 - 2 = 3. This must be read before the new
    // level is written.
    std::uint64_t number = ChunkCount(out) - below.size();
    for (const Chunk& chunk : below)
        AddEntry(chunks, kIndexHeaderSize, chunk.firstName, {number++});
    for (const Chunk& chunk : chunks)
        WriteChunk(out, kIndexSignature, {}, chunk);
    return chunks;
}

Bytes WriteDirectory(ByteSpan header, const std::vector<HelpEntry>& entries)
{
    ByteWriter out;
    out.Append(header);
    std::vector<Chunk> level = WriteListing(out, entries);
    // Patched before any index chunk follows, while the last chunk is still one of the listing.
    out.Patch(kFirstListingOffset, 0).Patch(kLastListingOffset, ChunkCount(out) - 1);

    std::int32_t depth = 1;
    // Levels are added until one chunk remains. A single listing chunk gives depth 1 and no root;
    // three whose names fit one index chunk give depth 2 and root 3.
    for (; level.size() > 1; ++depth)
        level = WriteIndexLevel(out, level);
    out.Patch(kChunkSizeOffset, kChunkSize).Patch(kDensityOffset, kDensity);
    out.Patch(kDepthOffset, depth).Patch(kChunkCountOffset, ChunkCount(out));
    out.Patch(kRootChunkOffset, depth > 1 ? ChunkCount(out) - 1 : kNoChunk);
    return out.Release();
}

} // namespace

HelpContainer::HelpContainer(ByteSpan file)
{
    Require(AsText(file).starts_with(kFileSignature), STG_E_INVALIDHEADER,
            "This is no compiled help file.");
    ByteReader in = ReaderOf(file);
    fileHeader_ = Copy(in.Take(kFixedHeaderSize));
    const std::uint32_t version = ReaderOf(fileHeader_).Seek(kFileVersionOffset).U32();
    in.Skip(2 * sizeof(std::uint64_t)); // the position of the record that repeats the file's size
    const std::uint64_t directoryOffset = in.U64();
    const std::uint64_t directorySize = in.U64();
    // Before version 3 the header does not hold this position, and the content follows the
    // directory directly.
    const std::uint64_t contentOffset =
        version < kFileVersion ? directoryOffset + directorySize : in.U64();

    ByteReader directory = in.Seek(directoryOffset).Sub(directorySize);
    directoryHeader_ = Copy(directory.Take(kDirectoryHeaderSize));
    Require(AsText(directoryHeader_).starts_with(kDirectorySignature), STG_E_DOCFILECORRUPT);
    const std::uint32_t chunkSize = ReaderOf(directoryHeader_).Seek(kChunkSizeOffset).U32();
    while (!directory.AtEnd())
        ReadListing(directory.Sub(chunkSize), entries_);
    // The binary searches need exactly this order, whatever order the file used. Equal names keep
    // their order in the file, so Find returns the first of them.
    std::ranges::stable_sort(entries_, LessNoCase(), &HelpEntry::name);

    in.Seek(contentOffset);
    content_ = Copy(in.Take(in.Remaining()));
    // Bytes that are appended to a file that was cut short would pass for the missing ones.
    for (const HelpEntry& entry : entries_) {
        // Offsets in other sections do not count from this content, so they cannot be checked
        // against it.
        if (entry.section == 0)
            Uncompressed(entry);
    }
}

const HelpEntry* HelpContainer::Find(std::string_view name) const
{
    // The search yields the first entry that is not less, which may be another name, hence the
    // comparison. The pointer is good only until Store adds an entry.
    const auto entry = std::ranges::lower_bound(entries_, name, LessNoCase(), &HelpEntry::name);
    return entry != entries_.end() && EqualsNoCase(entry->name, name) ? &*entry : nullptr;
}

ByteSpan HelpContainer::Uncompressed(const HelpEntry& entry) const
{
    // The entry must be of section 0. The bytes are not copied, so the span does not outlast a
    // Store, which can move the content.
    return ReaderOf(content_).Seek(entry.offset).Take(entry.size);
}

void HelpContainer::Store(std::string_view name, ByteSpan bytes)
{
    Require(name.size() <= kMaxNameSize, STG_E_INVALIDNAME);
    auto entry = std::ranges::lower_bound(entries_, name, LessNoCase(), &HelpEntry::name);
    // The position found is also where a new name belongs, so inserting there keeps the order.
    if (!Find(name))
        entry = entries_.insert(entry, {std::string(name)});
    *entry = {entry->name, 0, content_.size(), bytes.size()};
    // Appended last, because the size before it is the offset of the new bytes: 20 bytes added to
    // 1000 lie at offset 1000.
    content_.insert(content_.end(), bytes.begin(), bytes.end());
}

Bytes HelpContainer::Serialize() const
{
    // Built first, since the content's position depends on its size. The directory itself starts
    // at 96 + 24 = 120.
    const Bytes directory = WriteDirectory(directoryHeader_, entries_);
    const std::uint64_t directoryOffset = kFileHeaderSize + kSizeRecordSize;
    const std::uint64_t contentOffset = directoryOffset + directory.size();

    ByteWriter out;
    // The version is raised to 3 because the header written here includes the content's position.
    out.Append(fileHeader_).Patch(kFileVersionOffset, kFileVersion);
    out.Patch(kFileVersionOffset + sizeof kFileVersion, kFileHeaderSize);
    out.U64(kFileHeaderSize).U64(kSizeRecordSize);
    out.U64(directoryOffset).U64(directory.size()).U64(contentOffset);
    // These three numbers are the 24-byte record that holds the size of the whole file.
    out.U64(kSizeRecordTag).U64(contentOffset + content_.size()).U64(0);
    return out.Append(directory).Append(content_).Release();
}

} // namespace hx
