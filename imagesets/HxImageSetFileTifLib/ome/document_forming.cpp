/*
 * Decides which images of a file belong together as one document, and records the choice in the
 * file's list of documents and in a map from images and acquisitions to document numbers. A number
 * is a position in file.documents, and -1 means that nothing has been assigned yet. Without
 * plates, images are grouped by shape. With plates, acquisitions first claim images through their
 * samples, and whatever is still -1 then gets a document of its own, so that step has to come
 * last.
 */
#include "imagesets/HxImageSetFileTifLib/ome/document_forming.h"

#include "imagesets/HxImageSetFileTifLib/ome/plate_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"
#include "platform/files/paths.h"

#include <algorithm>
#include <limits>

namespace hx::tifset {

namespace {

constexpr double kNoDate = -1.0;

bool SinglePlane(const OmeImage& image)
{
    // The product is taken in double because sizes from a description may be huge: 65536 * 65536
    // would not fit 32 bits. Three sizes left at -1 give -1, which does not count as a single
    // plane.
    return double(image.SizeZ) * image.SizeC * image.SizeT == 1;
}

OmeDocument& AddDocument(OmeFile& file, std::u16string name, const OmeImage& first)
{
    // Callers finish with the returned reference before they add the next document, since growth
    // of the list may move its elements.
    OmeDocument& document = file.documents.emplace_back();
    document.Name = std::move(name);
    document.Folder = file.folder;
    document.SizeZ = first.SizeZ;
    document.SizeC = first.SizeC;
    document.SizeT = first.SizeT;
    document.FirstImageIndex = first.Index;
    return document;
}

/// The file's name and the image's ID.
std::u16string ImageDocumentName(const OmeFile& file, const OmeImage& image)
{
    std::u16string id = image.ID;
    std::replace(id.begin(), id.end(), u':', u'_');
    return file.baseName + u"_" + id;
}

/// A document of plate acquisitions is dated by the first image that they name.
void DateByImage(OmeDocument& document, const OmeImage& first)
{
    // An image without a date leaves the document's CreationDate as it was.
    if (first.AcquisitionDate != kNoDate)
        document.CreationDate = first.AcquisitionDate;
}

/// Images of one shape may be the scan positions of one set; others are sets of their own.
bool SameShape(const OmeImage& a, const OmeImage& b)
{
    return a.SizeX == b.SizeX && a.SizeY == b.SizeY && a.Type == b.Type && a.SizeZ == b.SizeZ &&
           a.SizeC == b.SizeC && a.SizeT == b.SizeT;
}

/// The images of the first one's shape are one document named after the file; each other image
/// is a document of its own, named after the image.
void FormPlainDocument(OmeFile& file, const std::vector<OmeImage>& images, OmeDocumentMap& map)
{
    if (images.empty())
        return;
    // This document has to be the first in the list, since the images below are mapped to the
    // literal 0.
    OmeDocument& document = file.documents.emplace_back();
    std::vector<OmeImage> alike;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (SameShape(images[i], images[0])) {
            alike.push_back(images[i]);
            map.images[i] = 0;
        }
    }
    // A lone image is not listed: FirstPassImages stays empty and ImageCount becomes 0, which is
    // why the plane count below takes at least 1.
    const bool several = alike.size() >= 2;
    if (several)
        document.FirstPassImages = std::move(alike);
    document.Name = file.baseName;
    document.Folder = file.folder;
    document.SizeZ = images[0].SizeZ;
    document.SizeC = images[0].SizeC;
    document.SizeT = images[0].SizeT;
    document.ImageCount = static_cast<std::int32_t>(document.FirstPassImages.size());
    document.AcquisitionCount = 1;
    const double planes =
        double(document.SizeZ) * document.SizeC * document.SizeT * std::max(document.ImageCount, 1);
    // Two alike images of one plane each give 2 planes, so the document is multi-frame. A file
    // with a single image is multi-frame even when that image has one plane; a one-plane first
    // image beside others of different shapes is not.
    document.MultiFrame = planes != 1 || images.size() == 1;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (map.images[i] != -1)
            continue;
        // The number is taken before AddDocument appends, when the list's size is the position
        // that the new document will get.
        map.images[i] = static_cast<std::int32_t>(file.documents.size());
        const std::u16string& name = images[i].Name;
        OmeDocument& own =
            AddDocument(file, name.empty() ? ImageDocumentName(file, images[i]) : name, images[i]);
        own.MultiFrame = !SinglePlane(images[i]);
    }
    file.setPerDocument = true;
}

