#include "imagesets/HxImageSetFileTifLib/ome/ome_file.h"

#include "imagesets/HxImageSetFileTifLib/ome/document_forming.h"
#include "imagesets/HxImageSetFileTifLib/ome/image_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/instrument_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"
#include "imagesets/HxImageSetFileTifLib/ome/plate_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"
#include "imagesets/common/messages.h"
#include "platform/automation/date.h"
#include "platform/base/error.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"

namespace hx::tifset {

namespace {

/// The OME element of an XML text; nothing when the text does not parse or its document element
/// is something else.
std::optional<XmlDocument> ParseOme(std::string_view text)
{
    const std::size_t start = text.find("<?xml");
    if (text.size() < 4 || start == std::string_view::npos)
        return std::nullopt;
    const std::string_view xml = text.substr(start);
    std::optional<XmlDocument> document;
    if (FAILED(ToHResult([&] { document = XmlDocument::FromBytes(AsBytes(xml)); })))
        return std::nullopt;
    if (!OmeNameIs(OmeLocalName(document->Root().NameView()), "OME"))
        return std::nullopt;
    return document;
}

/// The text of a companion: a TIFF file's first description, or an XML file itself.
std::optional<std::string> CompanionText(OmeReadHost& host, const std::filesystem::path& path)
{
    if (auto description = host.FirstDescription(path))
        return description;
    const std::optional<Bytes> bytes = TryReadWholeFile(path);
    if (!bytes)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    if (!text.starts_with("<?xml"))
        return std::nullopt;
    return text;
}

/// Follows a BinaryOnly element to the companion that holds the description of the planes.
std::optional<XmlDocument> ResolveOmeMetadataSource(OmeReadHost& host, XmlDocument document,
                                                    const std::filesystem::path& folder)
{
    for (const XmlNode& child : document.Root().Children()) {
        if (!child.IsElement() || !OmeNameIs(OmeLocalName(child.NameView()), "BinaryOnly"))
            continue;
        std::u16string name;
        ForEachOmeAttribute(child, [&](std::string_view attribute, std::string_view value) {
            if (OmeNameIs(attribute, "MetadataFile"))
                name = OmeText(value);
        });
        const auto path = FindCompanion(folder / StoredNameToPath(name));
        const std::optional<std::string> text =
            path && !name.empty() ? CompanionText(host, *path) : std::nullopt;
        return text ? ParseOme(*text) : std::nullopt;
    }
    return document;
}

void ReadNames(const std::filesystem::path& path, OmeFile& file)
{
    file.folder = path.parent_path();
    std::u16string name = PathText(path.filename());
    const std::size_t dot = name.rfind(u'.');
    // "a.tif" keeps its extension: a dot so near the start is taken for part of the name.
    file.baseName = dot != std::u16string::npos && dot >= 2 ? name.substr(0, dot) : name;
    if (const auto written = LastWriteTime(path))
        file.startDate = DateFromFileTime(*written).value_or(0);
}

/// The first look at an Image: its name, index and sizes.
HRESULT ScanOmeImage(OmeFile& file, OmeReadHost& host, const XmlNode& node,
                     std::vector<OmeImage>& images)
{
    OmeImage image;
    HRESULT status = 0;
    ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (!OmeNameIs(name, "Pixels"))
            return HRESULT{0};
        status = ReadOmePixels(file.state, host, child, nullptr, image);
        return HRESULT{1};
    });
    ReadOmeImageAttributes(node, image);
    images.push_back(std::move(image));
    return status;
}

/// A plate-wide document names each acquisition by its plate when there are several plates, and
/// describes it by its screen, plate and acquisition.
void NameAcquisitions(OmeDocument& d)
{
    std::optional<std::u16string> screen;
    if (!d.Screens.empty())
        screen = d.Screens.front().Name;
    for (const OmePlate& plate : d.Plates) {
        const std::u16string base = d.Plates.size() <= 1 ? std::u16string()
                                    : plate.Name.empty() ? plate.ID
                                                         : plate.Name;
        for (const OmePlateAcquisition& acquisition : plate.Acquisitions) {
            d.AcquisitionNames.push_back(base + acquisition.Name);
            d.AcquisitionDescriptions.push_back({screen, plate.Name, acquisition.Name});
        }
    }
}

/// A plane may be missing from the files, but each costs the set some state, so that a description
/// may claim no more planes than its file has bytes, or than it has itself: a file named for a
/// plane of its own takes that many.
double MostFrames(const std::filesystem::path& path, std::string_view description)
{
    std::error_code failed;
    const std::uintmax_t bytes = std::filesystem::file_size(path, failed);
    return double(std::max<std::uintmax_t>(failed ? 0 : bytes, description.size()));
}

/// Counts the frames of a document once all of it is read, and maps its planes. 52008 for sizes
/// whose frames no count can hold, or more than `mostFrames`.
HRESULT FinishDocument(OmeDocument& d, double mostFrames)
{
    if (!d.Images.empty())
        d.Channels = d.Images.front().Channels;
    // Samples of one interleaved plane are counted as channels, each of the set; where they do
    // not make up the channels, the plane is one.
    const std::int32_t samples = d.Channels.empty() ? 1 : d.Channels.front().SamplesPerPixel;
    if (samples > 1 && d.SizeC >= samples && d.SizeC % samples == 0)
        d.SamplesPerPlane = samples;
    else if (samples > 1)
        d.SizeC = static_cast<std::int32_t>(d.Channels.size());
    d.SizeZ = std::max(d.SizeZ, 1);
    d.SizeC = std::max(d.SizeC, 1);
    d.SizeT = std::max(d.SizeT, 1);
    // A file of two screens says nothing that the frames could be counted by.
    if (d.Screens.size() > 1) {
        BuildOmePlaneMap(d);
        return 0;
    }
    if (d.PlateWide)
        NameAcquisitions(d);
    const bool plain = !d.PlateWide && d.ImageCount <= 1 && d.AcquisitionCount <= 1;
    // In floating point, where no product of the sizes overflows.
    const double perChannel =
        double(d.SizeT) * d.SizeZ *
        (plain ? 1.0 : double(std::max(d.ImageCount, 1)) * std::max(d.AcquisitionCount, 1));
    if (perChannel * d.SizeC > std::min<double>(INT32_MAX, mostFrames)) {
        d.SizeZ = d.SizeC = d.SizeT = 1;
        return imagesets::kCorruptSetHeader;
    }
    d.FramesPerChannel = static_cast<std::int32_t>(perChannel);
    d.FrameCount = d.SizeC * d.FramesPerChannel;
    BuildOmePlaneMap(d);
    return 0;
}

