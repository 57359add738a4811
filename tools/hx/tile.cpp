#include "common/values/arrays.h"
#include "interfaces/HxAlignLib/tiling.h"
#include "interfaces/host/pixel_type.h"
#include "platform/files/paths.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"
#include "tools/hx/arrays.h"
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
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>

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

/// The image files of a folder, in the order of their names. Notes and tables beside the tiles are
/// passed over.
std::vector<fs::path> ImageFilesIn(const api::Stream& stream, const fs::path& folder)
{
    // A folder of tiles holds few extensions, and a format is looked up by walking the registry's
    // list of them.
    std::map<std::string, bool, std::less<>> readable;
    const auto isImage = [&](const fs::path& file) {
        const std::string extension = ExtensionOf(file);
        const auto known = readable.find(extension);
        if (known != readable.end())
            return known->second;
        return readable[extension] = FormatOf(stream, extension).has_value();
    };
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && isImage(entry.path()))
            files.push_back(entry.path());
    }
    std::ranges::sort(files, InNumberOrder,
                      [](const fs::path& file) { return file.filename().string(); });
    return files;
}

/// The first frame of each file, read through the one stream: making a stream costs about as much
/// as reading a small tile.
std::vector<Variant> FirstFrames(const api::Stream& stream, const std::vector<fs::path>& files)
{
    // Nothing is displayed, so a pass over the pixels for their display range would be wasted.
    stream.SetBestFitMode(false);
    std::vector<Variant> images;
    for (const fs::path& file : files) {
        Concerning(file, [&] { OpenToRead(stream, file, hxSTREAM_READ); });
        images.emplace_back(ReadFrames(stream, file, 0, 1));
        stream.Close();
    }
    return images;
}

/// `out` is refused where it is one of the tiles, which writing the mosaic would destroy.
Tiles TilesOf(const Session& session, const fs::path& path, const SetSelection& selection,
              const fs::path& out)
{
    // A folder is taken as a set only when planes of one are chosen: tiles are seldom named as a
    // set's frames are numbered.
    if (FolderExists(path) && !selection.NamesPlanes()) {
        const api::Stream stream = NewStream(session);
        const std::vector<fs::path> files = ImageFilesIn(stream, path);
        for (const fs::path& file : files) {
            if (IsSameFile(file, out))
                throw UsageError("OUT must not be one of the tiles: " + out.string());
        }
        const std::vector<Variant> images = FirstFrames(stream, files);
        if (images.empty())
            throw Failure(path, Error(E_INVALIDARG, "The folder holds no tile."));
        const api::Image first = api::Image::TryQuery(images.front());
        return {HXU::MakeArray(images), LONG(images.size()), first.Width(), first.Height()};
    }
    // A tiled set's tiles lie at its scan positions or sites.
    const api::Image image = ReadSource(session, path, selection,
                                        {.command = "tile",
                                         .sequence = {hxsdScanPosition, hxsdSite},
                                         .outputs = {{out, "OUT"}}})
                                 .image;
    return {Variant(image), image.FrameCount(), image.Width(), image.Height()};
}

/// Columns and rows that hold the tiles exactly and come nearest a square: the fewest columns,
/// not fewer than rows, that divide the count. A prime count makes one row.
std::pair<LONG, LONG> SquarishGrid(LONG count)
{
    LONG columns = 1;
    while (columns * columns < count)
        ++columns;
    while (count % columns != 0)
        ++columns;
    return {columns, count / columns};
}

/// The library's ways of filtering the strips before they are correlated, by their names in the
/// docs.
hxTilingPreFilterType PrefilterNamed(const std::string& name)
{
    constexpr std::pair<std::string_view, hxTilingPreFilterType> kFilters[] = {
        {"none", hxtpfNone},           {"sobel", hxtpfSobel},         {"laplace3", hxtpfLaplace3},
        {"laplace5", hxtpfLaplace5},   {"variance3", hxtpfVariance3}, {"variance5", hxtpfVariance5},
        {"pattern", hxtpfApodization},
    };
    for (const auto& [key, filter] : kFilters) {
        if (key == name)
            return filter;
    }
    throw UsageError(fmt::format("--prefilter {}: no such filter; e.g. --prefilter none, sobel, "
                                 "laplace3, laplace5, variance3, variance5 or pattern",
                                 name));
}

