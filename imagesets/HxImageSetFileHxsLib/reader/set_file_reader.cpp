#include "imagesets/HxImageSetFileHxsLib/reader/set_file_reader.h"

#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileHxsLib/document/value_texts.h"
#include "imagesets/HxImageSetFileHxsLib/frames/frame_file_reader.h"
#include "imagesets/HxImageSetFileHxsLib/reader/set_description_reader.h"
#include "imagesets/HxImageSetFileHxsLib/reader/set_element.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/unit_names.h"
#include "imagesets/common/xml_date_time.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/item.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_region.h"
#include "interfaces/host/set_templates.h"
#include "platform/automation/variant.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace hx::imagesets {
namespace {

void CheckRootAttributes(const SetElement& root)
{
    for (const XmlAttributeView& attribute : root.Attributes()) {
        if (IsNamed(attribute.name, u"fileID")) {
            Require(FromUtf8(attribute.value) == kSetFileId, kCorruptSetHeader, "not a set file");
        } else if (IsNamed(attribute.name, u"fileVersion")) {
            const double version = LeadingDouble(attribute.value);
            Require(version > 0, kCorruptSetHeader, "the set file has no version");
            Require(version >= 1, kObsoleteSetFile);
        }
    }
}

/// The index of an item of a "Location", "SetSection" or "Dimension" by its kind's name.
std::optional<int> KindOf(const SetElement& element, std::u16string_view attribute)
{
    const std::optional<std::u16string> name = element.Text(attribute);
    return name ? kDimensionTypeNames.CodeOf(*name) : std::nullopt;
}

void ReadDimension(const XmlNode& node, SetRecord& record)
{
    const SetElement element(node);
    const std::optional<int> kind = KindOf(element, u"dimType");
    const std::optional<std::int32_t> length = element.Int(u"dimLength");
    if (kind && length)
        record.dimensions.push_back({*kind, *length, element.TextOr(u"name")});
}

/// A location's index, by the position of its dimension in the set's list. A location below 0
/// would take the key of another frame.
void ReadLocation(const SetElement& element, const SetRecord& record, SetIndices& location,
                  HRESULT failure)
{
    const std::int32_t dimension = element.Int(u"dimIndex").value_or(-1);
    const std::int32_t index = element.Int(u"location").value_or(-1);
    Require(dimension >= 0 && std::size_t(dimension) < record.dimensions.size() && index >= 0,
            failure, "a location names no dimension of the set");
    location[std::size_t(record.dimensions[std::size_t(dimension)].kind)] = index;
}

/// A frame's location lies within the length that its dimension declares: a frame beyond it would
/// make the set as long as its index, whatever the file lists.
void ReadFrameLocation(const SetElement& element, const SetRecord& record, SetIndices& location)
{
    ReadLocation(element, record, location, kCorruptSetHeader);
    const DimensionItem& dimension =
        record.dimensions[std::size_t(element.Int(u"dimIndex").value_or(-1))];
    Require(dimension.length < 1 || location[std::size_t(dimension.kind)] < dimension.length,
            kCorruptSetHeader, "a frame lies beyond the length of its dimension");
}

void ReadLocationList(const XmlNode& node, const SetRecord& record, SetIndices& location)
{
    for (const XmlNode& child : node.Children())
        if (IsElementNamed(child, u"Location"))
            ReadLocation(SetElement(child), record, location, E_INVALIDARG);
}

void ReadSections(const XmlNode& node, const api::ImageSet& set)
{
    const api::RegionSections sections = set.ActiveRegion().Sections();
    sections.Clear();
    for (const XmlNode& child : node.Children()) {
        if (!IsElementNamed(child, u"SetSection"))
            continue;
        const SetElement element(child);
        const std::optional<int> kind = KindOf(element, u"dimType");
        const std::int32_t location = element.Int(u"sectionLocation").value_or(-1);
        const std::int32_t extent = element.Int(u"sectionExtent").value_or(-10000);
        Require(kind && location != -1 && extent != -10000, E_INVALIDARG,
                "a section of the active region is incomplete");
        sections.Set(hxSetDimension(*kind), location, extent);
    }
}

/// A name as the file holds it: relative to the set file, or absolute. The forms of other systems,
/// a share or a drive, cannot name a file here, so the frame is looked for beside the set file.
std::filesystem::path FramePathOf(std::u16string_view stored, const std::filesystem::path& folder)
{
    const bool foreign = stored.starts_with(u"\\\\") || (stored.size() > 1 && stored[1] == u':');
    const std::filesystem::path path = StoredNameToPath(stored);
    if (foreign)
        return folder / path.filename();
    return path.is_absolute() ? path : folder / path;
}

/// The full paths of the frame files of one "ImageData": the frames of one file follow each other,
/// and its path is made once. A frame is the file where it is found, beside the set file where its
/// name leads nowhere, so that a save names the file that the frame was read from; one found
/// nowhere keeps its name, for its load to tell.
class FramePaths {
public:
    explicit FramePaths(const std::filesystem::path& folder) : folder_(folder) {}

