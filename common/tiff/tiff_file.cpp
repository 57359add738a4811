/*
 * Opens TIFF files through libtiff for reading or writing, with a client object doing the file
 * access beneath the handle. The reader indexes the directory chain first, then selects
 * directories by offset; for a plane stack it keeps one directory selected and shifts the strile
 * offsets by whole planes. The writer either passes strips to the codec or places them itself: a
 * run is reserved, the tags are set, each strip is placed, and the directory is written. After
 * that the directory is read back from the file and its two strip entries are filled in, which is
 * why the writer follows the chain of links itself.
 */
#include "common/tiff/tiff_file.h"

#include "platform/base/byte_order.h"
#include "platform/base/numeric.h"

#include <algorithm>
#include <array>

namespace hx::tiff {
namespace {

/// It has one value for each plane of a stack.
constexpr std::uint32_t kPlaneListTag = 33629;

// Read no directory at once, map nothing, and leave large strips as the file has them.
constexpr char kReadMode[] = "rhmc";
// The mode asks for no BigTIFF, as the placing code counts on 4-byte offsets and 12-byte entries.
constexpr char kWriteMode[] = "wl";

/// Where a classic header keeps the offset of the first directory.
constexpr std::uint64_t kFirstDirectoryLink = 4;
constexpr std::uint64_t kEntryBytes = 12;

/// The index of the chain, whose counts and links stay in memory for libtiff to number it from.
DirectoryIndex IndexChain(ClientFile& client)
{
    client.KeepValues();
    DirectoryIndex index = IndexDirectories(client);
    client.StopKeeping();
    return index;
}

} // namespace

// The members are built in the order of their declaration, so `client_` exists before the handle
// is opened from it and outlives the TIFFClose that ends the handle.
TiffFile::TiffFile(File file, const char* mode)
    : client_(std::move(file)), handle_(client_.OpenHandle(mode), TIFFClose), tags_(handle_.get())
{
    if (!handle_)
        client_.Fail("The file cannot be opened as TIFF");
}

TiffReader::TiffReader(const std::filesystem::path& path)
    : TiffFile(File(path), kReadMode), index_(IndexChain(client_))
{
    // One directory needs no number, nor any value kept for it.
    if (index_.directories.size() < 2)
        NumberDirectories();
    Require(!index_.frames.empty(), E_FAIL, "No directory of the file describes an image.");
    // FindPlanes reads the tags and striles of the selected directory, so the first frame must be
    // selected before it. Until then `planeCount_` is 0, and frames are taken from the index.
    SelectFrame(0);
    FindPlanes();
}

void TiffReader::SelectFrame(std::size_t frame)
{
    Require(frame < FrameCount(), E_INVALIDARG, "The file has no such frame.");
    // The frames of a stack share the first directory and differ only in `planeOffset_`: with
    // planes of 1000 bytes, frame 3 gets 3000. Without a stack `planeSize_` is 0, and so is the
    // offset.
    SelectDirectory(index_.frames[planeCount_ ? 0 : frame].offset);
    planeOffset_ = CheckedProduct<std::uint64_t>(planeSize_, frame);
}

void TiffReader::SelectThumbnail(std::size_t thumbnail)
{
    Require(thumbnail < index_.thumbnails.size(), E_INVALIDARG, "The file has no such thumbnail.");
    SelectDirectory(index_.thumbnails[thumbnail].offset);
    // An offset left from a frame of a stack would shift the thumbnail's striles.
    planeOffset_ = 0;
}

void TiffReader::SelectChainDirectory(std::size_t directory)
{
    Require(directory < index_.directories.size() && index_.directories[directory].width != 0,
            E_INVALIDARG, "The file has no such directory.");
    SelectDirectory(index_.directories[directory].offset);
    planeOffset_ = 0;
}

DirectoryInfo TiffReader::Current() const
{
    const DirectoryTags& tags = Tags();
    return {
        .offset = selected_,
        .subfileType = tags.Field<std::uint32_t>(TIFFTAG_SUBFILETYPE),
        .width = tags.Field<std::uint32_t>(TIFFTAG_IMAGEWIDTH),
        .length = tags.Field<std::uint32_t>(TIFFTAG_IMAGELENGTH),
        .depth = tags.Field<std::uint32_t>(TIFFTAG_IMAGEDEPTH),
        .bitsPerSample = tags.Field<std::uint16_t>(TIFFTAG_BITSPERSAMPLE),
        .samplesPerPixel = tags.Field<std::uint16_t>(TIFFTAG_SAMPLESPERPIXEL),
        .photometric = tags.Field<std::uint16_t>(TIFFTAG_PHOTOMETRIC),
        .sampleFormat = tags.Field<std::uint16_t>(TIFFTAG_SAMPLEFORMAT),
        .planarConfiguration = tags.Field<std::uint16_t>(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG),
        .compression = tags.Field<std::uint16_t>(TIFFTAG_COMPRESSION, COMPRESSION_NONE),
        .tileWidth = tags.Field<std::uint32_t>(TIFFTAG_TILEWIDTH),
        .tileLength = tags.Field<std::uint32_t>(TIFFTAG_TILELENGTH),
    };
}

double TiffReader::MostPixelBytes() const
{
    // The factor of the most expansive frame is applied to the whole file, headers included, so
    // this is an upper bound: 1,000,000 bytes with an LZW frame give 4,096,000,000. The product is
    // taken in double, where it cannot overflow an integer.
    std::int64_t expansion = 1;
    for (const DirectoryInfo& frame : index_.frames)
        expansion = std::max(expansion, LargestExpansion(frame.compression));
    return double(client_.Size()) * double(expansion);
}

bool TiffReader::IsUncompressed() const
{
    return std::ranges::all_of(index_.frames, [](const DirectoryInfo& frame) {
        return frame.compression == COMPRESSION_NONE;
    });
}

std::uint64_t TiffReader::StrileOffset(std::uint32_t strile) const
{
    // The directory of a stack lists only the striles of its first plane. A strip listed at 200 is
    // found at 3200 when `planeOffset_` is 3000.
    return CheckedSum<std::uint64_t>(TIFFGetStrileOffset(Handle(), strile), planeOffset_);
}

void TiffReader::NumberDirectories()
{
    if (numbered_)
        return;
    // The walk is done once, as the values kept for it are forgotten below.
    numbered_ = true;
    client_.UseKeptValues();
    if (index_.directories.size() > 1)
        TIFFNumberOfDirectories(Handle());
    client_.ForgetValues();
    // What libtiff may say of a chain that the index ends early is said again where it matters.
    client_.ForgetMessage();
}

void TiffReader::SelectDirectory(std::uint64_t offset)
{
    if (offset == selected_)
        return;
    // The first directory is selected without numbering the chain. Selecting offsets 8, 8 and 5000
    // numbers it only at 5000, and does so before libtiff is asked for that directory, so that the
    // kept values still serve.
    if (firstSelected_ == 0)
        firstSelected_ = offset;
    else if (offset != firstSelected_)
        NumberDirectories();
    // If anything below throws, no directory counts as selected, and the next call for the same
    // offset tries again instead of returning early.
    selected_ = 0;
    client_.ForgetMessage();
    // libtiff walks the chain from the start for every TIFFSetDirectory, so seek by offset.
    if (!TIFFSetSubDirectory(Handle(), offset))
        client_.Fail("A directory cannot be read");
    Tags().TakeFromHandle();
    selected_ = offset;
}

void TiffReader::FindPlanes()
{
    // Ordinary sequences may carry the tag too, for the one plane of each directory.
    const std::size_t planes = Tags().Private(kPlaneListTag).Count();
    if (planes < 2)
        return;
    const std::uint32_t last =
        (TIFFIsTiled(Handle()) ? TIFFNumberOfTiles(Handle()) : TIFFNumberOfStrips(Handle())) - 1;
    // A plane reaches from the start of the first strile to the end of the last: strips of 500
    // bytes at 200 and 700 end at 1200, which makes planes of 1000 bytes.
    const auto end =
        CheckedSum<std::uint64_t>(StrileOffset(last), TIFFGetStrileByteCount(Handle(), last));
    Require(end > StrileOffset(0), E_FAIL, "The strips of the stack are out of order.");
    planeSize_ = end - StrileOffset(0);
    planeCount_ = planes;
}

TiffWriter::TiffWriter(File file) : TiffFile(std::move(file), kWriteMode) {}

void TiffWriter::WriteStrip(std::uint32_t strip, MutableByteSpan lines)
{
    if (TIFFWriteEncodedStrip(Handle(), strip, lines.data(), tmsize_t(lines.size())) < 0)
        client_.Fail("A strip cannot be written");
}

void TiffWriter::ReserveStrips(std::uint64_t bytes)
{
    // `runEnd_` also tells whether a run was reserved at all; 0 means that strips are not placed.
    Require(!wroteDirectory_ && runEnd_ == 0, E_UNEXPECTED,
            "Strips are reserved once, before the first directory.");
    runNext_ = client_.Extend(bytes);
    runEnd_ = runNext_ + bytes;
    nextLink_ = kFirstDirectoryLink;
}

void TiffWriter::PlaceStrip(std::uint32_t strip, ByteSpan lines)
{
    // The first strip placed for each directory sets up the tables, so the tags that decide the
    // number of strips and the compression must be set before it.
    if (placedOffsets_.empty())
        BeginPlacing();
    // The subtraction cannot wrap, since `runNext_` only advances by sizes that have passed this
    // test.
    Require(strip < placedOffsets_.size() && lines.size() <= runEnd_ - runNext_, E_INVALIDARG,
            "A strip does not fit into the run reserved for it.");
    Require(runNext_ + lines.size() <= UINT32_MAX, E_FAIL, "A TIFF file holds at most 4 GiB.");
    // Strips may come in any order of their numbers; they lie in the file in the order of the
    // calls. Placing a number again takes new space and replaces its entry.
    placedOffsets_[strip] = std::uint32_t(runNext_);
    placedCounts_[strip] = std::uint32_t(lines.size());
    client_.WriteAt(runNext_, lines);
    runNext_ += lines.size();
}

void TiffWriter::BeginPlacing()
{
    // PlaceStrip writes the bytes as it gets them, with neither codec nor byte swapping between.
    Require(runEnd_ != 0 &&
                Tags().Field<std::uint16_t>(TIFFTAG_COMPRESSION, COMPRESSION_NONE) ==
                    COMPRESSION_NONE &&
                !TIFFIsByteSwapped(Handle()),
            E_UNEXPECTED, "Only strips that are stored as they are can be placed, in a run.");
    client_.ForgetMessage();
    // libtiff then writes the directory with empty entries for the strips, to be filled in here.
    if (!TIFFDeferStrileArrayWriting(Handle()) || !TIFFWriteCheck(Handle(), 0, "PlaceStrip"))
        client_.Fail("The strips cannot be placed");
    placedOffsets_.assign(TIFFNumberOfStrips(Handle()), 0);
    placedCounts_.assign(placedOffsets_.size(), 0);
}

void TiffWriter::WriteDirectory()
{
    client_.ForgetMessage();
    if (!Tags().GiveToHandle() || !TIFFWriteDirectory(Handle()))
        client_.Fail("A directory cannot be written");
    client_.Flush();
    wroteDirectory_ = true;
    // This is done even for a directory without placed strips, because `nextLink_` must move past
    // every directory written.
    if (runEnd_ != 0)
        EnterPlacedStrips();
}

void TiffWriter::EnterPlacedStrips()
{
    std::array<std::uint8_t, 4> link;
    std::array<std::uint8_t, 2> count;
    Require(client_.ReadSomeAt(nextLink_, link) == link.size() &&
                client_.ReadSomeAt(Load<std::uint32_t>(link.data()), count) == count.size(),
            E_FAIL, "A directory that has been written cannot be read back.");
    const std::uint64_t directory = Load<std::uint32_t>(link.data());
    const std::size_t entryCount = Load<std::uint16_t>(count.data());
    // The link to the next directory follows the 2-byte count and the entries: a directory at 1000
    // with 12 entries has it at 1000 + 2 + 144 = 1146.
    nextLink_ = directory + 2 + entryCount * kEntryBytes;
    if (placedOffsets_.empty())
        return;

    // A count of 0 marks a strip that was never placed, so an empty strip is refused here as well.
    Require(std::ranges::count(placedCounts_, 0u) == 0, E_UNEXPECTED,
            "A directory was written before all of its strips were placed.");
    Bytes entries(entryCount * kEntryBytes);
    Require(client_.ReadSomeAt(directory + 2, entries) == entries.size(), E_FAIL,
            "A directory that has been written cannot be read back.");
    int filled = 0;
    for (std::size_t i = 0; i < entryCount; ++i) {
        const std::span<std::uint8_t, kEntryBytes> entry(&entries[i * kEntryBytes], kEntryBytes);
        const auto tag = Load<std::uint16_t>(entry.data());
        if (tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_STRIPBYTECOUNTS) {
            FillEntry(entry, tag == TIFFTAG_STRIPOFFSETS ? placedOffsets_ : placedCounts_);
            ++filled;
        }
    }
    Require(filled == 2, E_FAIL, "The directory has no entries for its strips.");
    client_.WriteAt(directory + 2, entries);
    // Empty tables make the next PlaceStrip begin anew for the next directory.
    placedOffsets_.clear();
    placedCounts_.clear();
}

void TiffWriter::FillEntry(std::span<std::uint8_t, 12> entry,
                           const std::vector<std::uint32_t>& values)
{
    // A deferred entry has its tag but type 0 and count 0; anything else is not overwritten.
    Require(Load<std::uint16_t>(&entry[2]) == TIFF_NOTYPE && Load<std::uint32_t>(&entry[4]) == 0,
            E_FAIL, "libtiff has written the entries of placed strips.");
    // One value lies in the entry itself, and more after all that has been written, on a word.
    std::uint64_t value = values.front();
    if (values.size() > 1) {
        // Rounds up to an even offset: 1001 becomes 1002, and 1002 stays.
        value = (client_.Size() + 1) & ~std::uint64_t{1};
        Require(value + values.size() * 4 <= UINT32_MAX, E_FAIL,
                "A TIFF file holds at most 4 GiB.");
        client_.WriteAt(value, AsBytes(values));
    }
    // The entry holds the tag in bytes 0 and 1, which stay, then the type, the count, and the
    // value or its offset.
    Store(&entry[2], std::uint16_t(TIFF_LONG));
    Store(&entry[4], std::uint32_t(values.size()));
    Store(&entry[8], std::uint32_t(value));
}

std::int64_t LargestExpansion(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        // Two stored bytes can repeat one byte 128 times.
        return 64;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        // Deflate can code a match of 258 bytes in as little as 2 bits, which makes 4 x 258 for a
        // byte.
        return 1032;
    case COMPRESSION_LZW:
        return 4096;
    case COMPRESSION_JPEG:
        return 16384;
    default:
        // The fax codecs store a blank row of any width in one bit. This allows a million pixels.
        return 1 << 20;
    }
}

} // namespace hx::tiff