std::string SampleTypeOf(const api::Image& image)
{
    const api::PixelType type = image.PixelType();
    const char* kind = type.SampleClass() == hxpsFloat ? "floating-point numbers" : "integers";
    const LONG channels = type.Channels();
    const std::string samples = fmt::format("{}-bit {}", type.BitsPerChannel(), kind);
    return channels == 1 ? samples : fmt::format("{} channels of {}", channels, samples);
}

/// A mosaic is composed in one sample type, into which the library would copy the values of
/// tiles of another unscaled.
void RequireOneSampleType(const Variant& source)
{
    const std::vector<Variant> tiles = ElementsOf(source);
    if (tiles.empty())
        return;
    const api::Image first = api::Image::TryQuery(tiles.front());
    for (std::size_t i = 1; i < tiles.size(); ++i) {
        const api::Image tile = api::Image::TryQuery(tiles[i]);
        if (first && tile && tile.TypeCode() != first.TypeCode()) {
            throw Error(E_INVALIDARG,
                        fmt::format("Tile {} holds {}, tile 0 {}: the tiles of a mosaic share "
                                    "one sample type.",
                                    i, SampleTypeOf(tile), SampleTypeOf(first)));
        }
    }
}

/// The library's ways of running the tiles over the grid, by their names in the docs.
hxTilingOrder OrderNamed(const std::string& name)
{
    if (name == "snake")
        return hxtoZigZag;
    if (name == "columns")
        return hxtoVertical;
    if (name == "snake-columns")
        return hxTilingOrder(hxtoVertical | hxtoZigZag);
    return hxtoDefault;
}

/// The tile in each cell of the grid, cells counted row by row from the top left, as the order
/// runs the tiles over it.
std::vector<std::size_t> TilesOfCells(hxTilingOrder order, LONG columns, LONG rows)
{
    const bool vertical = (order & hxtoVertical) != 0;
    const bool snake = (order & hxtoZigZag) != 0;
    std::vector<std::size_t> tiles;
    for (LONG row = 0; row < rows; ++row) {
        for (LONG column = 0; column < columns; ++column) {
            // The line that the tile lies on, and how far along it.
            const LONG line = vertical ? column : row;
            const LONG length = vertical ? rows : columns;
            LONG along = vertical ? row : column;
            if (snake && line % 2 == 1)
                along = length - 1 - along;
            tiles.push_back(std::size_t(line) * std::size_t(length) + std::size_t(along));
        }
    }
    return tiles;
}

struct Place {
    double x;
    double y;
};

/// Rows `tile,x,y` after a header, one for every tile, as `tile` prints them; a fraction of a pixel
/// is rounded to the nearest whole one, a half away from zero.
std::vector<Place> ReadOffsets(const fs::path& file, LONG tiles)
{
    std::ifstream in(file);
    if (!in)
        throw Failure(file, Error(STG_E_FILENOTFOUND, "The file cannot be opened."));
    std::vector<std::optional<Place>> places(static_cast<std::size_t>(tiles));
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string_view> fields = Split(Trim(line), ',');
        if (fields.empty() || fields[0].empty() || fields[0] == "tile")
            continue;
        std::vector<double> values;
        for (const std::string_view field : fields) {
            if (const std::optional<double> value = ParseDouble(field))
                values.push_back(*value);
        }
        // The library keeps offsets of 32 bits.
        constexpr double kLargest = 1e9;
        const bool row = values.size() == 3 && fields.size() == 3 && values[0] >= 0 &&
                         values[0] < tiles && values[0] == std::floor(values[0]) &&
                         std::fabs(values[1]) <= kLargest && std::fabs(values[2]) <= kLargest;
        if (!row) {
            throw Failure(file, Error(E_INVALIDARG,
                                      fmt::format("Line {} is no row tile,x,y of a tile from 0 to "
                                                  "{} at a place of fewer than ten digits.",
                                                  number, tiles - 1)));
        }
        places[std::size_t(values[0])] = Place{std::round(values[1]), std::round(values[2])};
    }
    std::vector<Place> given;
    for (std::size_t tile = 0; tile < places.size(); ++tile) {
        if (!places[tile])
            throw Failure(file, Error(E_INVALIDARG, fmt::format("Tile {} has no row.", tile)));
        given.push_back(*places[tile]);
    }
    return given;
}

