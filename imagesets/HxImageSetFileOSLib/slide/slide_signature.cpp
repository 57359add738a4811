// The vendors' slides are of three kinds. MIRAX slides are named .mrxs; Sakura slides are SQLite
// databases; Philips, Trestle and Ventana slides are TIFF files whose levels are tiled, since
// OpenSlide reads every level of those by its tiles and refuses a file without them.

#include "imagesets/HxImageSetFileOSLib/slide/slide_signature.h"

#include "common/tiff/client_file.h"
#include "common/tiff/directory_index.h"
#include "platform/base/error.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <array>

namespace hx::slides {
namespace {

constexpr std::u16string_view kMiraxExtension = u".mrxs";
constexpr std::string_view kSqliteSignature{"SQLite format 3\0", 16};
/// Little-endian and big-endian, classic TIFF and BigTIFF.
constexpr std::string_view kTiffSignatures[] = {
    {"II*\0", 4}, {"MM\0*", 4}, {"II+\0", 4}, {"MM\0+", 4}};

bool HasTiledDirectory(File file)
{
    tiff::ClientFile tiff(std::move(file));
    const tiff::DirectoryIndex index = tiff::IndexDirectories(tiff);
    return std::ranges::any_of(index.directories, &tiff::DirectoryInfo::IsTiled);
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
        return std::ranges::any_of(kTiffSignatures, isTiff) && HasTiledDirectory(std::move(file));
    } catch (const Error&) {
        // What cannot be read here is left to OpenSlide.
        return true;
    }
}

} // namespace hx::slides
