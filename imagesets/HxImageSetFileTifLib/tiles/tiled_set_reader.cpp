#include "imagesets/HxImageSetFileTifLib/tiles/tiled_set_reader.h"

#include "common/tiff/date_time.h"
#include "imagesets/HxImageSetFileTifLib/tiff/plane_reader.h"
#include "imagesets/HxImageSetFileTifLib/tiles/montage_info.h"
#include "imagesets/HxImageSetFileTifLib/tiles/name_numbers.h"
#include "imagesets/HxImageSetFileTifLib/tiles/tile_settings.h"
#include "imagesets/common/messages.h"
#include "platform/automation/date.h"
#include "platform/base/error.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace hx::tifset {
namespace {

using imagesets::kCorruptSetHeader;

/// The private tag in which some microscopes write each tile's settings.
constexpr std::uint32_t kSettingsTag = 65500;

/// The files of the tiles' folder, listed once, so that no file is looked for on its own.
class FolderFiles {
public:
    explicit FolderFiles(const std::filesystem::path& folder) : folder_(folder)
    {
        for (std::filesystem::path& path : ListFiles(folder)) {
            std::u16string name = PathText(path.filename());
            files_.push_back({std::move(path), std::move(name)});
        }
    }

    std::vector<std::filesystem::path> Matching(std::u16string_view pattern) const
    {
        std::vector<std::filesystem::path> matching;
        for (const auto& [path, name] : files_) {
            if (MatchesPattern(name, pattern))
                matching.push_back(path);
        }
        return matching;
    }

    /// The name as the folder spells it: itself, else the first that differs from it only in
    /// case, else itself again for a file that is missing.
    std::u16string Spelling(std::u16string name)
    {
        if (names_.empty()) {
            for (const File& file : files_)
                names_.insert(file.name);
        }
        if (names_.contains(name))
            return name;
        if (folded_.empty()) {
            // The listing is sorted without regard to case: the first of a spelling stays.
            for (const File& file : files_)
                folded_.try_emplace(ToLower(file.name), file.name);
        }
        const auto folded = folded_.find(ToLower(name));
        return folded == folded_.end() ? name : folded->second;
    }

    /// A tile's side-car: its name with the extension ".txt".
    std::filesystem::path SidecarOf(const std::filesystem::path& tile)
    {
        return folder_ / ToPath(Spelling(PathText(tile.stem()) + u".txt"));
    }

private:
    struct File {
        std::filesystem::path path;
        std::u16string name;
    };

    std::filesystem::path folder_;
    std::vector<File> files_;
    std::unordered_set<std::u16string> names_;
    std::unordered_map<std::u16string, std::u16string> folded_;
};

HXU::CHxIniFile LoadKeyFile(const std::filesystem::path& path)
{
    HXU::CHxIniFile file;
    Require(file.Load(path) == HXU::CHxIniFile::kOk, kCorruptSetHeader,
            "A side-car cannot be read as a key file.");
    return file;
}

/// The numbers of the tiles' names, position by position, that may number a Z series.
struct NameNumberLists {
    std::vector<std::int64_t> first;
    std::vector<std::int64_t> second;
    std::vector<std::int64_t> third;

    void Add(std::u16string_view name)
    {
        const NameNumbers numbers = ParseNameNumbers(name);
        if (numbers.count >= 1)
            first.push_back(numbers.values[0]);
        if (numbers.count >= 2)
            second.push_back(numbers.values[1]);
        if (numbers.count == 3)
            third.push_back(numbers.values[2]);
    }

    /// The step from the second name to the third; 0 unless every name gave the number.
    static std::int64_t Step(const std::vector<std::int64_t>& list, std::size_t names)
    {
        return list.size() == names && names >= 3 ? list[2] - list[1] : 0;
    }