    const std::filesystem::path& Of(std::string_view stored)
    {
        if (stored != stored_ || path_.empty()) {
            stored_ = stored;
            path_ = FramePathOf(FromUtf8(stored), folder_);
            if (std::filesystem::path found = ResolveFramePath(path_, folder_); !found.empty())
                path_ = std::move(found);
        }
        return path_;
    }

private:
    const std::filesystem::path& folder_;
    std::string stored_;
    std::filesystem::path path_;
};

/// What a "FrameSource" says of where and when its frame was taken and of its image; null where it
/// says nothing of them.
std::shared_ptr<const FramePlace> ReadFramePlace(const SetElement& element)
{
    FramePlace place;
    const auto x = element.Real(u"xPosition");
    const auto y = element.Real(u"yPosition");
    if (x && y) {
        place.xPosition = x;
        place.yPosition = y;
    }
    place.zPosition = element.Real(u"zPosition");
    if (const auto time = element.Text(u"frameTime"))
        place.time = ReadTimePointTime(*time);
    for (const XmlNode& child : element.Children()) {
        if (!IsElementNamed(child, u"ImageAttribute"))
            continue;
        const SetElement attribute(child);
        const std::optional<std::u16string> key = attribute.Text(u"key");
        const std::optional<std::int32_t> type = attribute.Int(u"vType");
        if (key && !key->empty() && type && *type > 0 && *type <= 0xFFFF)
            place.imageAttributes.push_back(
                {*key, std::uint16_t(*type), attribute.TextOr(u"value")});
    }
    return place.Empty() ? nullptr : std::make_shared<const FramePlace>(std::move(place));
}

void ReadFrameSourceElement(const SetElement& element, FramePaths& paths, FrameSourceEntry& entry)
{
    entry.bitDepth = element.Int(u"bitDepth").value_or(-1);
    if (element.Has(u"bitDepth"))
        Require(std::ranges::find(kFrameBitDepths, entry.bitDepth) != std::end(kFrameBitDepths),
                kCorruptSetHeader, "a frame has a bit depth that no frame file has");
    entry.fileSeries = element.Int(u"fileSeries").value_or(-1);
    entry.fileFrame = element.Int(u"fileFrame").value_or(-1);
    entry.xSize = element.Int(u"xSize").value_or(-1);
    entry.ySize = element.Int(u"ySize").value_or(-1);
    entry.dataType = element.Int(u"dataType").value_or(-1);
    entry.interpretation = element.Int(u"interpretation").value_or(-1);
    entry.place = ReadFramePlace(element);
    // A frame that only an image held was saved without a file: it keeps its place, and no more.
    const std::string_view path = element.View(u"filePath").value_or("");
    if (path.empty())
        return;
    Require(entry.fileFrame >= 0, kCorruptSetHeader, "a frame source names no frame");
    entry.filePath = paths.Of(path);
}

void ReadSourceData(const XmlNode& node, SetRecord& record, FramePaths& paths)
{
    FrameSourceEntry entry;
    bool described = false;
    bool located = false;
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        described = true;
        if (IsNamed(child.NameView(), u"Location")) {
            ReadFrameLocation(SetElement(child), record, entry.location);
            located = true;
        } else if (IsNamed(child.NameView(), u"FrameSource")) {
            ReadFrameSourceElement(SetElement(child), paths, entry);
        }
    }
    Require(described, kCorruptSetHeader, "a frame is described by nothing");
    // A frame without a "Location" is the set's only one where the document lists no dimension,
    // as the writer leaves it. Among located frames it belongs nowhere, and would otherwise take
    // the place of the frame at the origin.
    if (!located && !record.dimensions.empty())
        return;
    for (int kind = 0; kind < kDimensionKinds; ++kind)
        record.largest[std::size_t(kind)] =
            std::max(record.largest[std::size_t(kind)], entry.location[std::size_t(kind)]);
    record.frameSources.push_back(std::move(entry));
}

