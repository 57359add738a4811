// libtiff rebuilds and sorts its table of fields for every directory that it reads, which costs
// more than the pixels of a small frame. The index needs ten numbers of each, and takes them
// itself.

#include "common/tiff/directory_index.h"

#include "common/tiff/client_file.h"
#include "platform/base/byte_reader.h"

#include <tiff.h>

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

namespace hx::tiff {
namespace {

constexpr std::uint32_t kThumbnailWidthLimit = 400;

/// The tags whose values the index takes.
constexpr std::uint16_t kIndexedTags[] = {
    TIFFTAG_SUBFILETYPE,   TIFFTAG_IMAGEWIDTH,      TIFFTAG_IMAGELENGTH, TIFFTAG_IMAGEDEPTH,
    TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_PHOTOMETRIC, TIFFTAG_SAMPLEFORMAT,
    TIFFTAG_PLANARCONFIG,  TIFFTAG_COMPRESSION,     TIFFTAG_TILEWIDTH,   TIFFTAG_TILELENGTH,
};

std::size_t IntegerSize(std::uint16_t type)
{
    switch (type) {
    case TIFF_BYTE:
    case TIFF_SBYTE:
        return 1;
    case TIFF_SHORT:
    case TIFF_SSHORT:
        return 2;
    case TIFF_LONG:
    case TIFF_SLONG:
        return 4;
    case TIFF_LONG8:
    case TIFF_SLONG8:
        return 8;
    default:
        return 0;
    }
}

std::uint64_t ReadInteger(ByteReader& in, std::size_t size)
{
    return size == 1 ? in.U8() : size == 2 ? in.U16() : size == 4 ? in.U32() : in.U64();
}

/// Reads one directory after the other, in either byte order, of classic TIFF and of BigTIFF.
class ChainWalker {
public:
    explicit ChainWalker(ClientFile& file) : file_(file), unclaimedBytes_(file.Size())
    {
        order_ = IntegerAt(0, 2) == TIFF_BIGENDIAN ? ByteOrder::Big : ByteOrder::Little;
        const bool big = IntegerAt(2, 2) == TIFF_VERSION_BIG;
        offsetSize_ = big ? 8 : 4;
        countSize_ = big ? 8 : 2;
        next_ = IntegerAt(offsetSize_, offsetSize_).value_or(0);
    }

    /// Nothing at the end of the chain. A directory that describes no image ends it: a link that
    /// is odd or leads into the samples finds them in place of a directory, and what they give
    /// for the next link is no more to be trusted, while the pages before it are sound.
    std::optional<DirectoryInfo> Next()
    {
        DirectoryInfo info{.offset = next_};
        if (!LoadEntries())
            return std::nullopt;
        next_ = IntegerAt(info.offset + countSize_ + entries_.size(), offsetSize_).value_or(0);

        bool hasPixels = false;
        taken_ = 0;
        for (ByteReader entries(entries_, order_); !entries.AtEnd();) {
            ByteReader entry = entries.Sub(EntrySize());
            const std::uint16_t tag = entry.U16();
            hasPixels |= tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_TILEOFFSETS;
            TakeEntry(info, tag, entry);
        }
        if (!hasPixels || info.width == 0 || info.length == 0)
            return std::nullopt;
        return info;
    }

private:
    std::size_t EntrySize() const { return 4 + 2 * offsetSize_; }

    bool LoadEntries()
    {
        if (next_ == 0 || !visited_.insert(next_).second)
            return false;
        const std::optional<std::uint64_t> count = IntegerAt(next_, countSize_);
        // Directories that claim more than the file holds overlap, and could take for ever to read.
        if (!count || *count > unclaimedBytes_ / EntrySize())
            return false;
        entries_.resize(*count * EntrySize());
        unclaimedBytes_ -= entries_.size();
        return file_.ReadSomeAt(next_ + countSize_, entries_) == entries_.size();
    }

