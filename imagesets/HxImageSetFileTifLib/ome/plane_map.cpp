#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"

#include "imagesets/HxImageSetFileTifLib/ome/plate_readers.h"
#include "platform/files/paths.h"

#include <algorithm>
#include <array>

namespace hx::tifset {

namespace {

/// Each index takes its own block of decimal digits, so that keys read as the planes they name.
std::uint64_t DecimalBlock(std::int32_t count)
{
    return (static_cast<std::uint64_t>(count) + 9) / 10 * 10;
}

struct PlaneIndex {
    std::int64_t c = 0, t = 0, w = 0, i = 0, z = 0;
};

std::uint64_t KeyOf(const OmeDocument& d, const PlaneIndex& p)
{
    const auto& s = d.PlaneKeyStrides;
    std::uint64_t key = 0;
    if (d.SizeC > 1)
        key += static_cast<std::uint64_t>(p.c) * s.channel;
    if (d.SizeT > 1)
        key += static_cast<std::uint64_t>(p.t) * s.time;
    if (d.AcquisitionCount > 1)
        key += static_cast<std::uint64_t>(p.w) * s.site;
    if (d.ImageCount > 1)
        key += static_cast<std::uint64_t>(p.i) * s.scanPosition;
    if (d.SizeZ > 1)
        key += static_cast<std::uint64_t>(p.z);
    return key;
}

void ComputeStrides(OmeDocument& d)
{
    auto& s = d.PlaneKeyStrides;
    s.scanPosition = d.SizeZ > 1 ? DecimalBlock(d.SizeZ) : 1;
    s.site = d.ImageCount > 1 ? DecimalBlock(d.ImageCount) * s.scanPosition : s.scanPosition;
    s.time = d.AcquisitionCount > 1 ? DecimalBlock(d.AcquisitionCount) * s.site : s.site;
    s.channel = d.SizeT > 1 ? DecimalBlock(d.SizeT) * s.time : s.time;
}

bool IsSingleImage(const OmeDocument& d)
{
    return d.AcquisitionCount <= 1 && d.ImageCount <= 1;
}

std::int32_t Covered(std::int32_t size, std::int32_t first)
{
    return size > 1 && first == -1 ? size : 1;
}

/// The planes of a block that names a directory and more than one plane: from its first plane on,
/// in dimension order, one directory each; all of scan position i and site w.
void MapBlockPlanes(OmeDocument& d, std::int32_t k, std::int64_t i = 0, std::int64_t w = 0)
{
    const OmeTiffData& block = d.TiffDataList[k];
    std::array<std::int64_t, 3> index{std::max(block.FirstZ, 0), std::max(block.FirstT, 0),
                                      std::max(block.FirstC, 0)};
    const std::array<std::int32_t, 3> size{std::max(d.SizeZ, 1), std::max(d.SizeT, 1),
                                           std::max(d.SizeC, 1)};
    // Dimension positions in the order: 0 Z, 1 T, 2 C, each at its place after "XY".
    std::array<int, 3> order{0, 1, 2};
    const std::array<std::int32_t, 3> place{d.ZOrder, d.TOrder, d.COrder};
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return (place[a] < 0 ? a + 3 : place[a]) < (place[b] < 0 ? b + 3 : place[b]);
    });
    // A block holds no more planes than the document, nor any beyond the last directory number.
    const std::int64_t planes =
        std::min<std::int64_t>({block.PlaneCount, std::int64_t{size[0]} * size[1] * size[2],
                                std::int64_t{INT32_MAX} - block.IFD + 1});
    for (std::int64_t j = 0; j < planes; ++j) {
        d.PlaneMap[KeyOf(d, {.c = index[2], .t = index[1], .w = w, .i = i, .z = index[0]})] = {
            k, static_cast<std::int32_t>(block.IFD + j)};
        for (const int dimension : order) {
            if (++index[dimension] < size[dimension])
                break;
            index[dimension] = 0;
        }
    }
}

