#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"

#include "imagesets/HxImageSetFileTifLib/ome/plate_readers.h"
#include "platform/files/paths.h"

#include <algorithm>
#include <array>

namespace hx::tifset {

namespace {

/// A plane by its indices in the document, all from 0.
struct PlaneIndex {
    std::int64_t c = 0, t = 0, z = 0;
    /// The image that holds it: site * ImageCount + scan position.
    std::int64_t slot = 0;
};

bool IsSingleImage(const OmeDocument& d)
{
    return d.AcquisitionCount <= 1 && d.ImageCount <= 1;
}

std::int32_t SamplesPerPlane(const OmeDocument& d)
{
    return std::max(d.SamplesPerPlane, 1);
}

/// The channels whose planes are stored apart.
std::int64_t StoredChannels(const OmeDocument& d)
{
    return std::max<std::int64_t>(std::max(d.SizeC, 1) / SamplesPerPlane(d), 1);
}

std::int64_t PlanesPerImage(const OmeDocument& d)
{
    return std::int64_t{std::max(d.SizeZ, 1)} * StoredChannels(d) * std::max(d.SizeT, 1);
}

/// Z, C and T from the fastest to the slowest, each with its size. A letter that the order
/// lacks comes after those it has, in the order ZTC.
struct DimensionOrder {
    std::array<int, 3> dimension{0, 1, 2};
    std::array<std::int64_t, 3> size{};
};

DimensionOrder OrderOf(const OmeDocument& d)
{
    DimensionOrder order;
    order.size = {std::max(d.SizeZ, 1), std::max(d.SizeT, 1), StoredChannels(d)};
    const std::array<std::int32_t, 3> place{d.ZOrder, d.TOrder, d.COrder};
    std::sort(order.dimension.begin(), order.dimension.end(), [&](int a, int b) {
        return (place[a] < 0 ? a + 3 : place[a]) < (place[b] < 0 ? b + 3 : place[b]);
    });
    return order;
}

/// The place of a plane among its image's planes in dimension order.
std::int64_t PlaceInImage(const DimensionOrder& order, const PlaneIndex& p)
{
    const std::array<std::int64_t, 3> index{p.z, p.t, p.c};
    std::int64_t place = 0;
    for (int k = 2; k >= 0; --k) {
        const int dimension = order.dimension[k];
        place = place * order.size[dimension] + index[dimension];
    }
    return place;
}

/// The place of a plane in the document: its image's planes follow those of the images before.
std::uint64_t PlaceOf(const OmeDocument& d, const DimensionOrder& order, const PlaneIndex& p)
{
    return static_cast<std::uint64_t>(p.slot) * static_cast<std::uint64_t>(PlanesPerImage(d)) +
           static_cast<std::uint64_t>(PlaceInImage(order, p));
}

/// The indices of the stored plane of frame f of channel c; nothing for a plane that the
/// document does not have.
std::optional<PlaneIndex> IndexOfFrame(const OmeDocument& d, std::int32_t frame,
                                       std::int32_t channel)
{
    const std::int64_t f = frame;
    const std::int64_t sizeZ = std::max(d.SizeZ, 1);
    PlaneIndex p{.c = channel / SamplesPerPlane(d), .t = f / sizeZ, .z = f % sizeZ};
    if (!IsSingleImage(d)) {
        // Sites without scan positions still hold one image each.
        const std::int64_t images = std::max(d.ImageCount, 1);
        const std::int64_t perTime = sizeZ * images * std::max(d.AcquisitionCount, 1);
        p.t = f / perTime;
        p.slot = f % perTime / sizeZ;
    }
    if (f < 0 || channel < 0 || channel >= std::max(d.SizeC, 1) || p.t >= std::max(d.SizeT, 1))
        return std::nullopt;
    return p;
}

/// Adds a run over the places [start, run.end), cutting it out of the runs that held them.
void AddRun(std::map<std::uint64_t, OmeDocument::PlaneRun>& runs, std::uint64_t start,
            const OmeDocument::PlaneRun& run)
{
    const auto rest = [&](OmeDocument::PlaneRun tail, std::uint64_t from) {
        tail.directory += static_cast<std::int64_t>(run.end - from);
        runs.emplace(run.end, tail);
    };
    auto next = runs.lower_bound(start);
    if (next != runs.begin()) {
        const auto before = std::prev(next);
        if (before->second.end > start) {
            if (before->second.end > run.end)
                rest(before->second, before->first);
            before->second.end = start;
        }
    }
    while (next != runs.end() && next->first < run.end) {
        if (next->second.end > run.end)
            rest(next->second, next->first);
        next = runs.erase(next);
    }
    runs[start] = run;
}

/// The planes of block k in the image of `slot`: from its first plane on, one to a directory.
/// First indices that the block leaves out are 0, and so is its IFD.
void MapBlock(OmeDocument& d, const DimensionOrder& order, std::int32_t k, std::int64_t slot)
{
    const OmeTiffData& block = d.TiffDataList[std::size_t(k)];
    const PlaneIndex first{.c = std::max(block.FirstC, 0),
                           .t = std::max(block.FirstT, 0),
                           .z = std::max(block.FirstZ, 0),
                           .slot = slot};
    const std::int64_t directory = std::max(block.IFD, 0);
    if (first.z >= order.size[0] || first.t >= order.size[1] || first.c >= order.size[2] ||
        block.IFD < -1)
        return;
    // A block holds no planes past its image's last, nor past the last directory number.
    const std::int64_t place = PlaceInImage(order, first);
    const std::int64_t planes = std::min<std::int64_t>(
        {std::max(block.PlaneCount, 1), PlanesPerImage(d) - place, INT32_MAX - directory + 1});
    const std::uint64_t start = PlaceOf(d, order, first);
    AddRun(d.PlaneRuns, start, {start + static_cast<std::uint64_t>(planes), k, directory});
}

/// The blocks of an image at scan position i and site w.
void MapImageBlocks(OmeDocument& d, const DimensionOrder& order, const OmeImage& image,
                    std::int64_t i, std::int64_t w)
{
    const std::int64_t slot = w * std::max(d.ImageCount, 1) + i;
    for (std::int32_t k = 0; k < image.TiffDataCount; ++k) {
        const std::size_t index = static_cast<std::size_t>(image.FirstTiffData) + k;
        if (image.FirstTiffData < 0 || index >= d.TiffDataList.size())
            break;
        MapBlock(d, order, static_cast<std::int32_t>(index), slot);
    }
}

/// Each image of a file of several is a scan position of its own.
void MapImagesInOrder(OmeDocument& d, const DimensionOrder& order)
{
    for (std::size_t i = 0; i < d.Images.size(); ++i)
        MapImageBlocks(d, order, d.Images[i], static_cast<std::int64_t>(i), 0);
}

/// An acquisition's document: each sample is a scan position, the image it names its planes.
void MapWellSamples(OmeDocument& d, const DimensionOrder& order)
{
    for (std::size_t j = 0; j < d.WellSamples.size(); ++j) {
        const std::int32_t image = FindImageByRef(d.Images, d.WellSamples[j], d.FirstImageIndex);
        if (image >= 0)
            MapImageBlocks(d, order, d.Images[image], static_cast<std::int64_t>(j), 0);
    }
}

/// A plate-wide document: each acquisition of every plate is a site, each of its samples a scan
/// position.
void MapPlates(OmeDocument& d, const DimensionOrder& order)
{
    std::int64_t site = 0;
    for (const OmePlate& plate : d.Plates) {
        for (const OmePlateAcquisition& acquisition : plate.Acquisitions) {
            for (std::size_t r = 0; r < acquisition.RefIds.size(); ++r) {
                const OmeWellSample* sample = FindWellSampleByRef(acquisition, plate.Wells, r);
                const std::int32_t image =
                    sample ? FindImageByRef(d.Images, *sample, d.FirstImageIndex) : -1;
                if (image >= 0)
                    MapImageBlocks(d, order, d.Images[image], static_cast<std::int64_t>(r), site);
            }
            ++site;
        }
    }
}

/// Without TiffData each image's planes lie where the file puts them; the document places the
/// images as its TiffData would be mapped.
void PlaceImages(OmeDocument& d)
{
    const auto at = [&](std::int32_t image) {
        return image >= 0 ? d.Images[std::size_t(image)].FirstDirectory : -1;
    };
    std::vector<std::int64_t> directories;
    if (!d.WellSamples.empty()) {
        for (const OmeWellSample& sample : d.WellSamples)
            directories.push_back(at(FindImageByRef(d.Images, sample, d.FirstImageIndex)));
    } else if (!d.Plates.empty()) {
        const auto images = std::size_t(std::max(d.ImageCount, 1));
        for (const OmePlate& plate : d.Plates) {
            for (const OmePlateAcquisition& acquisition : plate.Acquisitions) {
                const std::size_t site = directories.size();
                directories.resize(site + images, -1);
                for (std::size_t r = 0; r < acquisition.RefIds.size() && r < images; ++r) {
                    const OmeWellSample* sample = FindWellSampleByRef(acquisition, plate.Wells, r);
                    if (sample)
                        directories[site + r] =
                            at(FindImageByRef(d.Images, *sample, d.FirstImageIndex));
                }
            }
        }
    } else {
        for (const OmeImage& image : d.Images)
            directories.push_back(image.FirstDirectory);
    }
    if (directories.empty())
        directories.push_back(0);
    const auto planes = static_cast<std::uint64_t>(PlanesPerImage(d));
    for (std::size_t slot = 0; slot < directories.size(); ++slot) {
        if (directories[slot] >= 0)
            d.PlaneRuns[slot * planes] = {(slot + 1) * planes, -1, directories[slot]};
    }
}

/// The run that holds a plane, and the directory of the plane in it.
struct PlaneInRun {
    const OmeDocument::PlaneRun* run = nullptr;
    std::int64_t directory = -1;
};

PlaneInRun FindPlane(const OmeDocument& d, std::int32_t frame, std::int32_t channel)
{
    const std::optional<PlaneIndex> index = IndexOfFrame(d, frame, channel);
    if (!index)
        return {};
    const std::uint64_t place = PlaceOf(d, OrderOf(d), *index);
    auto run = d.PlaneRuns.upper_bound(place);
    if (run == d.PlaneRuns.begin())
        return {};
    --run;
    if (place >= run->second.end)
        return {};
    return {&run->second, run->second.directory + static_cast<std::int64_t>(place - run->first)};
}

} // namespace

void BuildOmePlaneMap(OmeDocument& d)
{
    d.PlaneRuns.clear();
    if (d.TiffDataList.empty()) {
        d.SizeZ = std::max(d.SizeZ, 1);
        d.SizeT = std::max(d.SizeT, 1);
        d.SizeC = std::max(d.SizeC, 1);
        // The frames of several images stay as the images count them. A single image stays a
        // set of planes even of one plane, so that it is never offered as a document.
        if (IsSingleImage(d)) {
            d.FrameCount = d.SizeZ * d.SizeT * d.SizeC;
            d.FramesPerChannel = d.FrameCount / d.SizeC;
        }
        PlaceImages(d);
        return;
    }
    const DimensionOrder order = OrderOf(d);
    if (IsSingleImage(d)) {
        for (std::size_t k = 0; k < d.TiffDataList.size(); ++k)
            MapBlock(d, order, static_cast<std::int32_t>(k), 0);
    } else if (!d.WellSamples.empty()) {
        MapWellSamples(d, order);
    } else if (!d.Plates.empty()) {
        MapPlates(d, order);
    } else {
        MapImagesInOrder(d, order);
    }
}

std::int32_t FindOmeTiffData(const OmeDocument& d, std::int32_t frame, std::int32_t channel)
{
    const PlaneInRun plane = FindPlane(d, frame, channel);
    return plane.run ? plane.run->tiffData : -1;
}

std::int32_t OmePlaneDirectory(const OmeDocument& d, std::int32_t frame, std::int32_t channel)
{
    const std::optional<PlaneIndex> index = IndexOfFrame(d, frame, channel);
    if (!index)
        return -1;
    const std::int64_t place = PlaceInImage(OrderOf(d), *index);
    return place > INT32_MAX ? -1 : static_cast<std::int32_t>(place);
}

std::filesystem::path FindOmeNamedFile(const OmeReadState& state, const OmeDocument& document,
                                       const OmeNamedFile& file)
{
    const std::filesystem::path stored = StoredNameToPath(file.FileName);
    std::filesystem::path path = document.Folder / stored;
    // A UUID without a file name names no other file than by its identity.
    if (file.FileName.empty())
        return file.Uuid.empty() || file.Uuid == state.FileUuid ? state.FilePath : path;
    if (const auto found = FindCompanion(path))
        return *found;
    // A plate's documents name the folder above its "Image" folder, yet writers name each file
    // from the folder of the file that names it.
    const std::filesystem::path beside = state.FilePath.parent_path() / stored;
    if (!file.FileName.empty() && beside != path) {
        if (const auto found = FindCompanion(beside))
            return *found;
    }
    if (!file.Uuid.empty() && file.Uuid == state.FileUuid)
        return state.FilePath;
    return path;
}

std::filesystem::path OmeTiffDataFile(const OmeReadState& state, const OmeDocument& document,
                                      const OmeTiffData& block)
{
    if (block.File < 0 || block.File >= static_cast<std::int32_t>(document.Files.size()))
        return state.FilePath;
    const OmeNamedFile& file = document.Files[block.File];
    return file.Path.empty() ? FindOmeNamedFile(state, document, file) : file.Path;
}

std::optional<OmePlaneLocation> LocateOmeTiffPlane(const OmeReadState& state, const OmeDocument& d,
                                                   std::int32_t frame, std::int32_t channel)
{
    const PlaneInRun plane = FindPlane(d, frame, channel);
    if (!plane.run)
        return std::nullopt;
    const std::int32_t k = plane.run->tiffData;
    const bool named = k >= 0 && std::size_t(k) < d.TiffDataList.size();
    return OmePlaneLocation{
        named ? OmeTiffDataFile(state, d, d.TiffDataList[std::size_t(k)]) : state.FilePath,
        plane.directory > INT32_MAX ? -1 : static_cast<std::int32_t>(plane.directory),
        SamplesPerPlane(d) > 1 ? std::optional(std::uint16_t(channel % SamplesPerPlane(d)))
                               : std::nullopt};
}

} // namespace hx::tifset