void ResolvePlaneFiles(const OmeReadState& state, OmeDocument& document)
{
    for (OmeNamedFile& file : document.Files)
        file.Path = FindOmeNamedFile(state, document, file);
    document.FileIndex.clear();
}

/// Gives the samples of each acquisition of a plate to the document that the acquisition got.
void ShareOutSamples(OmeFile& file, const OmePlate& plate, const std::vector<std::int32_t>& noted)
{
    for (std::size_t a = 0; a < plate.Acquisitions.size() && a < noted.size(); ++a) {
        if (noted[a] < 0 || std::size_t(noted[a]) >= file.documents.size())
            continue;
        OmeDocument& document = file.documents[noted[a]];
        const OmePlateAcquisition& acquisition = plate.Acquisitions[a];
        for (std::size_t j = 0; j < acquisition.RefIds.size(); ++j) {
            if (const OmeWellSample* sample = FindWellSampleByRef(acquisition, plate.Wells, j))
                document.WellSamples.push_back(*sample);
        }
    }
}

/// The second look: every element in full into the documents that the first look made.
HRESULT ReadOmeRoot(OmeFile& file, OmeReadHost& host, const XmlNode& root, double mostFrames,
                    const OmeDocumentMap& map)
{
    std::size_t k = 0;
    std::size_t plates = 0;
    // The images read so far of each document.
    std::vector<std::size_t> read(file.documents.size(), 0);
    const HRESULT status = ForEachOmeChild(root, [&](std::string_view name, const XmlNode& child) {
        if (OmeNameIs(name, "Experiment"))
            ReadOmeExperiment(file.state, child);
        else if (OmeNameIs(name, "Experimenter"))
            ReadOmeExperimenter(file.state, child);
        else if (OmeNameIs(name, "Instrument"))
            ReadOmeInstrument(file.state, child);
        if (file.documents.empty())
            return HRESULT{0};
        OmeDocument& first = file.documents.front();
        if (OmeNameIs(name, "Screen")) {
            first.Screens.push_back(ReadOmeScreen(child));
        } else if (OmeNameIs(name, "Plate")) {
            if (first.PlateWide)
                first.Plates.push_back(ReadOmePlate(child, true));
            else if (plates < map.acquisitions.size())
                ShareOutSamples(file, ReadOmePlate(child, false), map.acquisitions[plates]);
            ++plates;
        } else if (OmeNameIs(name, "Image")) {
            const std::int32_t number = k < map.images.size() ? map.images[k] : -1;
            const std::size_t image = k++;
            if (number < 0 || std::size_t(number) >= file.documents.size())
                return HRESULT{0};
            OmeDocument& document = file.documents[number];
            OmeImage fresh;
            const std::size_t position = read[std::size_t(number)]++;
            const HRESULT status = ReadOmeImage(file.state, host, child, document,
                                                position < document.FirstPassImages.size()
                                                    ? document.FirstPassImages[position]
                                                    : fresh);
            if (image < map.firstDirectories.size())
                document.Images.back().FirstDirectory = map.firstDirectories[image];
            return status;
        }
        return HRESULT{0};
    });
    HRESULT finished = status;
    for (OmeDocument& document : file.documents) {
        const HRESULT counted = FinishDocument(document, mostFrames);
        if (finished == 0)
            finished = counted;
        ResolvePlaneFiles(file.state, document);
    }
    return finished;
}

} // namespace

void JoinColourSamples(OmeDocument& document)
{
    if (document.SamplesPerPlane <= 1)
        return;
    document.SizeC /= document.SamplesPerPlane;
    document.SamplesPerPlane = 1;
    document.FrameCount = document.SizeC * document.FramesPerChannel;
}

HRESULT ReadOmeXml(const std::filesystem::path& path, std::string_view description,
                   OmeReadHost& host, OmeFile& file)
{
    file = OmeFile{};
    std::optional<XmlDocument> xml = ParseOme(description);
    if (!xml)
        return 1;
    ReadNames(path, file);
    file.state.FilePath = path;
    file.state.FileUuid = xml->Root().Attribute(u"UUID").value_or(u"");
    xml = ResolveOmeMetadataSource(host, std::move(*xml), file.folder);
    if (!xml)
        return 1;
    std::vector<OmeImage> images;
    std::vector<OmePlate> plates;
    ForEachOmeChild(xml->Root(), [&](std::string_view name, const XmlNode& child) {
        if (OmeNameIs(name, "Plate"))
            plates.push_back(ReadOmePlate(child, true));
        if (!OmeNameIs(name, "Image"))
            return HRESULT{0};
        const HRESULT status = ScanOmeImage(file, host, child, images);
        file.found = file.found || status >= 0;
        return status;
    });
    const OmeDocumentMap map = FormOmeDocuments(file, images, plates);
    return ReadOmeRoot(file, host, xml->Root(), MostFrames(path, description), map);
}

} // namespace hx::tifset