void MapSingleImage(OmeDocument& d)
{
    const OmeTiffData& first = d.TiffDataList.front();
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(d.TiffDataList.size()); ++k) {
        const OmeTiffData& block = d.TiffDataList[k];
        if (block.IFD != -1 && block.PlaneCount > 1) {
            MapBlockPlanes(d, k);
            continue;
        }
        const std::int64_t channel = std::max(block.FirstC, 0);
        std::int64_t frame = 0;
        if (d.SizeZ > 1) {
            frame = (first.FirstZ != -1 ? block.FirstZ : 0) +
                    (first.FirstT != -1 ? std::int64_t{d.SizeZ} * block.FirstT : 0);
        } else {
            frame = std::max(block.FirstT, 0);
        }
        d.PlaneMap[OmePlaneKey(d, static_cast<std::int32_t>(frame),
                               static_cast<std::int32_t>(channel))] = {k, block.IFD};
    }
}

/// The planes of an image at scan position i and site w, each at the index of its record.
void MapImageBlocks(OmeDocument& d, const OmeImage& image, std::int64_t i, std::int64_t w)
{
    for (std::int32_t k = 0; k < image.TiffDataCount; ++k) {
        const std::size_t index = static_cast<std::size_t>(image.FirstTiffData) + k;
        if (image.FirstTiffData < 0 || index >= d.TiffDataList.size())
            break;
        const OmeTiffData& block = d.TiffDataList[index];
        if (block.IFD != -1 && block.PlaneCount > 1) {
            MapBlockPlanes(d, static_cast<std::int32_t>(index), i, w);
            continue;
        }
        const PlaneIndex plane{.c = std::max(block.FirstC, 0),
                               .t = std::max(block.FirstT, 0),
                               .w = w,
                               .i = i,
                               .z = std::max(block.FirstZ, 0)};
        d.PlaneMap[KeyOf(d, plane)] = {static_cast<std::int32_t>(index), block.IFD};
    }
}

/// Each image of a file of several is a scan position of its own.
void MapImagesInOrder(OmeDocument& d)
{
    for (std::size_t i = 0; i < d.Images.size(); ++i)
        MapImageBlocks(d, d.Images[i], static_cast<std::int64_t>(i), 0);
}

/// An acquisition's document: each sample is a scan position, the image it names its planes.
void MapWellSamples(OmeDocument& d)
{
    for (std::size_t j = 0; j < d.WellSamples.size(); ++j) {
        const std::int32_t image = FindImageByRef(d.Images, d.WellSamples[j], d.FirstImageIndex);
        if (image >= 0)
            MapImageBlocks(d, d.Images[image], static_cast<std::int64_t>(j), 0);
    }
}