    /// The list whose numbers step by more than 1, the second number first; none without.
    const std::vector<std::int64_t>* ZNumbers(std::size_t names) const
    {
        for (const auto* list : {&second, &third, &first}) {
            if (Step(*list, names) > 1)
                return list;
        }
        return nullptr;
    }
};

void AddFrameDate(TiledSet& set, std::optional<DATE> date)
{
    // One entry a frame, so that the dates stay with their frames; 0 where a tile has none.
    set.frameDates.push_back(date.value_or(0));
    if (date && (set.startDate == 0 || *date < set.startDate))
        set.startDate = *date;
}

void SetZPositions(TiledSet& set, const std::vector<std::int64_t>& numbers)
{
    for (const std::int64_t number : numbers)
        set.zPositions.push_back(double(number) / 1000);
}

void Finish(TiledSet& set)
{
    if (set.comment.empty())
        set.comment = PathText(set.folder.filename());
    set.zCount = set.isTiledSet ? 1 : set.frameCount;
}

/// The montage that the TsunagiInfo file of the tiles gives: none when there is no such file or
/// it is no montage's. `stem` is what the side-cars of the set begin with.
std::optional<MontageInfo> FindMontage(TiledSet& set, const FolderFiles& files,
                                       const std::filesystem::path& tile, std::u16string& stem,
                                       std::optional<HXU::CHxIniFile>& file)
{
    const std::optional<std::filesystem::path> found =
        FindTsunagiInfoFile(files.Matching(u"*.ini"), PathText(tile.filename()));
    if (!found)
        return std::nullopt;
    stem = PathText(found->stem());
    file.emplace();
    if (file->Load(*found) != HXU::CHxIniFile::kOk)
        return std::nullopt;
    std::optional<MontageInfo> montage = ReadMontageInfo(*file);
    if (montage) {
        set.isTiledSet = true;
        set.comment = FromWindows1252(montage->comment);
    }
    return montage;
}

void ReadViews(TiledSet& set, const HXU::CHxIniFile& file, const MontageInfo& montage)
{
    for (std::int32_t i = 0; i < montage.viewCount; ++i) {
        const std::string text = file.GetString("TsunagiInfo::CTsunagiInfo", ViewKey(montage, i));
        Require(!text.empty(), kCorruptSetHeader, "The montage lacks the position of a tile.");
        const ViewPosition view = ParseViewPosition(text);
        Require(std::isfinite(view.x) && std::isfinite(view.y), kCorruptSetHeader,
                "The montage places a tile beyond any position.");
        set.xPositions.push_back(view.x);
        set.yPositions.push_back(view.y);
    }
}

/// What a tile's side-car says of it; the set's settings too, from its first.
MicroscopeFrame ReadSidecar(TiledSet& set, const HXU::CHxIniFile& file, bool first, bool read)
{
    if (first) {
        const std::optional<MicroscopeSettings> settings = ReadSemSettings(file);
        Require(settings, kCorruptSetHeader, "A side-car lacks its section.");
        set.settings = *settings;
    }
    const MicroscopeFrame frame = ReadSemFrame(file, set.tile.width, set.tile.height);
    if (read)
        AddFrameDate(set, frame.date);
    return frame;
}

MicroscopeFrame ReadSidecar(TiledSet& set, const std::filesystem::path& sidecar, bool first,
                            bool read)
{
    return ReadSidecar(set, LoadKeyFile(sidecar), first, read);
}

void SetOverlaps(TiledSet& set, const MontageInfo& montage)
{
    const double pixelSize = set.settings.pixelSize.value_or(0);
    set.overlapX = PixelOverlap(montage.OverlapX(), pixelSize);
    set.overlapY = PixelOverlap(montage.OverlapY(), pixelSize);
}

/// Tiles with a side-car each, listed by their side-cars.
void ReadSidecarSet(TiledSet& set, FolderFiles& files, const std::filesystem::path& tile, bool read)
{
    std::u16string stem;
    std::optional<HXU::CHxIniFile> montageFile;
    const std::optional<MontageInfo> montage = FindMontage(set, files, tile, stem, montageFile);
    Require(set.isTiledSet || ParseNameNumbers(PathText(tile.stem())).count >= 2, kCorruptSetHeader,
            "The tile's name numbers no series.");
    NameNumberLists numbers;
    std::size_t n = 0;
    for (const std::filesystem::path& text : files.Matching(stem + u"*.txt")) {
        HXU::CHxIniFile file;
        // A note beside the tiles is no side-car.
        if (file.Load(text) != HXU::CHxIniFile::kOk || !HXU::HasSemImageSection(file))
            continue;
        const MicroscopeFrame frame = ReadSidecar(set, file, n == 0, read);
        if (n++ == 0)
            std::tie(set.firstStageX, set.firstStageY) = std::pair(frame.stageX, frame.stageY);
        if (!read && set.isTiledSet)
            continue;
        const std::u16string name =
            files.Spelling(TileFileNameFromSidecar(PathText(text.filename()), set.kind));
        if (read)
            set.fileNames.push_back(name);
        if (!set.isTiledSet)
            numbers.Add(name);
    }
    Require(!montage || n == std::size_t(std::max(montage->viewCount, 0)), kCorruptSetHeader,
            "The montage counts another number of tiles than the folder holds.");
    if (read && montage)
        ReadViews(set, *montageFile, *montage);
    Require(n > 0, kCorruptSetHeader, "The tiles have no side-cars.");
    set.frameCount = std::int32_t(n);
    set.flipTopBottom = true;
    if (montage) {
        SetOverlaps(set, *montage);
        return;
    }
    const std::vector<std::int64_t>* z = numbers.ZNumbers(n);
    Require(read || z, kCorruptSetHeader, "The tiles' names number no Z series.");
    if (z)
        SetZPositions(set, *z);
}

/// The description of a tagged tile, when it is a transmission microscope's.
std::optional<HXU::CHxIniFile> TemDescription(const tiff::DirectoryTags& tags, std::size_t least)
{
    const std::string_view text = tags.Text(TIFFTAG_IMAGEDESCRIPTION);
    if (text.size() < least || !text.starts_with("[T"))
        return std::nullopt;
    HXU::CHxIniFile file;
    file.Parse(FromWindows1252(text));
    return file;
}

TileSettings SettingsOf(const tiff::DirectoryTags& tags)
{
    const std::optional<std::string_view> text = tags.Private(kSettingsTag).Text();
    return text && text->size() >= 2 ? ReadTileSettings(*text) : TileSettings{};
}

/// Where the tiles step from one to the next: the least move beyond ten pixels.
struct StepSearch {
    double leastMove;
    double stepX = 0;
    double stepY = 0;
    double leastX = std::numeric_limits<double>::infinity();
    double leastY = std::numeric_limits<double>::infinity();

