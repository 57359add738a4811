#include "common/values/arrays.h"
#include "interfaces/HxAlignLib/tiling.h"
#include "platform/files/paths.h"
#include "tools/hx/failure.h"
#include "tools/hx/format_directory.h"
#include "tools/hx/image_files.h"
#include "tools/hx/interrupts.h"
#include "tools/hx/source_frames.h"
#include "tools/hx/staging_folder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace hx::cli {
namespace {

namespace fs = std::filesystem;

hxTileStitchingMethod StitchingNamed(const std::string& name)
{
    constexpr std::pair<std::string_view, hxTileStitchingMethod> kMethods[] = {
        {"none", hxtsmNone}, {"gradient", hxtsmGradient}, {"trim", hxtsmTrim}};
    for (const auto& [key, method] : kMethods) {
        if (key == name)
            return method;
    }
    throw UsageError(
        fmt::format("--blend {}: no such method; e.g. --blend none, gradient or trim", name));
}

/// The tiles of a source, and the size of the first: the image files of a folder in the order of
/// their names (numbers by their value), or the frames or chosen planes of any other source, in
/// the order of the grid.
struct Tiles {
    Variant source;
    LONG count = 0;
    LONG width = 0;
    LONG height = 0;
};

/// Whether a name comes before another with the numbers in them compared as numbers, so that
/// "2.tif" comes before "10.tif".
bool InNumberOrder(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            const std::size_t startA = i, startB = j;
            while (i < a.size() && std::isdigit(static_cast<unsigned char>(a[i])))
                ++i;
            while (j < b.size() && std::isdigit(static_cast<unsigned char>(b[j])))
                ++j;
            const std::string_view numberA = std::string_view(a).substr(startA, i - startA);
            const std::string_view numberB = std::string_view(b).substr(startB, j - startB);
            const auto trimmed = [](std::string_view n) {
                return n.substr(std::min(n.find_first_not_of('0'), n.size()));
            };
            const std::string_view valueA = trimmed(numberA), valueB = trimmed(numberB);
            if (valueA.size() != valueB.size())
                return valueA.size() < valueB.size();
            if (valueA != valueB)
                return valueA < valueB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

Tiles TilesOf(const Session& session, const fs::path& path, const SetSelection& selection)
{
    // A folder is taken as a set only when planes of one are chosen: tiles are seldom named as a
    // set's frames are numbered.
    if (FolderExists(path) && !selection.NamesPlanes()) {
        // Notes and tables beside the tiles are passed over.
        const api::Stream stream = NewStream(session);
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
            if (entry.is_regular_file() && FormatOf(stream, ExtensionOf(entry.path())))
                files.push_back(entry.path());
        }
        std::ranges::sort(files, InNumberOrder,
                          [](const fs::path& file) { return file.filename().string(); });
        std::vector<Variant> images;
        for (const fs::path& file : files)
            images.emplace_back(ReadImage(session, file, Frames::First));
        if (images.empty())
            throw Failure(path, Error(E_INVALIDARG, "The folder holds no tile."));
        const api::Image first = api::Image::TryQuery(images.front());
        return {HXU::MakeArray(images), LONG(images.size()), first.Width(), first.Height()};
    }
    // A tiled set's tiles lie at its scan positions or sites.
    const api::Image image =
        ReadSource(session, path, selection,
                   {.command = "tile", .sequence = {hxsdScanPosition, hxsdSite}})
            .image;
    return {Variant(image), image.FrameCount(), image.Width(), image.Height()};
}

} // namespace

void Tile(const TileOptions& options)
{
    const std::optional<hxTileStitchingMethod> blend =
        options.blend.empty() ? std::nullopt : std::optional(StitchingNamed(options.blend));
    RequireWritable(options.out, options.write.overwrite);
    const Session session;
    const Tiles tiles =
        Concerning(options.tiles, [&] { return TilesOf(session, options.tiles, options.planes); });
    const auto tiling = session.Create<api::Tiling>(u"HxAlignLib.HxTiling");
    const std::vector<double> offsets = Concerning(options.tiles, [&] {
        tiling.SetSourceForTiling(tiles.source);
        if (options.columns) {
            const LONG columns = LONG(*options.columns);
            tiling.SetTilingLayout(columns, (tiles.count + columns - 1) / columns);
        }
        if (options.overlapPercent) {
            // The library takes the expected overlaps in pixels of a tile.
            const api::TileAlgFFT method = tiling.TilingMethodFFT();
            method.SetOverlapX(float(*options.overlapPercent / 100 * tiles.width));
            method.SetOverlapY(float(*options.overlapPercent / 100 * tiles.height));
        }
        if (blend)
            tiling.SetStitchingMethod(*blend);
        tiling.CalculateTiling();
        RequireNotCancelled();
        return HXU::ToVector<double>(tiling.GetTilingOffsets());
    });
    const api::Image mosaic = Concerning(
        options.tiles, [&] { return tiling.CreateTiledImage(hxicfHidden | hxicfNotListed); });
    WriteImage(session, mosaic, options.out, options.write);
    fmt::print("tile,x,y\n");
    for (std::size_t i = 0; i + 1 < offsets.size() && i / 2 < std::size_t(tiles.count); i += 2)
        fmt::print("{},{},{}\n", i / 2, offsets[i], offsets[i + 1]);
}

} // namespace hx::cli