/// A plate-wide document: each acquisition of every plate is a site, each of its samples a scan
/// position.
void MapPlates(OmeDocument& d)
{
    std::int64_t site = 0;
    for (const OmePlate& plate : d.Plates) {
        for (const OmePlateAcquisition& acquisition : plate.Acquisitions) {
            for (std::size_t r = 0; r < acquisition.RefIds.size(); ++r) {
                const OmeWellSample* sample = FindWellSampleByRef(acquisition, plate.Wells, r);
                const std::int32_t image =
                    sample ? FindImageByRef(d.Images, *sample, d.FirstImageIndex) : -1;
                if (image >= 0)
                    MapImageBlocks(d, d.Images[image], static_cast<std::int64_t>(r), site);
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
    d.ImageDirectories.clear();
    if (!d.WellSamples.empty()) {
        for (const OmeWellSample& sample : d.WellSamples)
            d.ImageDirectories.push_back(at(FindImageByRef(d.Images, sample, d.FirstImageIndex)));
    } else if (!d.Plates.empty()) {
        const auto images = std::size_t(std::max(d.ImageCount, 1));
        for (const OmePlate& plate : d.Plates) {
            for (const OmePlateAcquisition& acquisition : plate.Acquisitions) {
                const std::size_t site = d.ImageDirectories.size();
                d.ImageDirectories.resize(site + images, -1);
                for (std::size_t r = 0; r < acquisition.RefIds.size() && r < images; ++r) {
                    const OmeWellSample* sample = FindWellSampleByRef(acquisition, plate.Wells, r);
                    if (sample)
                        d.ImageDirectories[site + r] =
                            at(FindImageByRef(d.Images, *sample, d.FirstImageIndex));
                }
            }
        }
    } else {
        for (const OmeImage& image : d.Images)
            d.ImageDirectories.push_back(image.FirstDirectory);
    }
}

} // namespace

void BuildOmePlaneMap(OmeDocument& d)
{
    ComputeStrides(d);
    d.PlaneMap.clear();
    if (d.TiffDataList.empty()) {
        d.SizeZ = std::max(d.SizeZ, 1);
        d.SizeT = std::max(d.SizeT, 1);
        d.SizeC = std::max(d.SizeC, 1);
        d.CoveredZ = d.SizeZ;
        d.CoveredC = d.SizeC;
        d.CoveredT = d.SizeT;
        // The frames of several images stay as the images count them. A single image stays a
        // set of planes even of one plane, so that it is never offered as a document.
        if (IsSingleImage(d)) {
            d.FrameCount = d.SizeZ * d.SizeT * d.SizeC;
            d.FramesPerChannel = d.FrameCount / d.SizeC;
        }
        PlaceImages(d);
        return;
    }
    const OmeTiffData& first = d.TiffDataList.front();
    if (first.IFD != -1 && first.PlaneCount > 1) {
        d.CoveredZ = d.CoveredC = d.CoveredT = 1;
    } else {
        d.CoveredZ = Covered(d.SizeZ, first.FirstZ);
        d.CoveredT = Covered(d.SizeT, first.FirstT);
        d.CoveredC = Covered(d.SizeC, first.FirstC);
    }
    if (IsSingleImage(d))
        MapSingleImage(d);
    else if (!d.WellSamples.empty())
        MapWellSamples(d);
    else if (!d.Plates.empty())
        MapPlates(d);
    else
        MapImagesInOrder(d);
}

std::uint64_t OmePlaneKey(const OmeDocument& d, std::int32_t frame, std::int32_t channel)
{
    PlaneIndex p{.c = channel};
    const std::int64_t f = frame;
    if (IsSingleImage(d)) {
        p.z = d.SizeZ > 1 ? f % d.SizeZ : 0;
        p.t = d.SizeZ > 1 ? f / d.SizeZ : f;
    } else {
        // Sites without scan positions still hold one image each.
        const std::int64_t images = std::max(d.ImageCount, 1);
        const std::int64_t sites = std::max(d.AcquisitionCount, 1);
        const std::int64_t z = std::max(d.SizeZ, 1);
        const std::int64_t perTime = z * images * sites;
        p.t = f / perTime;
        const std::int64_t r = f % perTime;
        p.w = r / (z * images);
        p.i = r % (z * images) / z;
        p.z = r % (z * images) % z;
    }
    if (d.CoveredZ == d.SizeZ)
        p.z = 0;
    if (d.CoveredC == d.SizeC)
        p.c = 0;
    if (d.CoveredT == d.SizeT)
        p.t = 0;
    return KeyOf(d, p);
}

std::int32_t FindOmeTiffData(const OmeDocument& d, std::int32_t frame, std::int32_t channel)
{
    const auto entry = d.PlaneMap.find(OmePlaneKey(d, frame, channel));
    return entry == d.PlaneMap.end() ? -1 : entry->second.tiffData;
}

std::int32_t OmePlaneDirectory(const OmeDocument& d, std::int32_t frame, std::int32_t channel)
{
    const std::int64_t f = frame;
    const std::int64_t c = channel;
    const std::int64_t sizeZ = d.SizeZ, sizeT = d.SizeT, sizeC = d.SizeC;
    const std::int64_t q = sizeZ > 1 ? f / sizeZ : f;
    const std::int64_t z = sizeZ > 1 ? f % sizeZ : 0;
    const auto is = [](std::int32_t order, std::int32_t place) {
        return order == place || order == -1;
    };
    std::int64_t directory = -1;
    if (is(d.ZOrder, 0) && is(d.TOrder, 1) && is(d.COrder, 2)) {
        const std::int64_t covered = std::int64_t{d.CoveredT} * d.CoveredC * d.CoveredZ;
        directory = covered > 0 ? (f + sizeZ * sizeT * c) % covered : -1;
    } else if (d.CoveredC <= 1) {
        // With one channel to a block only Z and T order its planes: XYCZT keeps frame order.
        const bool zFirst = d.ZOrder == -1 || d.TOrder == -1 || d.ZOrder < d.TOrder;
        directory = zFirst || sizeZ < 2 || sizeT < 2 ? f : f / sizeZ + sizeT * (f % sizeZ);
    } else if (d.ZOrder == 0 && d.COrder == 1) {
        directory = sizeT > 1 ? (sizeC * q + c) * sizeZ + z : z + sizeZ * c;
    } else if (d.ZOrder == 0) {
        directory = sizeC >= 2 ? -1 : z + sizeZ * c;
    } else if (d.COrder == 0 && d.ZOrder == 1) {
        directory = sizeT > 1 ? (z + sizeZ * q) * sizeC + c : sizeC * z + c;
    }
    return directory < 0 || directory > INT32_MAX ? -1 : static_cast<std::int32_t>(directory);
}

std::optional<std::int32_t> OmeOwnFileDirectory(const OmeDocument& d, std::int32_t frame,
                                                std::int32_t channel)
{
    const std::int64_t f = frame;
    std::int64_t own = f;
    std::size_t slot = 0;
    if (!IsSingleImage(d)) {
        // Frames run over Z, then the scan positions, the sites and time; an image's planes over
        // Z and time.
        const std::int64_t sizeZ = std::max(d.SizeZ, 1);
        const std::int64_t perTime =
            sizeZ * std::max(d.ImageCount, 1) * std::max(d.AcquisitionCount, 1);
        slot = std::size_t(f % perTime / sizeZ);
        own = f % sizeZ + f / perTime * sizeZ;
    }
    if (slot >= d.ImageDirectories.size())
        return IsSingleImage(d) ? std::optional{OmePlaneDirectory(d, frame, channel)}
                                : std::nullopt;
    const std::int64_t before = d.ImageDirectories[slot];
    if (before < 0)
        return std::nullopt;
    const std::int32_t directory = OmePlaneDirectory(d, static_cast<std::int32_t>(own), channel);
    if (directory < 0 || before + directory > INT32_MAX)
        return -1;
    return static_cast<std::int32_t>(before + directory);
}

std::filesystem::path FindOmeNamedFile(const OmeReadState& state, const OmeDocument& document,
                                       const OmeNamedFile& file)
{
    const std::filesystem::path stored = StoredNameToPath(file.FileName);
    std::filesystem::path path = document.Folder / stored;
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
    const auto entry = d.PlaneMap.find(OmePlaneKey(d, frame, channel));
    if (entry == d.PlaneMap.end() || entry->second.tiffData < 0 ||
        entry->second.tiffData >= static_cast<std::int32_t>(d.TiffDataList.size()))
        return std::nullopt;
    const OmeTiffData& block = d.TiffDataList[entry->second.tiffData];
    OmePlaneLocation location{OmeTiffDataFile(state, d, block), entry->second.directory};
    if (location.directory == -1)
        location.directory = OmePlaneDirectory(d, frame, channel);
    return location;
}

} // namespace hx::tifset