    /// `x` and `y` as the tile's settings give them; `finalX` and `finalY` as it lies.
    void Add(double x, double y, double finalX, double finalY)
    {
        if (std::isfinite(leastX)) {
            Take(stepX, std::abs(x - leastX));
            Take(stepY, std::abs(y - leastY));
        }
        leastX = std::min(leastX, finalX);
        leastY = std::min(leastY, finalY);
    }

    void Take(double& step, double move) const
    {
        if (move > leastMove && (step == 0 || move < step))
            step = move;
    }
};

double OverlapOfStep(double step, std::int32_t tileSide, double pixelSize)
{
    return step == 0 ? 0 : PixelOverlap(std::abs(tileSide * pixelSize - step), pixelSize);
}

/// The date of a tagged tile whose description gives one in neither form.
std::optional<DATE> TaggedTileDate(const tiff::DirectoryTags& tags,
                                   const std::filesystem::path& path)
{
    if (const DATE date = tiff::TiffDateTimeToDate(tags.Text(TIFFTAG_DATETIME)); date != 0)
        return date;
    if (const std::optional<FILETIME> written = LastWriteTime(path))
        return DateFromFileTime(*written);
    return std::nullopt;
}

/// Reads each tagged tile: its size, stage position and date.
void ReadTaggedTiles(TiledSet& set, const std::vector<std::filesystem::path>& tiles, bool read,
                     bool searchSteps)
{
    const double pixelSize = set.settings.pixelSize.value_or(0);
    StepSearch steps{10 * pixelSize};
    double x = 0;
    double y = 0;
    double mostX = -std::numeric_limits<double>::infinity();
    double mostY = mostX;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        CHxBigTiffReader reader;
        reader.Open(tiles[i]);
        const std::optional<TileHeader> header = TiffTileHeader(reader);
        Require(header && header->width == set.tile.width && header->height == set.tile.height &&
                    header->pixelKind == set.tile.pixelKind &&
                    header->bitsPerSample == set.tile.bitsPerSample &&
                    header->floatingPoint == set.tile.floatingPoint,
                kCorruptSetHeader, "A tile has another size or layout than the first.");
        const tiff::DirectoryTags& tags = reader.File().Tags();
        const TileSettings settings = SettingsOf(tags);
        x = settings.stageX.value_or(x);
        y = settings.stageX ? settings.stageY.value_or(y) : y;
        const bool ownStage = settings.stageX && settings.stageY;
        const double settingsX = x;
        const double settingsY = y;
        const std::optional<HXU::CHxIniFile> description = TemDescription(tags, 14);
        Require(description, kCorruptSetHeader, "A tile lacks its microscope's description.");
        const MicroscopeFrame frame = ReadTemFrame(*description);
        if (!ownStage)
            std::tie(x, y) = std::pair(frame.stageX, frame.stageY);
        if (read) {
            set.fileNames.push_back(PathText(tiles[i].filename()));
            set.xPositions.push_back(x);
            set.yPositions.push_back(y);
            AddFrameDate(set, frame.datedOtherwise ? TaggedTileDate(tags, tiles[i]) : frame.date);
        }
        steps.Add(settingsX, settingsY, x, y);
        mostX = std::max(mostX, x);
        mostY = std::max(mostY, y);
    }
    Require(!tiles.empty() && (mostX != steps.leastX || mostY != steps.leastY), kCorruptSetHeader,
            "The tiles do not move.");
    set.isTiledSet = true;
    set.frameCount = std::int32_t(tiles.size());
    if (read && searchSteps) {
        set.overlapX = OverlapOfStep(steps.stepX, set.tile.width, pixelSize);
        set.overlapY = OverlapOfStep(steps.stepY, set.tile.height, pixelSize);
    }
}

