#include "HxVLIFilesLib/pyramid/pyramid_file.h"

#include "HxVLIFilesLib/core/messages.h"

namespace hx::vli {
namespace {

// Directories are read when chosen, and the offsets and sizes of their tiles only as tiles are
// read, so that opening a pyramid costs the same whatever its size.
constexpr char kReadMode[] = "rhmO";

/// Whether libtiff read the values by which a level's tiles and rows are sized as the index did.
/// Its decoders fill a tile or a row as large as it says, into room made for what the index says.
bool IsReadAsIndexed(TIFF* handle, const tiff::DirectoryInfo& indexed)
{
    std::uint32_t width = 0, length = 0, tileWidth = 0, tileLength = 0;
    std::uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(handle, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(handle, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(handle, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(handle, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(handle, TIFFTAG_PLANARCONFIG, &planar);
    const bool tiled = TIFFIsTiled(handle) != 0;
    if (tiled) {
        TIFFGetField(handle, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(handle, TIFFTAG_TILELENGTH, &tileLength);
    }
    return width == indexed.width && length == indexed.length && bits == indexed.bitsPerSample &&
           samples == indexed.samplesPerPixel && planar == indexed.planarConfiguration &&
           tiled == indexed.IsTiled() &&
           (!tiled || (tileWidth == indexed.tileWidth && tileLength == indexed.tileLength));
}

} // namespace

PyramidFile::PyramidFile(const std::filesystem::path& path)
    : TiffFile(File(path), kReadMode), chain_(tiff::IndexDirectories(client_).directories)
{
}

bool PyramidFile::IsBigTiff() const
{
    return TIFFIsBigTIFF(Handle()) != 0;
}

void PyramidFile::Select(std::size_t directory)
{
    if (directory == selected_)
        return;
    Require(directory < chain_.size(), OwnCode(kHeaderCorrupt));
    selected_ = SIZE_MAX;
    client_.ForgetMessage();
    // libtiff walks the chain from the start for every TIFFSetDirectory, so seek by offset.
    if (!TIFFSetSubDirectory(Handle(), chain_[directory].offset))
        Throw(OwnCode(kHeaderCorrupt), "A directory of the file cannot be read.");
    Require(IsReadAsIndexed(Handle(), chain_[directory]), OwnCode(kHeaderCorrupt),
            "A directory of the file gives its pixels two sizes.");
    selected_ = directory;
}

std::string PyramidFile::Text(std::uint32_t tag) const
{
    const char* text = nullptr;
    if (!TIFFGetField(Handle(), tag, &text) || !text)
        return {};
    return text;
}

void PyramidFile::ReadRawTile(std::uint32_t tile, Bytes& bytes)
{
    client_.ForgetMessage();
    const std::uint64_t size = TIFFGetStrileByteCount(Handle(), tile);
    Require(size > 0 && size <= client_.Size(), OwnCode(kReadingFailed), "A tile has no bytes.");
    bytes.resize(size);
    if (TIFFReadRawTile(Handle(), tile, bytes.data(), tmsize_t(size)) != tmsize_t(size))
        FailReading("A tile cannot be read");
}

void PyramidFile::ReadRawStrip(std::uint32_t strip, Bytes& bytes)
{
    client_.ForgetMessage();
    const std::uint64_t size = TIFFGetStrileByteCount(Handle(), strip);
    Require(size > 0 && size <= client_.Size(), OwnCode(kReadingFailed), "A strip has no bytes.");
    bytes.resize(size);
    if (TIFFReadRawStrip(Handle(), strip, bytes.data(), tmsize_t(size)) != tmsize_t(size))
        FailReading("A strip cannot be read");
}

void PyramidFile::FailReading(std::string_view what) const
{
    try {
        client_.Fail(what);
    } catch (const Error& failure) {
        Throw(OwnCode(kReadingFailed), failure.Detail());
    }
}

} // namespace hx::vli