/// Says on standard error which neighbours the placement puts where the grid cannot have them:
/// a right neighbour that does not lie right of its left one, one below that does not lie below,
/// or neighbours a whole tile apart across their edge. Returns whether there was any.
bool ReportContradictions(const std::vector<Place>& places, const std::vector<std::size_t>& tiles,
                          LONG columns, LONG width, LONG height)
{
    bool any = false;
    const auto check = [&](std::size_t a, std::size_t b, bool right) {
        const double dx = places[b].x - places[a].x;
        const double dy = places[b].y - places[a].y;
        const bool placed =
            right ? dx > 0 && std::fabs(dy) < height : dy > 0 && std::fabs(dx) < width;
        if (placed)
            return;
        fmt::print(
            stderr,
            "hx: tiles {} and {} contradict the layout: tile {}, the neighbour {}, is placed "
            "at x {}, y {} from tile {}\n",
            tiles[a], tiles[b], tiles[b], right ? "to the right" : "below", dx, dy, tiles[a]);
        any = true;
    };
    const auto cells = std::size_t(columns);
    for (std::size_t a = 0; a < places.size(); ++a) {
        if ((a + 1) % cells != 0 && a + 1 < places.size())
            check(a, a + 1, true);
        if (a + cells < places.size())
            check(a, a + cells, false);
    }
    return any;
}

struct Grid {
    LONG columns;
    /// The tile in each cell, cells row by row.
    std::vector<std::size_t> tiles;
};

/// Says on standard error how many pairs of neighbours the correlation measured no overlap of,
/// which lie where the others' mean, or else the expected overlap, puts them: a user whose
/// --overlap is far from the true one would not learn it from a mosaic that looks whole.
void ReportUnmeasuredPairs(const api::Tiling& tiling, const Grid& grid)
{
    // Of each cell, the shift and the rank of its pair with the neighbour to the right, then of
    // that with the one below; a rank of 0 is a pair that took its place from the others.
    const std::vector<double> pairs = HXU::ToVector<double>(tiling.GetTilingShiftsAndRanks());
    const std::size_t cells = grid.tiles.size();
    const auto columns = std::size_t(grid.columns);
    std::size_t all = 0;
    std::size_t unmeasured = 0;
    for (std::size_t cell = 0; cell < cells && 6 * cell + 5 < pairs.size(); ++cell) {
        const bool right = (cell + 1) % columns != 0 && cell + 1 < cells;
        const bool below = cell + columns < cells;
        all += std::size_t(right) + std::size_t(below);
        unmeasured += std::size_t(right && pairs[6 * cell + 2] == 0.0) +
                      std::size_t(below && pairs[6 * cell + 5] == 0.0);
    }
    if (unmeasured == 0)
        return;
    fmt::print(stderr,
               "hx: no overlap measured for {} of {} pairs of neighbours (none within "
               "--search-radius of --overlap, or nothing in their strips to correlate); they lie "
               "where the mean of the measured pairs, or else --overlap, puts them\n",
               unmeasured, all);
}

