// The vendors' slides are of three kinds. MIRAX slides are named .mrxs; Sakura slides are SQLite
// databases; Philips, Trestle and Ventana slides are TIFF files whose levels are tiled, since
// OpenSlide reads every level of those by its tiles and refuses a file without them. OpenSlide also
// knows the three TIFF vendors by their first directory alone: Philips and Trestle slides name
// their scanner's software there, and Ventana slides carry an XMP packet. Any other tiled TIFF
// file, a plain pyramid among them, is a slide of a vendor that the plug-in does not serve.

#include "imagesets/HxImageSetFileOSLib/slide/slide_signature.h"

#include "common/tiff/client_file.h"
#include "common/tiff/directory_index.h"
#include "common/tiff/tiff_file.h"
#include "platform/base/error.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/text/strings.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace hx::slides {
namespace {

constexpr std::u16string_view kMiraxExtension = u".mrxs";
constexpr std::string_view kSqliteSignature{"SQLite format 3\0", 16};
/// Little-endian and big-endian, classic TIFF and BigTIFF.
constexpr std::string_view kTiffSignatures[] = {
    {"II*\0", 4}, {"MM\0*", 4}, {"II+\0", 4}, {"MM\0+", 4}};

/// The beginnings of the software tag by which OpenSlide knows a Philips or a Trestle slide.
constexpr std::string_view kServedSoftware[] = {"Philips", "MedScan"};

/// Whether the directory that libtiff opened with the file names a served vendor's scanner.
bool CarriesMarksOfAServedVendor(TIFF* tiff)
{
    const char* software = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_SOFTWARE, &software) == 1 && software) {
        const std::string_view named(software);
        const auto begins = [&](std::string_view vendor) { return named.starts_with(vendor); };
        if (std::ranges::any_of(kServedSoftware, begins))
            return true;
    }
    std::uint32_t size = 0;
    void* packet = nullptr;
    return TIFFGetField(tiff, TIFFTAG_XMLPACKET, &size, &packet) == 1;
}

/// Tiles up to this size are taken as the directory gives them.
constexpr double kUnquestionedTileBytes = 64 << 20;
/// A tile this many times the size of its level is no tile of it.
constexpr double kLargestTileToLevelRatio = 4;

/// Whether the tiles of the directory, as OpenSlide holds them in four bytes a pixel, are no larger
/// than the pixels that a file of this size could give, as the pyramid stream judges its own.
bool TileFitsItsFile(TIFF* directory, std::uint64_t fileSize)
{
    std::uint32_t width = 0, length = 0, tileWidth = 0, tileLength = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    if (!TIFFIsTiled(directory) || TIFFGetField(directory, TIFFTAG_TILEWIDTH, &tileWidth) != 1 ||
        TIFFGetField(directory, TIFFTAG_TILELENGTH, &tileLength) != 1)
        return true;
    TIFFGetField(directory, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(directory, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(directory, TIFFTAG_COMPRESSION, &compression);
    const double tileBytes = 4.0 * tileWidth * tileLength;
    return tileBytes <= kUnquestionedTileBytes ||
           (tileBytes <= double(fileSize) * double(tiff::LargestExpansion(compression)) &&
            tileBytes < kLargestTileToLevelRatio * 4.0 * width * length);
}

bool MayBeServedTiff(File file)
{
    tiff::ClientFile tiff(std::move(file));
    const tiff::DirectoryIndex index = tiff::IndexDirectories(tiff);
    if (!std::ranges::any_of(index.directories, &tiff::DirectoryInfo::IsTiled))
        return false;
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> handle(tiff.OpenHandle("r"), TIFFClose);
    // What libtiff refuses here is left to OpenSlide, as any file that cannot be read.
    return !handle || CarriesMarksOfAServedVendor(handle.get());
}

} // namespace

bool MayBeServedSlide(const std::filesystem::path& path)
{
    if (EndsWithNoCase(PathText(path), kMiraxExtension))
        return true;
    File file = File::TryOpen(path);
    if (!file)
        return false;
    try {
        std::array<std::uint8_t, kSqliteSignature.size()> start{};
        const std::string_view signature =
            AsText(std::span(start).first(file.ReadSomeAt(0, start)));
        if (signature == kSqliteSignature)
            return true;
        const auto isTiff = [&](std::string_view tiff) { return signature.starts_with(tiff); };
        return std::ranges::any_of(kTiffSignatures, isTiff) && MayBeServedTiff(std::move(file));
    } catch (const Error&) {
        // What cannot be read here is left to OpenSlide.
        return true;
    }
}

std::optional<std::string_view> DamageOfBlocks(const std::filesystem::path& path)
{
    File file = File::TryOpen(path);
    if (!file)
        return std::nullopt;
    tiff::ClientFile tiff(std::move(file));
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> handle(tiff.OpenHandle("r"), TIFFClose);
    if (!handle)
        return std::nullopt;
    do {
        TIFF* const directory = handle.get();
        if (!TileFitsItsFile(directory, tiff.Size()))
            return "A tile of the slide is larger than its file can fill.";
        const std::uint32_t blocks =
            TIFFIsTiled(directory) ? TIFFNumberOfTiles(directory) : TIFFNumberOfStrips(directory);
        for (std::uint32_t block = 0; block < blocks; ++block) {
            if (TIFFGetStrileByteCount(directory, block) > tiff.Size())
                return "A tile of the slide claims more bytes than its file holds.";
        }
    } while (TIFFReadDirectory(handle.get()));
    return std::nullopt;
}

} // namespace hx::slides