/// The settings of the set, from the first tile's description and tag; false unless its
/// settings say that it is one of a tiled set.
bool ReadTaggedFirstTile(TiledSet& set, const std::filesystem::path& tile, bool& overlapSupplied)
{
    Require(set.kind == kTileTiff, kCorruptSetHeader, "Tagged tiles are TIFF files.");
    CHxBigTiffReader reader;
    reader.Open(tile);
    const tiff::DirectoryTags& tags = reader.File().Tags();
    if (const std::optional<HXU::CHxIniFile> description = TemDescription(tags, 15)) {
        const std::optional<MicroscopeSettings> settings = ReadTemSettings(*description);
        Require(settings, kCorruptSetHeader, "The tile's description lacks its section.");
        set.settings = *settings;
    }
    const TileSettings settings = SettingsOf(tags);
    overlapSupplied = settings.overlapX || settings.overlapY;
    set.overlapX = settings.overlapX.value_or(0);
    set.overlapY = settings.overlapY.value_or(0);
    return settings.IsTiled();
}

/// Tagged TIFF tiles, which are the files of the folder that begin as the tile's name does.
void ReadTaggedSet(TiledSet& set, const FolderFiles& files, const std::filesystem::path& tile,
                   bool read)
{
    bool overlapSupplied = false;
    Require(ReadTaggedFirstTile(set, tile, overlapSupplied), kCorruptSetHeader,
            "The tile is none of a tiled set.");
    // A name of digits alone leaves every TIFF file of the folder.
    std::u16string prefix = PathText(tile.stem());
    while (!prefix.empty() && IsDigit(prefix.back()))
        prefix.pop_back();
    ReadTaggedTiles(set, files.Matching(prefix + u"*.tif"), read, !overlapSupplied);
}