void ReadImageData(const XmlNode& node, SetRecord& record)
{
    record.largest = {};
    FramePaths paths(record.folder);
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling())
        if (IsElementNamed(child, u"SourceData"))
            ReadSourceData(child, record, paths);
}

/// What the "ImageSet" element itself says; the counts are checked before anything is made.
struct SetHeader {
    std::u16string name;
    std::u16string description;
    std::u16string experimenter;
    std::optional<int> activeDimension;
    double xPixelSize = 0;
    double yPixelSize = 0;
    PixelSizeUnit unit;
    DATE creation = -1.0;
    DATE modified = -1.0;
    DATE start = -1.0;
};

DATE DateOf(const SetElement& element, std::u16string_view name)
{
    const std::optional<std::u16string> text = element.Text(name);
    return text ? ParseXmlDateTime(ToUtf8(*text)) : -1.0;
}

SetHeader ReadSetHeader(const SetElement& element)
{
    Require(element.Int(u"dimensionCount").value_or(1) >= 1, kCorruptSetHeader,
            "the set has no dimension");
    Require(element.Int(u"imageCount").value_or(0) >= 0, kCorruptSetHeader,
            "the set has fewer than no images");
    Require(element.Int(u"frameCount").value_or(1) >= 1, kCorruptSetHeader, "the set has no frame");
    SetHeader header{.name = element.TextOr(u"name"),
                     .description = element.TextOr(u"description"),
                     .experimenter = element.TextOr(u"experimenter"),
                     .xPixelSize = element.Real(u"xPixelSize").value_or(0),
                     .yPixelSize = element.Real(u"yPixelSize").value_or(0),
                     .creation = DateOf(element, u"creationDate"),
                     .modified = DateOf(element, u"modifiedDate"),
                     .start = DateOf(element, u"startDate")};
    if (const auto active = element.Text(u"activeDimension"))
        header.activeDimension = kActiveDimensionNames.CodeOf(*active);
    if (const auto unit = element.Text(u"unitPixelSize"))
        header.unit = ReadPixelSizeUnit(*unit);
    return header;
}

void ReadSetChild(const XmlNode& child, const api::ImageSet& set, OpenedSet& opened,
                  bool informationOnly)
{
    if (!child.IsElement())
        return;
    const std::string_view name = child.NameView();
    const auto is = [&](std::u16string_view wanted) { return IsNamed(name, wanted); };
    SetRecord& record = opened.record;
    const ListedItems items = informationOnly ? ListedItems::Described : ListedItems::Added;
    if (is(u"Dimensions")) {
        ReadDimensions(child, record);
    } else if (is(u"Channels")) {
        ReadChannels(child, set.Channels(), &record, items);
    } else if (is(u"ScanPositions")) {
        ReadScanPositions(child, set.ScanPositions());
    } else if (is(u"ZPositions")) {
        ReadZPositions(child, set.ZPositions());
    } else if (is(u"Sites")) {
        ReadSites(child, set.Sites());
    } else if (is(u"TimePoints")) {
        ReadTimePoints(child, set.TimePoints(), items);
    } else if (is(u"TimePhases")) {
        ReadTimePhases(child, set.TimePhases());
    } else if (is(u"ImageData") && !informationOnly) {
        ReadImageData(child, record);
    } else if (is(u"ActiveRegion")) {
        ReadSections(child, set);
    } else if (is(u"CurrentLocation")) {
        ReadLocationList(child, record, record.currentLocation);
    } else if (is(u"NavigationStart")) {
        ReadLocationList(child, record, record.navigationStart);
    } else if (is(u"NavigationEnd")) {
        ReadLocationList(child, record, record.navigationEnd);
    } else if (is(u"UserDefined1")) {
        ReadUserPositions(child, set.UserPositions(1), items);
    } else if (is(u"UserDefined2")) {
        ReadUserPositions(child, set.UserPositions(2), items);
    } else if (is(u"Resolutions")) {
        ReadResolutions(child, record, opened.resolutions);
    }
}

