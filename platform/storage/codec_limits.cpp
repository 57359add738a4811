/*
 * Measures how deeply the directory entries of a compound file are linked, with a small parser of
 * its own, before libgsf gets the file. The constructor of DirectoryReader loads the header, the
 * sector size and the index of the allocation table; ReadLinks needs all three to follow the
 * directory from sector to sector. LongestChain then walks the links that it returns.
 */
#include "platform/storage/codec_limits.h"

#include "platform/base/byte_reader.h"

namespace hx {
namespace {

constexpr int kLongestLinkChain = 20'000;

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kSectorShiftOffset = 0x1E;
constexpr std::size_t kDirectoryStartOffset = 0x30;
constexpr std::size_t kIndexStartOffset = 0x44;
constexpr std::size_t kHeaderIndexOffset = 0x4C;
constexpr int kSmallestSectorShift = 9;
constexpr int kLargestSectorShift = 12;
constexpr std::uint32_t kLastOrdinarySector = 0xFFFFFFFA;

constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kEntryLinksOffset = 0x44;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

struct Links {
    std::uint32_t left;
    std::uint32_t right;
    std::uint32_t child;
};

ByteReader Reader(ByteSpan bytes)
{
    return ByteReader(bytes, ByteOrder::Little, STG_E_DOCFILECORRUPT);
}

/// Reads just enough of a compound file to find the links between its directory entries.
class DirectoryReader {
public:
    explicit DirectoryReader(const File& file) : file_(file), header_(ReadPadded(0, kHeaderSize))
    {
        const int shift = Reader(header_).Seek(kSectorShiftOffset).U16();
        Require(shift >= kSmallestSectorShift && shift <= kLargestSectorShift,
                STG_E_DOCFILECORRUPT);
        sectorSize_ = std::size_t{1} << shift;
        // The division rounds down, yet a short last sector is counted, since the header takes up
        // the room of one: 1,700 bytes with 512-byte sectors give 3, for two full sectors and one
        // of 164 bytes.
        sectorCount_ = file.Size() / sectorSize_;
        ReadTableIndex();
    }

    std::vector<Links> ReadLinks() const
    {
        std::vector<Links> links;
        std::uint32_t sector = Reader(header_).Seek(kDirectoryStartOffset).U32();
        for (std::uint64_t count = 0; sector <= kLastOrdinarySector; sector = Successor(sector)) {
            // A chain without a cycle cannot visit more sectors than the file has, so a higher
            // count means damage.
            Require(++count <= sectorCount_, STG_E_DOCFILECORRUPT);
            const Bytes entries = ReadSector(sector);
            for (ByteReader in = Reader(entries); !in.AtEnd();) {
                ByteReader entry = in.Sub(kEntrySize).Seek(kEntryLinksOffset);
                // Braces fix the order of evaluation from left to right, which matters because
                // each U32 moves the reader on.
                links.push_back({entry.U32(), entry.U32(), entry.U32()});
            }
        }
        return links;
    }

private:
    /// The index lists the sectors of the allocation table. It starts in the header and goes on in
    /// sectors whose last word names the next.
    void ReadTableIndex()
    {
        AppendToIndex(ByteSpan(header_).subspan(kHeaderIndexOffset));
        std::uint32_t next = Reader(header_).Seek(kIndexStartOffset).U32();
        // The second condition also stops a cyclic index: once the listed table sectors can
        // describe every sector of the file, no more are read.
        while (next <= kLastOrdinarySector &&
               tableSectors_.size() * WordsPerSector() < sectorCount_) {
            AppendToIndex(ReadSector(next));
            next = tableSectors_.back();
            tableSectors_.pop_back();
        }
    }

    void AppendToIndex(ByteSpan words)
    {
        for (ByteReader in = Reader(words); !in.AtEnd();)
            tableSectors_.push_back(in.U32());
    }

    std::uint32_t Successor(std::uint32_t sector) const
    {
        // With 512-byte sectors a table sector holds 128 words, so the successor of sector 300 is
        // found through tableSectors_[2], at word 44, which is byte 176.
        Require(sector / WordsPerSector() < tableSectors_.size(), STG_E_DOCFILECORRUPT);
        const Bytes table = ReadSector(tableSectors_[sector / WordsPerSector()]);
        return Reader(table).Seek(sector % WordsPerSector() * sizeof sector).U32();
    }

    std::size_t WordsPerSector() const { return sectorSize_ / sizeof(std::uint32_t); }

    Bytes ReadSector(std::uint64_t sector) const
    {
        // The header comes before sector 0, hence the added one.
        return ReadPadded((sector + 1) * sectorSize_, sectorSize_);
    }

    /// Some writers leave the last sector short.
    Bytes ReadPadded(std::uint64_t offset, std::size_t count) const
    {
        Bytes bytes(count);
        Require(file_.ReadSomeAt(offset, bytes) != 0, STG_E_DOCFILECORRUPT);
        return bytes;
    }

    // Must stay declared before header_, whose initialiser already reads through it.
    const File& file_;
    Bytes header_;
    std::size_t sectorSize_ = 0;
    std::uint64_t sectorCount_ = 0;
    std::vector<std::uint32_t> tableSectors_;
};

int LongestChain(const std::vector<Links>& links)
{
    Require(!links.empty() && links[0].left == kNoEntry && links[0].right == kNoEntry,
            STG_E_DOCFILECORRUPT);
    std::vector<bool> seen(links.size());
    int length = 0;
    // Each pass handles one level, so length ends as the number of entries on the longest path: a
    // root whose child has one sibling gives the levels {0}, {1} and {2}, and length 3. The loop
    // needs no stack, however long the chain.
    for (std::vector<std::uint32_t> level = {0}; !level.empty(); ++length) {
        std::vector<std::uint32_t> next;
        for (const std::uint32_t entry : level) {
            // An entry reached twice belongs to a cycle or has two parents. The range is tested
            // first, as it guards the index into seen.
            Require(entry < links.size() && !seen[entry], STG_E_DOCFILECORRUPT);
            seen[entry] = true;
            next.insert(next.end(), {links[entry].left, links[entry].right, links[entry].child});
        }
        std::erase(next, kNoEntry);
        level = std::move(next);
    }
    return length;
}

} // namespace

bool IsWithinCodecLimits(const File& file)
{
    return file.Size() <= kLargestCompoundFile &&
           LongestChain(DirectoryReader(file).ReadLinks()) <= kLongestLinkChain;
}

} // namespace hx
