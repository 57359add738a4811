#pragma once

#include "common/tiff/client_file.h"
#include "common/tiff/directory_index.h"
#include "common/tiff/directory_tags.h"

#include <memory>
#include <span>

namespace hx::tiff {

/// An open TIFF file: libtiff's handle, and the tags of the directory that it holds.
/// Failures throw, with libtiff's reason as their detail; nothing is ever printed.
class TiffFile {
public:
    TIFF* Handle() const { return handle_.get(); }
    DirectoryTags& Tags() { return tags_; }
    const DirectoryTags& Tags() const { return tags_; }

protected:
    TiffFile(File file, const char* mode);
    ~TiffFile() { client_.EndWriting(); }

    ClientFile client_;

private:
    std::unique_ptr<TIFF, decltype(&TIFFClose)> handle_;
    DirectoryTags tags_;
};

/// A file that is read. Any of its frames and thumbnails is selected in constant time.
///
/// In a plane stack, all frames lie one after the other behind a single directory.
class TiffReader : public TiffFile {
public:
    /// Selects the first frame.
    explicit TiffReader(const std::filesystem::path& path);

    const DirectoryIndex& Index() const { return index_; }
    std::size_t FrameCount() const { return planeCount_ ? planeCount_ : index_.frames.size(); }
    /// Whether the file holds nothing but frames that are alike.
    bool IsSequence() const { return planeCount_ || index_.IsSequence(); }

    /// Selecting what is selected costs nothing, and keeps the changes made to its tags.
    void SelectFrame(std::size_t frame);
    void SelectThumbnail(std::size_t thumbnail);
    /// Any directory of the chain that describes an image, by its place in the chain.
    void SelectChainDirectory(std::size_t directory);

    /// The selected directory as libtiff understands it, which mends some faults of a file.
    DirectoryInfo Current() const;

    /// The most bytes of pixels that a file of this size and these codecs can hold.
    double MostPixelBytes() const;
    /// Whether no frame is compressed, so that those bytes are all that the file holds.
    bool IsUncompressed() const;

    /// Has libtiff number the directories of the chain now. It numbers them by itself the first
    /// time that it is asked for a directory beside the one it read first, reading every directory
    /// again and filling tables of about a hundred bytes for each; this reader has it take the
    /// counts and the links that the index read from memory, then or now, for a caller that would
    /// rather pay for it before it reads any frame.
    void NumberDirectories();

    /// Where a strip or a tile of the selected frame starts in the file.
    std::uint64_t StrileOffset(std::uint32_t strile) const;
    ClientFile& Source() { return client_; }

private:
    void SelectDirectory(std::uint64_t offset);
    void FindPlanes();

    DirectoryIndex index_;
    /// 0 while libtiff holds no usable directory.
    std::uint64_t selected_ = 0;
    /// The one directory that libtiff knows before it numbers the chain.
    std::uint64_t firstSelected_ = 0;
    bool numbered_ = false;
    std::size_t planeCount_ = 0;
    std::uint64_t planeSize_ = 0;
    std::uint64_t planeOffset_ = 0;
};

/// A classic little-endian file that is written, one directory after the other.
///
/// The strips of a directory are either given to its codec, which appends them, or, stored as they
/// are, placed one after the other in a run of the file that was reserved for them. Placed, the
/// samples of several directories lie together, with no directory between them.
class TiffWriter : public TiffFile {
public:
    /// `file` is empty, and open for reading and writing.
    explicit TiffWriter(File file);

    /// Sets one of libtiff's fields, with the arguments that it documents for it.
    template <class... Values>
    void SetField(std::uint32_t tag, Values... values)
    {
        client_.ForgetMessage();
        if (!TIFFSetField(Handle(), tag, values...))
            client_.Fail("A tag cannot be set");
    }

    /// The codec may change the lines.
    void WriteStrip(std::uint32_t strip, MutableByteSpan lines);

    /// Keeps the next `bytes` of the file for the strips that PlaceStrip stores; only before the
    /// first directory, since placed strips are found in the directories by following their chain.
    void ReserveStrips(std::uint64_t bytes);
    /// Stores the lines of an uncompressed strip as they are, after those placed before it.
    void PlaceStrip(std::uint32_t strip, ByteSpan lines);

    /// Finishes the directory, with its private tags, and starts an empty one.
    void WriteDirectory();

private:
    void BeginPlacing();
    /// Follows the chain to the directory just written, and enters the strips placed for it.
    void EnterPlacedStrips();
    /// `entry` holds one of the placeholders that libtiff leaves for deferred strips.
    void FillEntry(std::span<std::uint8_t, 12> entry, const std::vector<std::uint32_t>& values);

    bool wroteDirectory_ = false;
    /// What is left of the reserved run; empty when strips are not placed.
    std::uint64_t runNext_ = 0;
    std::uint64_t runEnd_ = 0;
    /// Where the offset of the next directory will be, once strips are placed.
    std::uint64_t nextLink_ = 0;
    /// Of each strip of the directory, if they are placed; else empty.
    std::vector<std::uint32_t> placedOffsets_;
    std::vector<std::uint32_t> placedCounts_;
};

/// The most bytes that one stored byte can become under a compression scheme.
std::int64_t LargestExpansion(std::uint16_t compression);

} // namespace hx::tiff