/// Where the set stands: each index that the file sets (-1 stands for none) and the set's frames
/// reach. A file may name a place beyond the frames it lists, as one written by hand or one whose
/// frames were left out; the set still opens, at its first index in that dimension.
api::ImageSetLocations CurrentLocationWithin(const api::ImageSet& set, const SetIndices& indices)
{
    const auto locations = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    for (int kind = kDimensionKinds - 1; kind >= 0; --kind) {
        const std::int32_t index = indices[std::size_t(kind)];
        if (index != -1 && index < set.Length(hxSetDimension(kind)))
            locations.SetIndex(hxSetDimension(kind), index);
    }
    return locations;
}

/// Declares the frames to the host, where the set stands, and the ranges that a viewer steps
/// through.
void DescribeFrames(const api::ImageSet& set, const SetRecord& record,
                    std::optional<int> activeDimension)
{
    // One location serves every frame: the host keeps its indices, not the object.
    const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    for (const FrameSourceEntry& entry : record.frameSources) {
        if (!entry.HasSource())
            continue;
        for (int kind = kDimensionKinds - 1; kind >= 0; --kind)
            location.SetIndex(hxSetDimension(kind), entry.location[std::size_t(kind)]);
        set.AddFrameSource(Variant(PathText(entry.filePath)), entry.fileFrame, location);
    }
    set.SetCurrentLocation(CurrentLocationWithin(set, record.currentLocation));
    for (int kind = 0; kind < kDimensionKinds; ++kind) {
        const std::int32_t start = record.navigationStart[std::size_t(kind)];
        const std::int32_t end = record.navigationEnd[std::size_t(kind)];
        if (record.Length(kind) <= 1 || start == -1 || end == -1)
            continue;
        set.SetNavigationRange(hxSetDimension(kind), HXU::MakeRecord(LONGRANGE{start, end}));
    }
    // Given whether or not the file has navigation ranges, which the writer never writes, so
    // that a saved set keeps it.
    if (activeDimension)
        set.SetActiveDimension(*activeDimension);
}

/// The planes and bytes of the whole set, from its first frame; fields of resolution levels count
/// once, at the native size.
void TellSize(const api::ImageSet& set, const SetRecord& record, const api::SetResolutions& levels)
{
    std::int64_t frames = std::max(record.Length(kChannelKind), 1);
    for (int kind = 1; kind < kDimensionKinds; ++kind)
        if (record.Length(kind) > 1 && !(levels && (kind == kScanKind || kind == kUser1Kind)))
            frames *= record.Length(kind);
    std::int64_t bytes = 0;
    if (!record.frameSources.empty()) {
        const FrameSourceEntry& first = record.frameSources.front();
        const std::int64_t sample = first.BytesPerSample();
        const std::int64_t width = levels ? levels.NativeWidth() : first.xSize;
        const std::int64_t height = levels ? levels.NativeHeight() : first.ySize;
        // Sizes that a damaged file gives cannot overflow the count: it stops at the largest.
        bytes = sample * first.SamplesPerPixel() * frames;
        for (const std::int64_t side : {width, height})
            if (__builtin_mul_overflow(bytes, std::max<std::int64_t>(side, 0), &bytes))
                bytes = std::numeric_limits<std::int64_t>::max();
    }
    set.SetSize(LONG(std::min<std::int64_t>(frames, std::numeric_limits<LONG>::max())), bytes);
    set.SetLoadedSize(0, 0);
}

/// The pixel size that the file gives a set, which a save writes back. The host's instance of it
/// is shared with the set's images.
void Calibrate(const api::ImageSet& set, const SetRecord& record, const SetReading& reading)
{
    if (!reading.parent || set.SpatialCalibration())
        return;
    if (const auto calibration = PixelSizeCalibration(record, set, reading.engine, reading.parent))
        set.SetSpatialCalibration(RegisterCalibration(reading.engine, calibration));
}