/// Gives the tiling its grid and the settings that the options name, and returns the grid.
Grid Configure(const api::Tiling& tiling, const TileOptions& options, const Tiles& tiles)
{
    auto [columns, rows] = SquarishGrid(tiles.count);
    if (options.columns) {
        columns = LONG(*options.columns);
        rows = (tiles.count + columns - 1) / columns;
    }
    const hxTilingOrder order = OrderNamed(options.order);
    tiling.SetTilingLayout(columns, rows, order);
    const api::TileAlgFFT method = tiling.TilingMethodFFT();
    // The library takes the expected overlaps in pixels of a tile.
    if (options.overlapPercent) {
        method.SetOverlapX(float(*options.overlapPercent / 100 * tiles.width));
        method.SetOverlapY(float(*options.overlapPercent / 100 * tiles.height));
    }
    // The pattern search is by phase unless asked otherwise, as hx match searches: a full
    // correlation of two strips that meet over not much more than half of them peaks tens of
    // pixels from their overlap.
    if (!options.method.empty() || options.prefilter == "pattern")
        method.SetCorrelationMethod(options.method == "full" ? hxCorrelationFFTFull
                                                             : hxCorrelationFFTPhase);
    if (!options.prefilter.empty())
        method.SetPrefilter(PrefilterNamed(options.prefilter));
    tiling.SetSearchRadiusPercent(options.searchRadiusPercent);
    // Tiles that a stage moved by a few pixels each lie where their own overlaps say.
    tiling.SetDoGlobalOptimization(options.global);
    if (!options.blend.empty())
        tiling.SetStitchingMethod(StitchingNamed(options.blend));
    return {columns, TilesOfCells(order, columns, rows)};
}

} // namespace

void Tile(const TileOptions& options)
{
    // Names are checked before any work.
    if (!options.blend.empty())
        StitchingNamed(options.blend);
    if (!options.prefilter.empty())
        PrefilterNamed(options.prefilter);
    RequireWritable(options.out, options.write.overwrite);
    const Session session;
    const Tiles tiles = Concerning(options.tiles, [&] {
        return TilesOf(session, options.tiles, options.planes, options.out);
    });
    const auto tiling = session.Create<api::Tiling>(u"HxAlignLib.HxTiling");
    Grid grid;
    const std::vector<double> offsets = Concerning(options.tiles, [&] {
        RequireOneSampleType(tiles.source);
        tiling.SetSourceForTiling(tiles.source);
        grid = Configure(tiling, options, tiles);
        // The library would say only that the frames do not correspond to the tiles.
        if (grid.tiles.size() != std::size_t(tiles.count)) {
            throw Error(E_INVALIDARG, fmt::format("{} tiles do not fill a grid of {} columns.",
                                                  tiles.count, grid.columns));
        }
        if (options.offsets.empty()) {
            tiling.CalculateTiling();
            RequireNotCancelled();
            // Under global optimisation every pair takes the mean of the measured steps.
            if (!options.global)
                ReportUnmeasuredPairs(tiling, grid);
            return HXU::ToVector<double>(tiling.GetTilingOffsets());
        }
        const std::vector<Place> given = ReadOffsets(options.offsets, tiles.count);
        std::vector<double> cells;
        for (const std::size_t tile : grid.tiles) {
            cells.push_back(given[tile].x);
            cells.push_back(given[tile].y);
        }
        tiling.SetTilingOffsets(HXU::MakeArray(cells));
        return HXU::ToVector<double>(tiling.GetTilingOffsets());
    });
    const api::Image mosaic = Concerning(
        options.tiles, [&] { return tiling.CreateTiledImage(hxicfHidden | hxicfNotListed); });
    WriteImage(session, mosaic, options.out, options.write);
    // The library gives the places of the cells; each tile is printed where its cell lies.
    std::vector<Place> places;
    for (std::size_t i = 0; i + 1 < offsets.size() && i / 2 < grid.tiles.size(); i += 2)
        places.push_back({offsets[i], offsets[i + 1]});
    std::vector<std::optional<Place>> placeOfTile(grid.tiles.size());
    for (std::size_t cell = 0; cell < places.size(); ++cell)
        placeOfTile[grid.tiles[cell]] = places[cell];
    fmt::print("tile,x,y\n");
    for (std::size_t tile = 0; tile < placeOfTile.size(); ++tile) {
        if (placeOfTile[tile])
            fmt::print("{},{},{}\n", tile, placeOfTile[tile]->x, placeOfTile[tile]->y);
    }
    std::fflush(stdout);
    // The mosaic stays written, to be looked at.
    if (ReportContradictions(places, grid.tiles, grid.columns, tiles.width, tiles.height))
        throw AlreadyReported();
}

} // namespace hx::cli