TileImageKind FirstTileKind(const std::filesystem::path& tile)
{
    const TileImageKind kind = GetTileImageKind(PathText(tile.filename()));
    // PNG files make folder sets only.
    return kind == kTilePng ? kTileNone : kind;
}

/// The stage scales that turn a listed tile's stage position into the montage's pitch: the pitch
/// over the step from one tile to the next along a row, where a scale that no step of its own
/// gave follows the other's. That step is the shortest of an axis: a row return steps back
/// further, and a step of under a tenth of the longest is the stage's wobble within a row.
class StageScales {
public:
    StageScales(double pitchX, double pitchY) : x_{pitchX}, y_{pitchY} {}

    /// The first tile's position, from which the next one steps.
    void Start(double x, double y)
    {
        x_.previous = x;
        y_.previous = y;
    }

    void Add(double x, double y)
    {
        x_.Step(x);
        y_.Step(y);
    }

    double X() const { return x_.steps.empty() ? y_.Scale() : x_.Scale(); }
    double Y() const { return y_.steps.empty() ? x_.Scale() : y_.Scale(); }

private:
    struct Axis {
        double pitch;
        double previous = 0;
        /// The length of each step that moved along the axis.
        std::vector<double> steps;

        void Step(double position)
        {
            if (position != previous)
                steps.push_back(std::abs(position - previous));
            previous = position;
        }

        double Scale() const
        {
            constexpr double kWobble = 0.1;
            if (steps.empty())
                return 0;
            const double longest = std::ranges::max(steps);
            double step = longest;
            for (const double s : steps) {
                if (s >= longest * kWobble)
                    step = std::min(step, s);
            }
            return pitch / step;
        }
    };

    Axis x_;
    Axis y_;
};

/// A listed side-car set: the stage positions of its tiles scaled to the montage's pitch, or the
/// numbers of their names as Z positions.
void ReadSidecarList(TiledSet& set, FolderFiles& files,
                     const std::vector<std::filesystem::path>& images, bool read)
{
    std::u16string stem;
    std::optional<HXU::CHxIniFile> montageFile;
    const std::optional<MontageInfo> montage =
        FindMontage(set, files, images.front(), stem, montageFile);
    if (montage) {
        Require(images.size() <= std::size_t(std::max(montage->viewCount, 0)), kCorruptSetHeader,
                "The list holds more tiles than the montage.");
    } else {
        Require(ParseNameNumbers(PathText(images.front().stem())).count >= 2, kCorruptSetHeader,
                "The tile's name numbers no series.");
    }
    StageScales scales(montage ? montage->xPitch : 0, montage ? montage->yPitch : 0);
    std::vector<std::pair<double, double>> stages;
    NameNumberLists numbers;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const MicroscopeFrame frame = ReadSidecar(set, files.SidecarOf(images[i]), true, read);
        stages.emplace_back(frame.stageX, frame.stageY);
        if (i == 0) {
            std::tie(set.firstStageX, set.firstStageY) = stages.front();
            scales.Start(frame.stageX, frame.stageY);
        } else {
            scales.Add(frame.stageX, frame.stageY);
        }
        numbers.Add(PathText(images[i].filename()));
        if (read)
            set.fileNames.push_back(PathText(images[i].filename()));
    }
    set.frameCount = std::int32_t(images.size());
    set.flipTopBottom = true;
    if (montage) {
        SetOverlaps(set, *montage);
        for (const auto& [x, y] : stages) {
            set.xPositions.push_back(x * scales.X());
            set.yPositions.push_back(y * -scales.Y());
        }
        return;
    }
    Require(numbers.first.size() == images.size(), kCorruptSetHeader,
            "A tile's name holds no number.");
    if (const std::vector<std::int64_t>* z = numbers.ZNumbers(images.size()); read && z) {
        SetZPositions(set, *z);
        // A listed series gives its range; one found in a folder is ranged by frame numbers.
        const auto [least, most] = std::ranges::minmax(set.zPositions);
        set.zRangeMin = least;
        set.zRangeMax = most;
    }
}