/// Reads what an element says of its set into the set and its record.
void ReadSetBody(const SetElement& element, const std::filesystem::path& path,
                 const api::ImageSet& set, const SetReading& reading, OpenedSet& opened,
                 bool informationOnly)
{
    const SetHeader header = ReadSetHeader(element);
    SetRecord& record = opened.record;
    record.Clear();
    record.folder = path.parent_path() / "";
    set.SetUpdating(true);
    set.SetDescription(header.description);
    set.SetExperimenter(header.experimenter);
    // A set that is described stays the set of its own file, which its library loads it from.
    if (!informationOnly)
        set.SetFileName(PathText(path));
    if (header.xPixelSize > kSmallestPixelSize && header.yPixelSize > kSmallestPixelSize) {
        record.xPixelSize = header.xPixelSize;
        record.yPixelSize = header.yPixelSize;
        record.pixelSizeUnit = header.unit.code;
        record.pixelSizeUnitName = header.unit.ownName;
        Calibrate(set, record, reading);
    }
    opened.resolutions = nullptr;
    for (const XmlNode& child : element.Children())
        ReadSetChild(child, set, opened, informationOnly);
    reading.engine.ItemOf(set).Notify(hxiseRead, Variant(TryQuery<IDispatch>(reading.plugin)));
    record.BuildFrameIndex();
    // The levels are the fields of the first user positions when there is one for each.
    const bool levels = opened.resolutions &&
                        opened.resolutions.Count() == record.Length(kUser1Kind) && !informationOnly;
    if (levels)
        set.UserPositions(1).SetCustomValue(Variant(ComPtr<IUnknown>(opened.resolutions.Raw())));
    if (!informationOnly) {
        DescribeFrames(set, record, header.activeDimension);
        SetImageSetFileProperty(set, reading.plugin);
        opened.set = set;
    }
    set.SetDates(header.creation, header.modified, header.start);
    // A set just read holds what its file holds; one described keeps its frames and their size.
    set.SetModified(false);
    if (!informationOnly)
        TellSize(set, record, levels ? opened.resolutions : nullptr);
    set.SetUpdating(false);
}

/// Reads an element into a new set of a collection, or, for its description alone, into a set
/// that exists. A new set that cannot be read stays in its collection, and a load of it tells why.
void ReadSetElement(const XmlNode& node, const std::filesystem::path& path, const SetTarget& target,
                    const SetReading& reading, OpenedSet& opened)
{
    const SetElement element(node);
    const bool informationOnly = !target.sets;
    const api::ImageSet set =
        informationOnly ? target.set : target.sets.Add(element.TextOr(u"name"));
    Require(set, E_POINTER, "no set is given to describe");
    opened.failure = nullptr;
    try {
        ReadSetBody(element, path, set, reading, opened, informationOnly);
    } catch (...) {
        if (!informationOnly) {
            // Named by its file even where its header failed, so that a load of it is taken as
            // this file's and tells the reason.
            set.SetFileName(PathText(path));
            opened.set = set;
            SetImageSetFileProperty(set, reading.plugin);
            set.SetUpdating(false);
        }
        throw;
    }
}

void ReadTemplateElement(const XmlNode& node, const api::ImageSetTemplates& templates)
{
    const SetElement element(node);
    Require(element.Int(u"imageCount").value_or(0) >= 0, kCorruptSetHeader,
            "the template has fewer than no images");
    const api::ImageSetTemplate model = templates.Add(element.TextOr(u"name"));
    Require(model, E_OUTOFMEMORY);
    model.SetDescription(element.TextOr(u"description"));
    model.SetExperimenter(element.TextOr(u"experimenter"));
    for (const XmlNode& child : element.Children()) {
        if (!child.IsElement())
            continue;
        const std::string_view name = child.NameView();
        const auto is = [&](std::u16string_view wanted) { return IsNamed(name, wanted); };
        if (is(u"Channels"))
            ReadChannels(child, model.ChannelSet().Channels(), nullptr);
        else if (is(u"ScanPositions"))
            ReadScanPositions(child, model.ScanPositions());
        else if (is(u"ZPositions"))
            ReadZPositions(child, model.ZPositions());
        else if (is(u"Sites"))
            ReadSites(child, model.Sites());
        else if (is(u"TimePoints"))
            ReadTimePoints(child, model.TimePoints());
        else if (is(u"TimePhases"))
            ReadTimePhases(child, model.TimePhases());
    }
    model.SetCreationDate(DateOf(element, u"creationDate"));
    model.SetModifiedDate(DateOf(element, u"modifiedDate"));
}

std::vector<XmlNode> SetElementsOf(const XmlNode& root)
{
    std::vector<XmlNode> elements;
    for (const XmlNode& child : root.Children())
        if (IsElementNamed(child, u"ImageSet"))
            elements.push_back(child);
    return elements;
}