    void TakeEntry(DirectoryInfo& info, std::uint16_t tag, ByteReader& entry)
    {
        // libtiff heeds only the first entry of a tag that a directory repeats, and tiles and rows
        // are sized by what the index reads, so it takes the first as well.
        const auto indexed = std::ranges::find(kIndexedTags, tag);
        if (indexed == std::end(kIndexedTags))
            return;
        const std::uint32_t bit = 1u << (indexed - std::begin(kIndexedTags));
        if (std::exchange(taken_, taken_ | bit) & bit)
            return;
        switch (tag) {
        case TIFFTAG_SUBFILETYPE:
            return TakeFirstValue(info.subfileType, entry);
        case TIFFTAG_IMAGEWIDTH:
            return TakeFirstValue(info.width, entry);
        case TIFFTAG_IMAGELENGTH:
            return TakeFirstValue(info.length, entry);
        case TIFFTAG_IMAGEDEPTH:
            return TakeFirstValue(info.depth, entry);
        case TIFFTAG_BITSPERSAMPLE:
            return TakeFirstValue(info.bitsPerSample, entry);
        case TIFFTAG_SAMPLESPERPIXEL:
            return TakeFirstValue(info.samplesPerPixel, entry);
        case TIFFTAG_PHOTOMETRIC:
            return TakeFirstValue(info.photometric, entry);
        case TIFFTAG_SAMPLEFORMAT:
            return TakeFirstValue(info.sampleFormat, entry);
        case TIFFTAG_PLANARCONFIG:
            return TakeFirstValue(info.planarConfiguration, entry);
        case TIFFTAG_COMPRESSION:
            return TakeFirstValue(info.compression, entry);
        case TIFFTAG_TILEWIDTH:
            return TakeFirstValue(info.tileWidth, entry);
        case TIFFTAG_TILELENGTH:
            return TakeFirstValue(info.tileLength, entry);
        }
    }

    template <class Field>
    void TakeFirstValue(Field& field, ByteReader& entry)
    {
        const std::size_t size = IntegerSize(entry.U16());
        const std::uint64_t count = ReadInteger(entry, offsetSize_);
        if (size == 0 || count == 0)
            return;
        const bool inEntry = count <= offsetSize_ / size;
        field = static_cast<Field>(
            inEntry ? ReadInteger(entry, size)
                    : IntegerAt(ReadInteger(entry, offsetSize_), size).value_or(field));
    }

    std::optional<std::uint64_t> IntegerAt(std::uint64_t offset, std::size_t size)
    {
        std::array<std::uint8_t, sizeof(std::uint64_t)> bytes;
        if (file_.ReadSomeAt(offset, std::span(bytes).first(size)) < size)
            return std::nullopt;
        ByteReader in(bytes, order_);
        return ReadInteger(in, size);
    }

    ClientFile& file_;
    std::uint64_t unclaimedBytes_;
    ByteOrder order_ = ByteOrder::Little;
    std::size_t offsetSize_ = 0;
    std::size_t countSize_ = 0;
    std::uint64_t next_ = 0;
    /// Of the directory in hand, a bit for each of the indexed tags that it gave.
    std::uint32_t taken_ = 0;
    std::unordered_set<std::uint64_t> visited_;
    Bytes entries_;
};

bool IsThumbnail(const DirectoryInfo& directory, const DirectoryInfo& previous)
{
    return (directory.subfileType & FILETYPE_REDUCEDIMAGE) != 0 ||
           (directory.width < previous.width / 2 && directory.length < previous.length / 2 &&
            directory.width < kThumbnailWidthLimit);
}

} // namespace

bool DirectoryInfo::HasPixelsLike(const DirectoryInfo& other) const
{
    return width == other.width && length == other.length && photometric == other.photometric &&
           samplesPerPixel == other.samplesPerPixel && bitsPerSample == other.bitsPerSample &&
           sampleFormat == other.sampleFormat;
}

bool DirectoryInfo::HasSeparatePlanes() const
{
    return planarConfiguration == PLANARCONFIG_SEPARATE && samplesPerPixel > 1;
}

bool DirectoryIndex::IsSequence() const
{
    return frames.size() == directories.size() &&
           std::ranges::all_of(
               frames, [&](const auto& frame) { return frame.HasPixelsLike(frames.front()); });
}

DirectoryIndex IndexDirectories(ClientFile& file)
{
    DirectoryIndex index;
    ChainWalker chain(file);
    DirectoryInfo previous;
    while (const std::optional<DirectoryInfo> directory = chain.Next()) {
        index.directories.push_back(*directory);
        (IsThumbnail(*directory, previous) ? index.thumbnails : index.frames).push_back(*directory);
        previous = *directory;
    }
    // A file of reduced images alone has nothing better to show than the first of them.
    if (index.frames.empty() && !index.thumbnails.empty())
        index.frames.push_back(index.thumbnails.front());
    return index;
}

} // namespace hx::tiff
