#include "HxVLIFilesLib/pyramid/pyramid_file.h"

#include "HxVLIFilesLib/core/messages.h"

namespace hx::vli {
namespace {

// Directories are read when chosen, and the offsets and sizes of their tiles only as tiles are
// read, so that opening a pyramid costs the same whatever its size.
constexpr char kReadMode[] = "rhmO";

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
