#include "common/tiff/tiff_file.h"

#include "platform/base/numeric.h"

#include <algorithm>

namespace hx::tiff {
namespace {

/// It has one value for each plane of a stack.
constexpr std::uint32_t kPlaneListTag = 33629;

// Read no directory at once, map nothing, and leave large strips as the file has them.
constexpr char kReadMode[] = "rhmc";
constexpr char kWriteMode[] = "wl";

} // namespace

TiffFile::TiffFile(File file, const char* mode)
    : client_(std::move(file)), handle_(client_.OpenHandle(mode), TIFFClose), tags_(handle_.get())
{
    if (!handle_)
        client_.Fail("The file cannot be opened as TIFF");
}

TiffReader::TiffReader(const std::filesystem::path& path)
    : TiffFile(File(path), kReadMode), index_(IndexDirectories(client_))
{
    Require(!index_.frames.empty(), E_FAIL, "No directory of the file describes an image.");
    SelectFrame(0);
    FindPlanes();
}

void TiffReader::SelectFrame(std::size_t frame)
{
    Require(frame < FrameCount(), E_INVALIDARG, "The file has no such frame.");
    SelectDirectory(index_.frames[planeCount_ ? 0 : frame].offset);
    planeOffset_ = CheckedProduct<std::uint64_t>(planeSize_, frame);
}

void TiffReader::SelectThumbnail(std::size_t thumbnail)
{
    Require(thumbnail < index_.thumbnails.size(), E_INVALIDARG, "The file has no such thumbnail.");
    SelectDirectory(index_.thumbnails[thumbnail].offset);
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
    return CheckedSum<std::uint64_t>(TIFFGetStrileOffset(Handle(), strile), planeOffset_);
}

void TiffReader::SelectDirectory(std::uint64_t offset)
{
    if (offset == selected_)
        return;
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

void TiffWriter::WriteDirectory()
{
    client_.ForgetMessage();
    if (!Tags().GiveToHandle() || !TIFFWriteDirectory(Handle()))
        client_.Fail("A directory cannot be written");
}

std::int64_t LargestExpansion(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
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