/// A plate's images lie in a folder named for the plate, or in its folder "Image", whose files
/// are then named from the folder that holds the plate's.
void NamePlateFile(OmeFile& file)
{
    // For /data/P1/a.tif the base name becomes P1 and the folder stays. For /data/P1/Image/a.tif
    // it becomes P1 too, and the folder becomes /data. A folder that is the root has no name to
    // give, so the names found up to there remain.
    const std::filesystem::path folder = file.state.FilePath.parent_path();
    if (!folder.has_relative_path())
        return;
    file.baseName = PathText(folder.filename());
    if (!OmeNameIs(file.baseName, u"Image"))
        return;
    const std::filesystem::path above = folder.parent_path();
    if (!above.has_relative_path())
        return;
    file.baseName = PathText(above.filename());
    file.folder = above.parent_path();
}

/// Marks with `document` each image that the acquisition's samples name; the first of them.
const OmeImage* ClaimImages(const OmePlate& plate, const OmePlateAcquisition& acquisition,
                            const std::vector<OmeImage>& images, std::int32_t document,
                            OmeDocumentMap& map)
{
    // A sample that cannot be found, or that leads to no image, is skipped. An image named by
    // several acquisitions keeps the number of the last one to claim it. A null result means that
    // no image was marked, and callers rely on that to drop the document number unused.
    const OmeImage* first = nullptr;
    for (std::size_t j = 0; j < acquisition.RefIds.size(); ++j) {
        const OmeWellSample* sample = FindWellSampleByRef(acquisition, plate.Wells, j);
        const std::int32_t i = sample ? FindImageByRef(images, *sample, -1) : -1;
        if (i < 0)
            continue;
        map.images[i] = document;
        if (!first)
            first = &images[i];
    }
    return first;
}

bool AcquisitionsAlike(const std::vector<OmePlate>& plates, std::size_t& samples,
                       std::int32_t& acquisitions)
{
    // Acquisitions are added to the caller's count, which must start at 0. Plates without
    // acquisitions count as alike; the plate-wide path then finds no image and forms no document.
    bool alike = true;
    bool counted = false;
    for (const OmePlate& plate : plates) {
        for (const OmePlateAcquisition& acquisition : plate.Acquisitions) {
            // The comparison comes before the maximum is raised. In the other order, counts of 48
            // and then 96 would pass as equal.
            alike = alike && (!counted || acquisition.RefIds.size() == samples);
            samples =
                counted ? std::max(samples, acquisition.RefIds.size()) : acquisition.RefIds.size();
            counted = true;
            ++acquisitions;
        }
    }
    return alike;
}

void FormPlateWideDocument(OmeFile& file, const std::vector<OmeImage>& images,
                           const std::vector<OmePlate>& plates, std::size_t samples,
                           std::int32_t acquisitions, OmeDocumentMap& map)
{
    const OmeImage* first = nullptr;
    for (std::size_t p = 0; p < plates.size(); ++p) {
        for (const OmePlateAcquisition& acquisition : plates[p].Acquisitions) {
            // Images are marked with 0 before the document exists, which holds because it will be
            // the first in the list. The document takes its sizes and date from the first image
            // claimed in plate order.
            const OmeImage* claimed = ClaimImages(plates[p], acquisition, images, 0, map);
            first = first ? first : claimed;
        }
    }
    if (!first)
        return;
    OmeDocument& document = AddDocument(file, file.baseName, *first);
    DateByImage(document, *first);
    document.PlateWide = true;
    document.MultiFrame = true;
    document.AcquisitionCount = acquisitions;
    // This counts the samples that each acquisition names, including those that led to no image.
    document.ImageCount = static_cast<std::int32_t>(samples);
    for (std::size_t p = 0; p < plates.size(); ++p)
        std::fill(map.acquisitions[p].begin(), map.acquisitions[p].end(), 0);
}

