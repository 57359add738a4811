#include "imagesets/HxImageSetFileTifLib/plugin/ome_set_building.h"

#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileTifLib/ome/image_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"
#include "imagesets/HxImageSetFileTifLib/plugin/ome_frames.h"
#include "imagesets/HxImageSetFileTifLib/plugin/set_filling.h"
#include "imagesets/HxImageSetFileTifLib/plugin/texts.h"
#include "imagesets/HxImageSetFileTifLib/tiff/directory_images.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/wavelength_colour.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "platform/text/numbers.h"

namespace hx::tifset {
namespace {

constexpr DATE kNoDate = -1.0;

std::u16string ChannelName(const OmeDocument& document, std::int32_t c)
{
    // An empty name stays empty; only a channel that has no record is numbered.
    if (std::size_t(c) < document.Channels.size())
        return document.Channels[c].Name;
    return HxFormatStringResource(kChannelNumberText, {FormatInteger(c + 1)});
}

/// The file's colour, or else the colour of the emitted light.
LONG ChannelTint(const OmeChannel& channel)
{
    if (channel.Color != -1)
        return channel.Color;
    if (channel.EmissionWavelength > 0)
        return LONG(imagesets::WavelengthToRgb(channel.EmissionWavelength));
    return -1;
}

void AddChannels(const api::ImageSet& set, const OmeDocument& document)
{
    const api::ImageChannels channels = set.Channels();
    for (std::int32_t c = 0; c < document.SizeC; ++c) {
        const api::ImageChannel channel = channels.Add(ChannelName(document, c), 0);
        if (std::size_t(c) >= document.Channels.size())
            continue;
        const OmeChannel& record = document.Channels[c];
        if (const LONG tint = ChannelTint(record); tint != -1)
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

void AddTimePoints(const api::ImageSet& set, const OmeDocument& document)
{
    if (document.SizeT <= 1)
        return;
    const double step = document.TimeIncrement != 0 ? document.TimeIncrement : 1.0;
    const api::TimePoints points = set.TimePoints();
    for (std::int32_t t = 0; t < document.SizeT; ++t)
        points.Add(t * step);
}

void DescribeZPositions(const api::ImageSet& set, const OmeDocument& document)
{
    if (document.SizeZ <= 1)
        return;
    const api::ZPositions positions = set.ZPositions();
    positions.SetName(HxFormatStringResource(kZPositionsNameText, {document.Name}));
    positions.SetDescription(HxFormatStringResource(kZPositionsDescriptionText, {document.Name}));
    positions.SetZType(hxztZStack);
    positions.SetPlaneCount(document.SizeZ);
    DOUBLERANGE range{document.MinPositionZ, document.MaxPositionZ};
    if (range.low == range.high)
        range = {0,
                 (document.SizeZ - 1) * (document.PhysicalSizeZ != 0 ? document.PhysicalSizeZ : 1)};
    positions.SetRange(HXU::MakeRecord(range));
}

std::array<LONG, 4> OtherLengths(const OmeDocument& document)
{
    const bool plain = document.ImageCount <= 1 && document.AcquisitionCount <= 1;
    return {document.SizeZ, plain ? 1 : std::max(document.ImageCount, 1),
            plain ? 1 : std::max(document.AcquisitionCount, 1), document.SizeT};
}

void DeclareSource(const api::ImageSet& set, const OmeDocument& document, std::u16string_view path)
{
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    const auto locations = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    const std::array<LONG, 4> others = OtherLengths(document);
    const std::pair<hxSetDimension, LONG> all[] = {
        {hxsdZ, others[0]},    {hxsdScanPosition, others[1]}, {hxsdSite, others[2]},
        {hxsdTime, others[3]}, {hxsdChannel, document.SizeC},
    };
    for (const auto& [dimension, length] : all) {
        if (length > 1) {
            extents.SetLength(dimension, length);
            locations.SetIndex(dimension, 0);
        }
    }
    set.DeclareSource(Variant(path), extents, locations);
}

api::SpatialCalib DocumentCalibration(const ImageMaking& making, const OmeDocument& document,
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

/// The plane that describes frame i of channel c: the one whose indices are the frame's, or, for
/// planes that carry no indices, the one at the frame's place in the list.
const OmePlane* PlaneOfFrame(const OmeDocument& d, std::int32_t c, std::int32_t i)
{
    const std::int32_t z = i % d.SizeZ;
    const std::int32_t t =
        i / (d.SizeZ * std::max(d.ImageCount, 1) * std::max(d.AcquisitionCount, 1));
    for (const OmePlane& plane : d.Planes) {
        if (plane.TheC == c && plane.TheZ == z && plane.TheT == t)
            return &plane;
    }
    const std::int32_t p = d.TiffDataList.empty() ? i : FindOmeTiffData(d, i, c);
    if (p < 0 || std::size_t(p) >= d.Planes.size())
        return nullptr;
    const OmePlane& plane = d.Planes[p];
    const bool unindexed = plane.TheC == -1 && plane.TheZ == -1 && plane.TheT == -1;
    return unindexed ? &plane : nullptr;
}

/// Stage positions and the first exposure of each frame, from its own plane when every frame has
/// one, else from the image's stage label or the Z spacing.
void ApplyOmeFramePositions(const api::Image& image, const OmeDocument& d, std::int32_t c)
{
    if (d.Images.empty())
        return;
    const OmeImage& first = d.Images.front();
    const LONG n = image.FrameCount();
    const double dz = d.PhysicalSizeZ;
    const api::Frames frames = image.Frames({});
    if (d.Planes.size() == std::size_t(d.SizeC) * std::size_t(n)) {
        bool exposed = false;
        for (LONG i = 0; i < n; ++i) {
            const OmePlane* plane = PlaneOfFrame(d, c, i);
            if (!plane)
                continue;
            const api::Frame frame = frames.Item(i);
            if (plane->HasPositionXY) {
                frame.SetX(plane->PositionX);
                frame.SetY(plane->PositionY);
            }
            if (plane->HasPositionZ)
                frame.SetZ(plane->PositionZ);
            else if (dz != 0)
                frame.SetZ(i * dz - n * dz / 2);
            if (plane->ExposureTime > 0 && !exposed) {
                image.Attributes().SetValue(u"CaptureExposure", u"", Variant(plane->ExposureTime));
                exposed = true;
            }
        }
    } else if (!first.HasStagePosition && !first.HasStageZ) {
        for (LONG i = 0; i < n && dz > 0; ++i)
            frames.Item(i).SetZ(i * dz - (d.SizeZ - 1) * dz / 2);
    } else {
        for (LONG i = 0; i < n; ++i) {
            const api::Frame frame = frames.Item(i);
            if (first.HasStagePosition) {
                frame.SetX(first.StageX);
                frame.SetY(first.StageY);
            }
            if (first.HasStageZ)
                frame.SetZ(first.StageZ);
        }
    }
}

} // namespace

void FillOmeImageSet(const api::ImageSet& set, const OmeFile& file, const OmeDocument& document,
                     std::u16string_view path)
{
    AddTimePoints(set, document);
    AddChannels(set, document);
    DescribeZPositions(set, document);
    DeclareSource(set, document, path);
    set.SetFileName(path);
    if (!file.state.ExperimentDescription.empty())
        set.SetDescription(file.state.ExperimentDescription);
    if (const std::u16string experimenter = OmeExperimenterText(file.state); !experimenter.empty())
        set.SetExperimenter(experimenter);
    set.SetSize(document.FrameCount, 0);
    set.SetLoadedSize(0, 0);
    StartAtMiddlePlane(set, document.SizeZ, document.SizeT, document.SizeC);
    const DATE created = document.CreationDate != kNoDate ? document.CreationDate : file.startDate;
    set.SetDates(created, CurrentDate(), file.startDate);
    set.SetModified(false);
}

std::vector<api::Image> CreateOmeImages(const ImageMaking& making,
                                        const std::shared_ptr<TiffSetSource>& source,
                                        std::size_t index, const api::ImageSet& set, LONG flags)
{
    const OmeDocument& document = source->ome.documents.at(index);
    RequireColoursOfHost(source->FrameLayout());
    const api::PixelType type = PixelTypeOf(source->FrameLayout());
    const api::SpatialCalib calibration = DocumentCalibration(making, document, source->Path());
    const PlaneLayout& frame = source->FrameLayout();
    const ChannelImages images{document.Name,
                               std::int32_t(frame.width),
                               std::int32_t(frame.height),
                               document.FramesPerChannel,
                               type,
                               OtherLengths(document)};
    const auto reader = std::make_shared<OmeDocumentFrames>(source, index);
    std::vector<api::Image> made;
    std::int64_t bytes = 0;
    ForEachChannel(making.progress, document.SizeC, [&](std::int32_t c) {
        const std::u16string channel = set ? ChannelName(document, c) : u"";
        const api::Image image =
            MakeChannelImage(making, images, reader, set, c, channel, flags, bytes);
        if (calibration)
            image.SetSpatialCalibration(calibration);
        if (std::size_t(c) < document.Channels.size()) {
            if (const LONG tint = ChannelTint(document.Channels[c]); tint != -1)
                image.DisplayChannels().As<api::DisplayTint>().SetTint(tint);
        }
        ApplyOmeFramePositions(image, document, c);
        made.push_back(image);
        return true;
    });
    if (set) {
        source->loadedFrameCount = document.FrameCount;
        set.SetLoadedSize(document.FrameCount, bytes);
    }
    return made;
}

} // namespace hx::tifset
