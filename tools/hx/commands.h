#pragma once

// The commands of hx. Each throws a Failure, or a UsageError for an argument that it cannot use.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hx::cli {

/// How files are read.
struct ReadOptions {
    /// Takes a TIFF file's resolution tags for its pixel size where it has no calibration.
    bool calibrateFromResolution = false;
};

struct InfoOptions {
    std::vector<std::filesystem::path> files;
    bool json = false;
    ReadOptions read;
};

/// Which planes of an image set a command takes: the set, and an index of each dimension. What is
/// not given is all of it, but for the set, which is the first, and for the channel, of which every
/// command but `dump` takes the first.
struct SetSelection {
    std::optional<long> set;
    std::optional<long> channel;
    std::optional<long> z;
    std::optional<long> time;
    std::optional<long> site;
    std::optional<long> position;

    bool NamesPlanes() const { return set || channel || z || time || site || position; }
};

/// Which planes of an image set, or which part of an image at which level, are dumped; a set's
/// planes are taken through the image-set libraries.
struct PlaneChoice : SetSelection {
    std::optional<long> level;
    /// Left, top, width and height, in pixels of the level.
    std::vector<long> region;

    bool NamesPart() const { return level || !region.empty(); }
};

struct DumpOptions {
    std::filesystem::path file;
    std::filesystem::path out;
    bool overwrite = false;
    PlaneChoice planes;
};

/// How files are written. Empty texts leave the choice to the file's name and its format.
struct WriteOptions {
    std::string format;
    std::string compression;
    bool overwrite = false;
};

struct ConvertOptions {
    std::vector<std::filesystem::path> sources;
    std::filesystem::path destination;
    WriteOptions write;
};

struct MeasureOptions {
    std::filesystem::path file;
    SetSelection planes;
    std::optional<std::pair<double, double>> range;
    int connectivity = 4;
    int minimumArea = 0;
    bool fillHoles = false;
    std::vector<std::string> measures = {"mRgnArea", "mRgnPixelCentroidX", "mRgnPixelCentroidY",
                                         "mRgnPerimeter", "mRgnDensity"};
    std::filesystem::path mask;
    bool overwrite = false;
    ReadOptions read;
};

struct AlignOptions {
    std::filesystem::path stack;
    SetSelection planes;
    std::filesystem::path out;
    /// Each frame's transform from the reference frame, as `align` prints it, in place of a search.
    std::filesystem::path shifts;
    std::optional<bool> rotation;
    std::optional<bool> scaling;
    std::optional<long> reference;
    /// How the shifts are correlated: "full" or "phase".
    std::string method = "full";
    WriteOptions write;
};

struct MatchOptions {
    std::filesystem::path image;
    /// Of the image; the pattern is the first frame or plane of its source.
    SetSelection planes;
    std::filesystem::path pattern;
    long count = 1;
    double minimumScore = 0;
    bool rotation = false;
    bool scaling = false;
};

struct FocusOptions {
    std::filesystem::path stack;
    SetSelection planes;
    std::filesystem::path out;
    std::filesystem::path topography;
    std::string method;
    WriteOptions write;
};

struct TileOptions {
    std::filesystem::path tiles;
    SetSelection planes;
    std::filesystem::path out;
    std::optional<long> columns;
    /// How the tiles run over the grid: "rows", "snake", "columns" or "snake-columns".
    std::string order = "rows";
    /// Given unless the offsets are: no overlap suits tiles in general, and one too small
    /// misplaces them silently.
    std::optional<double> overlapPercent;
    /// Each tile's place, as `tile` prints it, in place of a correlation.
    std::filesystem::path offsets;
    std::string blend;
    /// How the strips are correlated, "phase" or "full"; empty for the library's way.
    std::string method;
    std::string prefilter;
    /// Gives every pair of one direction the mean shift of the measured ones.
    bool global = false;
    /// How far a measured overlap may lie from the expected one, in percent of it; 0 for no limit.
    /// Without one the correlation of noise where little of two strips meets outweighs their true
    /// overlap, and misplaces noisy tiles of an ordinary subject.
    double searchRadiusPercent = 50;
    WriteOptions write;
};

void ListFormats();
void Info(const InfoOptions& options);
void Dump(const DumpOptions& options);
void Convert(const ConvertOptions& options);
void Measure(const MeasureOptions& options);
void ListMeasures();
void Align(const AlignOptions& options);
void Match(const MatchOptions& options);
void Focus(const FocusOptions& options);
void Tile(const TileOptions& options);

} // namespace hx::cli