/// The tiles of a list, without its side-cars; nothing when the list is none that is taken: of
/// one name, of names of other or mixed kinds, or of tiles in more than one folder.
std::optional<std::vector<std::filesystem::path>>
ListedTiles(const std::vector<std::filesystem::path>& names, TileImageKind& kind)
{
    if (names.size() <= 1)
        return std::nullopt;
    std::vector<std::filesystem::path> images;
    for (const std::filesystem::path& name : names) {
        const std::u16string text = PathText(name.filename());
        if (EndsWithNoCase(text, u".txt"))
            continue;
        const TileImageKind named = FirstTileKind(name);
        if (named == kTileNone || (!images.empty() && named != kind) ||
            (!images.empty() && name.parent_path() != images.front().parent_path()))
            return std::nullopt;
        kind = named;
        images.push_back(name);
    }
    if (images.empty())
        return std::nullopt;
    return images;
}

/// What every set starts from: its first tile's kind, folder and header.
TiledSet StartSet(const std::filesystem::path& tile, TileImageKind kind)
{
    TiledSet set{.kind = kind, .folder = tile.parent_path()};
    const std::optional<TileHeader> header = ReadTileHeader(tile, kind);
    Require(header, kCorruptSetHeader, "The first tile cannot be read.");
    set.tile = *header;
    return set;
}

/// Runs a read; what makes the files no tiled set, but a lack of memory, gives nothing.
template <class Read>
std::optional<TiledSet> Attempt(Read read)
{
    try {
        return read();
    } catch (const Error& error) {
        if (error.Code() == E_OUTOFMEMORY)
            throw;
        return std::nullopt;
    }
}

} // namespace

double PixelOverlap(double length, double pixelSize)
{
    const double pixels = 10 * std::trunc(length / pixelSize / 10 + 0.99);
    constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
    if (!std::isfinite(pixels) || std::abs(pixels) > kLargest)
        return 0;
    return pixels;
}

std::optional<TiledSet> OpenTiledSetFromList(const std::vector<std::filesystem::path>& names,
                                             bool read)
{
    TileImageKind kind = kTileNone;
    const std::optional<std::vector<std::filesystem::path>> images = ListedTiles(names, kind);
    if (!images)
        return std::nullopt;
    return Attempt([&] {
        TiledSet set = StartSet(images->front(), kind);
        FolderFiles files(set.folder);
        if (ProbeSemSidecar(files.SidecarOf(images->front()))) {
            ReadSidecarList(set, files, *images, read);
        } else {
            // A side-car among tagged tiles fails as a TIFF file.
            bool overlapSupplied = false;
            Require(ReadTaggedFirstTile(set, images->front(), overlapSupplied), kCorruptSetHeader,
                    "The tile is none of a tiled set.");
            ReadTaggedTiles(set, names, read, !overlapSupplied);
        }
        Finish(set);
        return set;
    });
}

std::optional<TiledSet> OpenTiledSet(const std::filesystem::path& tile, bool read)
{
    const TileImageKind kind = FirstTileKind(tile);
    if (kind == kTileNone)
        return std::nullopt;
    return Attempt([&] {
        TiledSet set = StartSet(tile, kind);
        FolderFiles files(set.folder);
        if (ProbeSemSidecar(files.SidecarOf(tile)))
            ReadSidecarSet(set, files, tile, read);
        else
            ReadTaggedSet(set, files, tile, read);
        Finish(set);
        return set;
    });
}

} // namespace hx::tifset