void FormAcquisitionDocuments(OmeFile& file, const std::vector<OmeImage>& images,
                              const std::vector<OmePlate>& plates, OmeDocumentMap& map)
{
    for (std::size_t p = 0; p < plates.size(); ++p) {
        for (std::size_t a = 0; a < plates[p].Acquisitions.size(); ++a) {
            const OmePlateAcquisition& acquisition = plates[p].Acquisitions[a];
            // The number stays free when the acquisition claims no image, so the next acquisition
            // may use it and its own map entry remains -1.
            const auto number = static_cast<std::int32_t>(file.documents.size());
            const OmeImage* first = ClaimImages(plates[p], acquisition, images, number, map);
            if (!first)
                continue;
            OmeDocument& document =
                AddDocument(file, file.baseName + u" - " + acquisition.Name, *first);
            DateByImage(document, *first);
            document.MultiFrame = true;
            document.AcquisitionCount = 1;
            document.ImageCount = static_cast<std::int32_t>(acquisition.RefIds.size());
            map.acquisitions[p][a] = number;
        }
    }
}

void FormLeftoverDocuments(OmeFile& file, const std::vector<OmeImage>& images, OmeDocumentMap& map)
{
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Only images that no acquisition claimed still hold -1 here.
        if (map.images[i] != -1)
            continue;
        map.images[i] = static_cast<std::int32_t>(file.documents.size());
        OmeDocument& document = AddDocument(file, ImageDocumentName(file, images[i]), images[i]);
        document.MultiFrame = !SinglePlane(images[i]);
    }
}

constexpr std::int64_t kMostPlanes = std::numeric_limits<std::int64_t>::max();

/// The planes of an image in the file: an interleaved plane holds the samples of several channels.
/// A description may claim any sizes, so the count stops at the largest.
std::int64_t StoredPlanes(const OmeImage& image)
{
    // Sizes below 1 count as 1. With Z 5, C 3, T 2 and 3 samples per pixel, channels is 1 and the
    // image has 10 planes; with 1 sample per pixel it has 30.
    const std::int64_t samples = std::max(image.SamplesPerPixel, 1);
    const std::int64_t channels = std::max<std::int64_t>(std::max(image.SizeC, 1) / samples, 1);
    std::int64_t planes = std::max(image.SizeZ, 1);
    for (const std::int64_t factor : {channels, std::int64_t{std::max(image.SizeT, 1)}}) {
        if (__builtin_mul_overflow(planes, factor, &planes))
            return kMostPlanes;
    }
    return planes;
}

void PlaceImages(const std::vector<OmeImage>& images, OmeDocumentMap& map)
{
    // Images are taken to lie one after another in the order of the list: counts of 10, 4 and 6
    // planes start at 0, 10 and 14. Once the sum reaches the largest value it stays there, because
    // each count is at least 1 and overflows it again.
    std::int64_t directory = 0;
    for (const OmeImage& image : images) {
        map.firstDirectories.push_back(directory);
        if (__builtin_add_overflow(directory, StoredPlanes(image), &directory))
            directory = kMostPlanes;
    }
}

} // namespace

OmeDocumentMap FormOmeDocuments(OmeFile& file, const std::vector<OmeImage>& images,
                                const std::vector<OmePlate>& plates)
{
    OmeDocumentMap map;
    map.images.assign(images.size(), -1);
    PlaceImages(images, map);
    if (plates.empty()) {
        FormPlainDocument(file, images, map);
        return map;
    }
    // The plate's name must be settled first, since each document copies the base name and the
    // folder when it is added.
    NamePlateFile(file);
    // The map gets one row per plate and one entry per acquisition, so that the forming functions
    // can index it by both. For a file without plates it stays empty.
    for (const OmePlate& plate : plates)
        map.acquisitions.emplace_back(plate.Acquisitions.size(), -1);
    std::size_t samples = 0;
    std::int32_t acquisitions = 0;
    if (AcquisitionsAlike(plates, samples, acquisitions))
        FormPlateWideDocument(file, images, plates, samples, acquisitions, map);
    else
        FormAcquisitionDocuments(file, images, plates, map);
    FormLeftoverDocuments(file, images, map);
    return map;
}

} // namespace hx::tifset
