#include "imagesets/HxImageSetFileTifLib/plugin/ome_set_building.h"

#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileTifLib/ome/image_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"
#include "imagesets/HxImageSetFileTifLib/plugin/ome_frames.h"
#include "imagesets/HxImageSetFileTifLib/plugin/ome_metadata.h"
#include "imagesets/HxImageSetFileTifLib/plugin/plane_sources.h"
#include "imagesets/HxImageSetFileTifLib/plugin/set_filling.h"
#include "imagesets/HxImageSetFileTifLib/plugin/texts.h"
#include "imagesets/HxImageSetFileTifLib/tiff/directory_images.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/unit_names.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/paths.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <set>

namespace hx::tifset {
namespace {

constexpr DATE kNoDate = -1.0;

std::u16string ChannelName(const OmeDocument& document, std::int32_t c)
{
    // An empty name stays empty; only a channel that has no record is numbered.
    if (const OmeChannel* record = document.ChannelRecord(c))
        return record->Name;
    return HxFormatStringResource(kChannelNumberText, {FormatInteger(c + 1)});
}

void AddChannels(const api::ImageSet& set, const OmeDocument& document)
{
    const api::ImageChannels channels = set.Channels();
    for (std::int32_t c = 0; c < document.SizeC; ++c) {
        const api::ImageChannel channel = channels.Add(ChannelName(document, c), 0);
        const OmeChannel* found = document.ChannelRecord(c);
        if (!found)
            continue;
        const OmeChannel& record = *found;
        if (const LONG tint = OmeChannelTint(record); tint != -1)
            channel.SetTint(tint);
        if (record.EmissionWavelength > 0)
            channel.SetEmissionWavelength(record.EmissionWavelength);
        if (record.ExcitationWavelength > 0)
            channel.SetExcitationWavelength(record.ExcitationWavelength);
        if (record.BinningX > 0) {
            channel.SetXBinning(record.BinningX);
            channel.SetYBinning(record.BinningY);
        }
    }
}

/// In days, as the host keeps times: TimeIncrement apart, or a second without one.
void AddTimePoints(const api::ImageSet& set, const OmeDocument& document)
{
    if (document.SizeT <= 1)
        return;
    const double step = document.TimeIncrement > 0 ? document.TimeIncrement : 1.0;
    const api::TimePoints points = set.TimePoints();
    for (std::int32_t t = 0; t < document.SizeT; ++t)
        points.Add(imagesets::SecondsToDays(t * step));
}

/// The Z positions that the planes name, or else a stack centred on 0 in steps of PhysicalSizeZ,
/// or of 1 without one.
DOUBLERANGE ZRange(const OmeDocument& document)
{
    if (document.MinPositionZ != document.MaxPositionZ)
        return {document.MinPositionZ, document.MaxPositionZ};
    const double n = document.SizeZ - 1;
    const double step = document.PhysicalSizeZ > 0 ? document.PhysicalSizeZ : 1.0;
    const double low = -n * step * 0.5;
    return {low, low + n * step};
}

void DescribeZPositions(const api::ImageSet& set, const OmeFile& file, const OmeDocument& document)
{
    if (document.SizeZ <= 1)
        return;
    const api::ZPositions positions = set.ZPositions();
    positions.SetDescription(HxFormatStringResource(kZPositionsDescriptionText, {file.baseName}));
    positions.SetName(HxFormatStringResource(kZPositionsNameText, {file.baseName}));
    positions.SetZType(hxztZStack);
    positions.SetPlaneCount(document.SizeZ);
    positions.SetRange(HXU::MakeRecord(ZRange(document)));
}

/// Each image of the document is a scan position; those with a stage position are placed there.
void AddScanPositions(const api::ImageSet& set, const OmeDocument& document)
{
    if (document.ImageCount <= 1)
        return;
    const api::ScanPositions positions = set.ScanPositions();
    for (std::int32_t i = 0; i < document.ImageCount; ++i) {
        if (std::size_t(i) >= document.FirstPassImages.size())
            break;
        const OmeImage& image = document.FirstPassImages[i];
        if (image.HasStagePosition)
            positions.SetLocation(i, image.StageX, image.StageY);
    }
}

std::u16string AcquisitionDescription(const OmeAcquisitionText& text)
{
    std::u16string description;
    if (text.Screen)
        description = HxFormatStringResource(kScreenLineText, {*text.Screen});
    description += HxFormatStringResource(kPlateLineText, {text.Plate});
    description += HxFormatStringResource(kPlateAcquisitionLineText, {text.Acquisition});
    return description;
}

/// Each acquisition of a plate-wide document is a site, named and described by its plate.
void AddSites(const api::ImageSet& set, const OmeDocument& document)
{
    if (document.AcquisitionCount <= 1)
        return;
    const api::Sites sites = set.Sites();
    for (std::int32_t i = 0; i < document.AcquisitionCount; ++i) {
        const std::size_t k = std::size_t(i);
        const api::Site site =
            sites.Site(k < document.AcquisitionNames.size()
                           ? document.AcquisitionNames[k]
                           : HxFormatStringResource(kSiteNumberText, {FormatInteger(i)}));
        if (k < document.AcquisitionDescriptions.size())
            site.SetDescription(AcquisitionDescription(document.AcquisitionDescriptions[k]));
        site.SetPlaneCount(std::max(document.SizeZ, 1));
    }
}

/// The microscope, then the detectors that name themselves; empty when the file has neither.
std::u16string InstrumentText(const OmeReadState& s)
{
    std::u16string text;
    if (!s.MicroscopeManufacturer.empty()) {
        text = HxFormatStringResource(kMicroscopeText) + s.MicroscopeManufacturer + u" " +
               s.MicroscopeModel + u" ";
        text += s.MicroscopeType.empty()
                    ? s.MicroscopeSerialNumber
                    : u"SN" + s.MicroscopeSerialNumber + u" (" + s.MicroscopeType + u")";
    }
    if (s.Detectors.empty())
        return text;
    std::u16string detectors = HxFormatStringResource(kDetectorsText);
    for (const OmeDetector& d : s.Detectors) {
        if (!d.Manufacturer.empty() || !d.Model.empty() || !d.SerialNumber.empty())
            detectors += d.Manufacturer + u" " + d.Model + u" " + d.SerialNumber + u"\r\n";
    }
    if (!text.empty())
        text += u"\r\n";
    return text + detectors;
}

void DescribeInstrument(OmeFile& file)
{
    if (file.instrumentDescribed)
        return;
    file.instrumentDescribed = true;
    const std::u16string instrument = InstrumentText(file.state);
    if (instrument.empty())
        return;
    std::u16string& description = file.state.ExperimentDescription;
    if (!description.empty())
        description += u"\r\n";
    description += instrument;
}

std::array<LONG, 4> OtherLengths(const OmeDocument& document)
{
    const bool plain = document.ImageCount <= 1 && document.AcquisitionCount <= 1;
    return {document.SizeZ, plain ? 1 : std::max(document.ImageCount, 1),
            plain ? 1 : std::max(document.AcquisitionCount, 1), document.SizeT};
}

/// Each plane lies where the document's frames are read it from: in this file or another that its
/// TiffData names, at the directory that holds it. A channel that is one sample of a directory's
/// pixels lies in no directory of its own, nor does a plane that no directory holds.
void DeclareSource(const api::ImageSet& set, const OmeFile& file, const OmeDocument& document,
                   std::u16string_view path)
{
    const std::filesystem::path& ownFile = file.state.FilePath;
    DeclarePlaneSources(set, OtherLengths(document), document.SizeC,
                        [&](std::int32_t c, std::int32_t frame) -> std::optional<PlaneSource> {
                            const auto plane = LocateOmeTiffPlane(file.state, document, frame, c);
                            if (!plane || plane->directory < 0 || plane->sample)
                                return std::nullopt;
                            const std::u16string named = plane->path == ownFile
                                                             ? std::u16string(path)
                                                             : PathText(plane->path);
                            return PlaneSource{named, plane->directory};
                        });
}

/// The middle Z plane of the first channel, time point, scan position and site.
void StartAtMiddleOmePlane(const api::ImageSet& set, const OmeDocument& d)
{
    if (d.SizeZ <= 1)
        return;
    ToHResult([&] {
        const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
        if (d.AcquisitionCount > 1)
            location.SetIndex(hxsdSite, 0);
        if (d.ImageCount > 1)
            location.SetIndex(hxsdScanPosition, 0);
        if (d.SizeT > 1)
            location.SetIndex(hxsdTime, 0);
        location.SetIndex(hxsdZ, d.SizeZ / 2);
        if (d.SizeC > 1)
            location.SetIndex(hxsdChannel, 0);
        set.SetCurrentLocation(location);
    });
}

/// The pixel type of channel c. A document of several files has its channel's first plane file
/// opened, 52014 when it does not open; its bit depth then follows the image whose position is
/// that plane's directory number. `opened` holds the files that opened for earlier channels.
api::PixelType ChannelPixelType(const TiffSetSource& source, const PlaneLayout& layout,
                                const OmeDocument& d, std::int32_t c, OmeImagesFor purpose,
                                std::set<std::filesystem::path>& opened)
{
    const api::PixelType type = PixelTypeOf(layout);
    const OmeImage* rule = d.Images.empty() ? nullptr : &d.Images.front();
    const bool ofDocument = purpose == OmeImagesFor::Document;
    // A document opened as a set of its own has each channel's file opened, however many; each
    // file once, since an open reads all its directories.
    if (d.TiffDataList.size() >= 2 || (ofDocument && !d.TiffDataList.empty())) {
        rule = nullptr;
        if (const auto plane = LocateOmeTiffPlane(source.ome.state, d, 0, c)) {
            if (plane->path != source.Path() && !opened.contains(plane->path)) {
                CHxBigTiffReader probe;
                probe.Open(plane->path);
                opened.insert(plane->path);
            }
            if (plane->directory >= 0 && std::size_t(plane->directory) < d.Images.size())
                rule = &d.Images[plane->directory];
        }
    }
    // ... and keeps the bit depth of the file.
    if (!ofDocument && rule)
        ApplyOmeBitDepth(type, *rule);
    return type;
}

} // namespace

api::SpatialCalib OmeDocumentCalibration(const ImageMaking& making, const OmeDocument& document,
                                         const std::filesystem::path& path)
{
    if (!document.HasCalibration)
        return {};
    api::SpatialCalib calibration =
        imagesets::CreateSpatialCalibration(making.engine, making.parent, path);
    if (!calibration)
        return calibration;
    if (!document.Name.empty())
        calibration.SetName(document.Name);
    calibration.SetUnit(hxLengthUnit(document.CalibrationUnit.code));
    if (!document.CalibrationUnit.name.empty())
        calibration.SetUnitName(document.CalibrationUnit.name);
    calibration.SetScaleX(document.PixelSizeX);
    calibration.SetScaleY(document.PixelSizeY);
    return imagesets::RegisterCalibration(making.engine, calibration);
}

void ApplyOmeBitDepth(const api::PixelType& type, const OmeImage& image)
{
    const hxColorClass colour = type.ColorClass();
    if ((image.SignificantBits == 12 && colour == hxpcGray) ||
        (image.SignificantBits == 36 && colour == hxpcRGB))
        type.SetBitsPerChannel(12);
}

void FillOmeImageSet(const api::ImageSet& set, OmeFile& file, std::size_t index,
                     std::u16string_view path)
{
    const OmeDocument& document = file.documents.at(index);
    AddTimePoints(set, document);
    AddChannels(set, document);
    DescribeZPositions(set, file, document);
    AddScanPositions(set, document);
    AddSites(set, document);
    const std::u16string experimenter = OmeExperimenterText(file.state);
    if (!experimenter.empty())
        set.SetExperimenter(experimenter);
    if (index == 0)
        DescribeInstrument(file);
    if (!file.state.ExperimentDescription.empty())
        set.SetDescription(file.state.ExperimentDescription);
    DeclareSource(set, file, document, path);
    set.SetFileName(path);
    set.SetSize(document.FrameCount, 0);
    set.SetLoadedSize(0, 0);
    StartAtMiddleOmePlane(set, document);
    // The acquisition started when its first image was taken, which dates the set where the file
    // gives no date of its own; only without either is it the file's last write.
    const DATE start = document.Images.empty() ? kNoDate : document.Images.front().AcquisitionDate;
    const DATE date = document.CreationDate != kNoDate ? document.CreationDate
                      : start != kNoDate               ? start
                                                       : file.startDate;
    set.SetDates(date, date, start);
    set.SetModified(false);
}

std::vector<api::Image> CreateOmeImages(const ImageMaking& making,
                                        const std::shared_ptr<TiffSetSource>& source,
                                        std::size_t index, const api::ImageSet& set, LONG flags,
                                        OmeImagesFor purpose)
{
    const OmeDocument& document = source->ome.documents.at(index);
    const bool forDocument = purpose == OmeImagesFor::Document;
    const auto reader = std::make_shared<OmeDocumentFrames>(source, index);
    const PlaneLayout& frame = reader->FrameLayout();
    RequireColoursOfHost(frame);
    const api::SpatialCalib calibration = OmeDocumentCalibration(making, document, source->Path());
    ChannelImages images{forDocument ? document.Name : source->ome.baseName,
                         std::int32_t(frame.width),
                         std::int32_t(frame.height),
                         document.FramesPerChannel,
                         {},
                         frame.SignedBits(),
                         OtherLengths(document)};
    std::vector<api::Image> made;
    std::int64_t bytes = 0;
    // The set knows what was made also when the user stops the making.
    const auto loaded = [&] {
        if (!set)
            return;
        source->loadedFrameCount = document.FrameCount;
        set.SetLoadedSize(document.FrameCount, bytes);
    };
    try {
        std::set<std::filesystem::path> opened;
        ForEachChannel(making.progress, document.SizeC, [&](std::int32_t c) {
            images.type = ChannelPixelType(*source, frame, document, c, purpose, opened);
            const bool named = set || forDocument;
            const std::u16string channel = named ? ChannelName(document, c) : u"";
            const api::Image image =
                MakeChannelImage(making, images, reader, set, c, channel, flags, bytes);
            image.SetName(named ? images.setName + u" - " + channel : images.setName);
            if (calibration)
                image.SetSpatialCalibration(calibration);
            ApplyOmeMetadata(image, source->ome.state, document, c);
            made.push_back(image);
            return true;
        });
    } catch (const Error& error) {
        if (error.Code() == E_ABORT)
            ToHResult(loaded);
        throw;
    }
    loaded();
    return made;
}

} // namespace hx::tifset