/// The dimensions and resolution levels of a set, which tell what kind of document it is.
void ProbeSetElement(const SetElement& element, SetRecord& record)
{
    ReadSetHeader(element);
    record.Clear();
    for (const XmlNode& child : element.Children()) {
        if (IsElementNamed(child, u"Dimensions"))
            ReadDimensions(child, record);
        else if (IsElementNamed(child, u"Resolutions"))
            CountResolutionElements(child, record);
    }
    // A length of none or fewer, down to the least that a file can give, has no largest index.
    for (const DimensionItem& item : record.dimensions)
        record.largest[std::size_t(item.kind)] = std::max(item.length, 1) - 1;
    record.ComputeFrameLayout();
}

std::shared_ptr<OpenedSet> RecordAt(OpenedSets& records, std::size_t index)
{
    while (records.size() <= index)
        records.push_back(std::make_shared<OpenedSet>());
    return records[index];
}

} // namespace

api::SpatialCalib PixelSizeCalibration(const SetRecord& record, const api::ImageSet& set,
                                       const api::Engine& engine, IUnknown* parent)
{
    if (record.xPixelSize <= kSmallestPixelSize || record.yPixelSize <= kSmallestPixelSize)
        return nullptr;
    const api::SpatialCalib calibration = CreateSpatialCalibration(engine, parent);
    if (!calibration)
        return nullptr;
    if (const std::u16string name = set.Name(); !name.empty())
        calibration.SetName(name);
    calibration.SetScaleX(record.xPixelSize);
    calibration.SetScaleY(record.yPixelSize);
    calibration.SetUnit(hxLengthUnit(record.pixelSizeUnit));
    if (!record.pixelSizeUnitName.empty())
        calibration.SetUnitName(record.pixelSizeUnitName);
    return calibration;
}

void ReadDimensions(const XmlNode& element, SetRecord& record)
{
    for (const XmlNode& child : element.Children())
        if (IsElementNamed(child, u"Dimension"))
            ReadDimension(child, record);
}

XmlNode FindSetFileRoot(const XmlDocument& document)
{
    const XmlNode root = document.Root();
    Require(EqualsNoCase(root.Name(), u"ImageSets"), kInvalidSourcePath, "not a set file");
    CheckRootAttributes(SetElement(root));
    return root;
}

std::size_t CountSetElements(const XmlNode& root)
{
    return SetElementsOf(root).size();
}

void ReadSetFile(const XmlNode& root, const std::filesystem::path& path, const SetTarget& target,
                 std::optional<std::size_t> document, const SetReading& reading,
                 OpenedSets& records)
{
    const std::vector<XmlNode> elements = SetElementsOf(root);
    std::exception_ptr first;
    bool read = false;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (document && *document != i)
            continue;
        OpenedSet& opened = *RecordAt(records, i);
        try {
            ReadSetElement(elements[i], path, target, reading, opened);
            read = true;
        } catch (...) {
            opened.failure = std::current_exception();
            if (!first)
                first = opened.failure;
        }
    }
    if (!read && first)
        std::rethrow_exception(first);
}

void ReadTemplates(const XmlNode& root, const api::ImageSetTemplates& templates)
{
    // Every template is read, as every set of a set file is, and the last one decides.
    std::exception_ptr failure;
    for (const XmlNode& element : SetElementsOf(root)) {
        try {
            ReadTemplateElement(element, templates);
            failure = nullptr;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ReadSetDescriptions(const XmlNode& root, const std::filesystem::path& path,
                         const std::vector<api::ImageSet>& sets, const SetReading& reading,
                         OpenedSets& records)
{
    const std::vector<XmlNode> elements = SetElementsOf(root);
    Require(elements.size() == sets.size(), E_INVALIDARG,
            "the description is not of as many sets as are given");
    for (std::size_t i = 0; i < elements.size(); ++i)
        ReadSetElement(elements[i], path, {.set = sets[i]}, reading, *RecordAt(records, i));
}

void ProbeSetFile(const XmlNode& root, OpenedSets& records)
{
    const std::vector<XmlNode> elements = SetElementsOf(root);
    // Every set is probed, so that a file is taken for what opening it gives.
    std::exception_ptr first;
    bool probed = false;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const std::shared_ptr<OpenedSet> opened = RecordAt(records, i);
        if (opened->set) {
            probed = probed || !opened->failure;
            continue;
        }
        try {
            ProbeSetElement(SetElement(elements[i]), opened->record);
            probed = true;
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (!probed && first)
        std::rethrow_exception(first);
}

} // namespace hx::imagesets
