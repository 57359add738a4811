#include "common/module/string_format.h"
#include "common/tiff/private_tags.h"
#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileHxsLib/frames/frame_metadata.h"
#include "imagesets/HxImageSetFileHxsLib/plugin/set_file_texts.h"
#include "imagesets/HxImageSetFileHxsLib/plugin/set_frames.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/unit_names.h"
#include "interfaces/HxImageSetFileHxsLib/hxs.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_classes.types.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "platform/automation/variant.h"
#include "platform/storage/compound_storage.h"
#include "platform/storage/persist.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <limits>

namespace hx::imagesets {
namespace {

/// Where the set stands now, as the host may have moved it since the set file was read.
SetIndices CurrentLocationOf(const api::ImageSet& set)
{
    const api::ImageSetLocations current = set.CurrentLocation();
    SetIndices location{};
    for (int kind = 0; kind < kDimensionKinds; ++kind)
        location[std::size_t(kind)] = current.Index(hxSetDimension(kind));
    return location;
}

/// The frame source of a channel where the set stands, else the first of the set.
const FrameSourceEntry& ChannelSource(const SetRecord& record, const SetIndices& current,
                                      std::int32_t channel)
{
    SetIndices location = current;
    for (int kind = kZKind; kind < kDimensionKinds; ++kind)
        location[std::size_t(kind)] =
            std::clamp(location[std::size_t(kind)], 0, record.Length(kind) - 1);
    location[kChannelKind] = channel;
    if (const FrameSourceEntry* entry = record.FindFrameAt(location))
        return *entry;
    Require(!record.frameSources.empty(), kCorruptSetData, "the set file names no frame");
    return record.frameSources.front();
}

/// What a frame file of our own says of its frames, in its first: saved whole in one tag or as a
/// record in another; named after the file. A calibration that does not load says nothing.
api::SpatialCalib FrameFileCalibration(FrameFileReader& reader, const SetImageMaking& making)
{
    api::SpatialCalib found;
    ToHResult([&] {
        const tiff::DirectoryTags* tags = reader.OwnTagsOf(0);
        if (!tags)
            return;
        const tiff::TiffTagEntry& saved = tags->Private(hxttSpatialCalib);
        const api::SpatialCalib calibration =
            CreateSpatialCalibration(making.engine, making.parent, reader.Path());
        if (!saved.data.empty()) {
            hx::LoadFromBytes(*Query<IPersistStorage>(calibration.Raw()), saved.data);
            found = calibration;
        } else if (const auto scale = tiff::DecodeScale(tags->Private(hxttLMWINSCALTAG))) {
            calibration.SetScaleX(scale->scaleX);
            calibration.SetScaleY(scale->scaleY);
            calibration.SetOriginX(scale->originX);
            calibration.SetOriginY(scale->originY);
            calibration.SetAngle(scale->angle);
            if (!scale->name.empty())
                calibration.SetName(FromWindows1252(scale->name));
            SetCalibrationUnit(calibration, scale->unit);
            found = calibration;
        }
    });
    return found;
}

/// The frame file's calibration over the set file's, shared with the host's list. Where the
/// frame file does not open, the image is given none.
api::SpatialCalib CalibrationOf(const OpenedSet& opened, FrameFileReader& reader,
                                const SetImageMaking& making)
{
    if (reader.Path().empty())
        return nullptr;
    api::SpatialCalib calibration = FrameFileCalibration(reader, making);
    if (!calibration)
        calibration = PixelSizeCalibration(opened.record, opened.set, making.engine, making.parent);
    if (!calibration)
        return nullptr;
    api::SpatialCalib shared;
    ToHResult([&] { shared = RegisterCalibration(making.engine, calibration); });
    return shared ? shared : calibration;
}

/// The frame file of a channel's first frame, open; closed where it cannot be opened, so that
/// the set's own values stand alone.
void OpenChannelFile(FrameFileReader& reader, const FrameSourceEntry& entry,
                     const SetRecord& record)
{
    if (FAILED(ToHResult([&] { reader.Open(ResolveFramePath(entry.filePath, record.folder)); })))
        reader.Close();
}

/// In a set of several channels, the channel's own name where the set names every channel, else
/// "Channel 2" and so on; nothing in a set of one channel.
std::optional<std::u16string> ChannelLabel(const OpenedSet& opened, std::int32_t channel)
{
    const SetRecord& record = opened.record;
    if (record.Channels() <= 1)
        return std::nullopt;
    const api::ImageChannels channels = opened.set.Channels();
    if (channels.Count() == record.Channels())
        return channels.Item(channel).As<api::Channel>().Name();
    return HXU::HxFormatStringResource(kChannelNameText, {FormatInteger(channel + 1)});
}

api::Image CreateImage(const std::shared_ptr<OpenedSet>& opened, const SetImageMaking& making,
                       const FrameSourceEntry& entry, const api::PixelType& type,
                       std::int32_t channel, const std::u16string& name,
                       const std::shared_ptr<OpenFrameFiles>& files, std::int64_t& bytes)
{
    const LONG frames = opened->record.FramesPerChannel();
    const api::Images images = making.engine.Images();
    const FrameShape shape = ShapeOfEntry(entry);
    // As the host keeps the samples: a byte for each below 8 bits. Sizes that a damaged file
    // gives cannot overflow the count: it stops at the largest.
    const std::int64_t factors[] = {type.BitsPerPixel() / 8, entry.xSize, entry.ySize, frames};
    std::int64_t imageBytes = 1;
    for (const std::int64_t factor : factors)
        if (__builtin_mul_overflow(imageBytes, factor, &imageBytes))
            imageBytes = std::numeric_limits<std::int64_t>::max();
    if (__builtin_add_overflow(bytes, imageBytes, &bytes))
        bytes = std::numeric_limits<std::int64_t>::max();
    if (!(making.flags & hxicfFramesOnDemand))
        return images.Add(name, entry.xSize, entry.ySize, frames, Variant(type), making.flags);
    const auto storage = Make<CHxImageSetStorage>(CLSID_HxImageSetFileHxs);
    storage->SetFrameGeometry(entry.xSize, entry.ySize, frames, type);
    storage->SetSourceObject(ComPtr<IUnknown>(making.plugin),
                             std::make_shared<SetFrames>(opened, shape, files), channel);
    return images.As<api::ImagesEx>().AddOverStorage(name, entry.xSize, entry.ySize, frames,
                                                     Variant(type), making.flags,
                                                     static_cast<IHxImageStorage*>(storage.Get()));
}

/// Where the set's Z positions put the planes of a stack: the first and the step between them.
/// A range that does not spread its planes apart places none of them.
std::optional<std::pair<double, double>> ZSpacing(const OpenedSet& opened)
{
    const api::ZPositions z = opened.set.ZPositions();
    const std::int32_t planes = z.PlaneCount();
    const Variant range = z.Range();
    const HXU::ArrayArgument<double> ends(range);
    if (ends.size() != 2 || planes <= 1)
        return std::nullopt;
    const double step = (ends[1] - ends[0]) / (planes - 1);
    if (step == 0)
        return std::nullopt;
    return std::pair{ends[0], step};
}

/// What the frame file says of a frame; where it gives no Z, the set's spacing places the frame
/// by its Z index. Where the set file says where and when the frame was taken, that holds.
void DescribeFrame(FrameFileReader& file, const FrameSourceEntry& source, const SetRecord& record,
                   const std::optional<std::pair<double, double>>& spacing, const api::Image& image,
                   std::int32_t channel, std::int32_t frame)
{
    const api::Frame target = image.Frame(frame);
    if (!ReadFrameMetadata(file, source.fileFrame, target) && spacing) {
        const std::int32_t zIndex = record.LocationOfFrame(channel, frame)[kZKind];
        target.SetZ(spacing->first + zIndex * spacing->second);
    }
    if (!source.place)
        return;
    const FramePlace& place = *source.place;
    if (place.xPosition && place.yPosition) {
        target.SetX(*place.xPosition);
        target.SetY(*place.yPosition);
    }
    if (place.zPosition)
        target.SetZ(*place.zPosition);
    if (place.time)
        target.SetTime(*place.time);
}

/// Each frame in its place in the channel: one that the set file names no source for stays
/// empty, so that the frames after it keep theirs, and is given nothing. The progress counts the
/// frames of the set, channel after channel.
void ReadChannelFrames(const std::shared_ptr<OpenedSet>& opened, const api::Image& image,
                       std::int32_t channel, const FrameShape& shape,
                       const std::shared_ptr<OpenFrameFiles>& files,
                       HXU::CHxProgressMeter& progress)
{
    const SetRecord& record = opened->record;
    const LONG framesBefore = channel * record.FramesPerChannel();
    const auto spacing = ZSpacing(*opened);
    SetFrames reader(opened, shape, files);
    for (std::int32_t f = 0; f < record.FramesPerChannel(); ++f) {
        const api::ImageData data = image.CreateDataAccess(Variant(), hxiiAllChannels, f);
        auto* pixels = static_cast<std::uint8_t*>(data.RowPointer(0, hxdaWrite));
        const FrameSourceEntry* source = reader.ReadFrame(channel, f, {pixels, shape.Bytes()});
        data.Commit();
        if (source)
            DescribeFrame(reader.File(), *source, record, spacing, image, channel, f);
        progress.StepOrAbort(framesBefore + f + 1);
    }
}

/// The frames of a channel read on demand get what their files say of them now, without their
/// pixels. A frame file that does not open, or that lacks its frame, fails the load as it fails a
/// load at once, rather than each read of the frame later. The frames are taken as the set file
/// lists them, which keeps their files in order and costs nothing for the places that it leaves
/// empty.
void DescribeChannelFrames(const OpenedSet& opened, const api::Image& image, std::int32_t channel,
                           OpenFrameFiles& files)
{
    const SetRecord& record = opened.record;
    const auto spacing = ZSpacing(opened);
    for (std::size_t i = 0; i < record.frameSources.size(); ++i) {
        const FrameSourceEntry& source = record.frameSources[i];
        const std::int32_t f = record.FrameOfEntry(i);
        if (source.location[kChannelKind] != channel || f < 0)
            continue;
        FrameFileReader& file = files.Open(FindFramePath(source.filePath, record.folder));
        file.TagsOf(source.fileFrame);
        DescribeFrame(file, source, record, spacing, image, channel, f);
    }
}

/// The set's name, and with several channels the channel's after "_", even where it is empty.
std::u16string ImageName(const OpenedSet& opened, const std::optional<std::u16string>& label)
{
    std::u16string name = ChannelImageName(opened.set.Name(), {});
    if (label)
        name.append(u"_").append(*label);
    return name;
}

/// The channel titles the image of a set of several channels, even a channel without a name.
void DescribeImage(const api::Image& image, const OpenedSet& opened,
                   const std::optional<std::u16string>& label, const api::SpatialCalib& calibration)
{
    const std::u16string setName = opened.set.Name();
    image.SetTitle(label.value_or(setName));
    image.SetDescription(label && !label->empty()
                             ? HXU::HxFormatStringResource(kChannelImageText, {*label, setName})
                             : HXU::HxFormatStringResource(kSetImageText, {setName}));
    if (calibration)
        image.SetSpatialCalibration(calibration);
}

/// The values that the floating-point frames of a channel span, as its frame file records them, go
/// to the pixel type that the set's channel is shown with, as they went to the image.
void TakeFloatRange(FrameFileReader& file, std::int32_t frame, const api::PixelType& type)
{
    ToHResult([&] {
        if (const auto range = GetFloatRange(file.TagsOf(frame))) {
            type.SetMinimum(range->minimum);
            type.SetMaximum(range->maximum);
        }
    });
}

/// The display settings that the set file gives a channel. Its levels are those that a save wrote,
/// which may lie outside the values that the frames span, and are applied as a pair: one given
/// alone is set only where it stays on its side of the other as it stands.
void ApplyDisplay(const api::DisplayRange& display, const ChannelDisplayEntry& entry)
{
    if (entry.brightness >= 0) {
        display.SetBrightness(entry.brightness);
        display.SetContrast(entry.contrast);
        display.SetGamma(entry.gamma);
    }
    const bool black = entry.blackLevel != kNoDisplayValue;
    const bool white = entry.whiteLevel != kNoDisplayValue;
    if (black && white) {
        if (entry.blackLevel < entry.whiteLevel) {
            display.SetBlack(entry.blackLevel);
            display.SetWhite(entry.whiteLevel);
        }
    } else if (black && entry.blackLevel < display.White()) {
        display.SetBlack(entry.blackLevel);
    } else if (white && display.Black() < entry.whiteLevel) {
        display.SetWhite(entry.whiteLevel);
    }
}

/// The values that the set file keeps for a channel's image, with the first of its frames that has
/// them; one that does not read as its kind is left out.
void TakeImageAttributes(const api::Image& image, const SetRecord& record, std::int32_t channel)
{
    const auto given = std::ranges::find_if(record.frameSources, [&](const FrameSourceEntry& e) {
        return e.location[kChannelKind] == channel && e.place && !e.place->imageAttributes.empty();
    });
    if (given == record.frameSources.end())
        return;
    const api::Attributes attributes = image.Attributes();
    for (const ImageAttribute& attribute : given->place->imageAttributes) {
        const Variant text(attribute.value);
        Variant value;
        if (SUCCEEDED(VariantChangeType(&value, &text, 0, VARTYPE(attribute.type))))
            ToHResult([&] { attributes.SetValue(attribute.key, u"", value); });
    }
}

/// The image is shown in its channel's tint, and the set's channel is given display settings of
/// its own for the image's pixel type. The set file's settings go to both: a save writes those
/// of the image, so that brightness, contrast and gamma given to the channel alone would be lost.
void ShowAsTheSetFileSays(const api::Image& image, const OpenedSet& opened, std::int32_t channel,
                          const api::PixelType& type)
{
    const api::ImageChannels channels = opened.set.Channels();
    api::DisplayRange own;
    if (channel < channels.Count()) {
        const api::ImageChannel setChannel = channels.Item(channel);
        if (const LONG tint = setChannel.Tint(); tint > 0)
            image.DisplayChannels().As<api::DisplayTint>().SetTint(tint);
        setChannel.SetDisplayType(Variant(type));
        if (const api::DisplayChannels items = setChannel.DisplayChannels(); items.Count() > 0)
            own = items.Item(0);
    }
    const std::vector<ChannelDisplayEntry>& displays = opened.record.channelDisplays;
    if (std::size_t(channel) >= displays.size())
        return;
    const ChannelDisplayEntry& entry = displays[std::size_t(channel)];
    ApplyDisplay(image.DisplayRange(), entry);
    if (own)
        ApplyDisplay(own, entry);
}

void PlaceImages(const OpenedSet& opened, const std::vector<api::Image>& images)
{
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    for (int kind = kZKind; kind < kDimensionKinds; ++kind)
        if (opened.record.Length(kind) > 1)
            extents.SetLength(hxSetDimension(kind), opened.record.Length(kind));
    extents.SetLength(hxsdChannel, 1);
    for (std::size_t c = 0; c < images.size(); ++c)
        opened.set.AddImage(images[c], extents, MakeLocations({{hxsdChannel, LONG(c)}}));
}

/// The image of one channel with its frames, or over a storage that reads them on demand, told
/// what its frame files and the set say of it. Its bytes are added to `bytes`.
api::Image LoadChannelImage(const std::shared_ptr<OpenedSet>& opened, const SetImageMaking& making,
                            const SetIndices& current, std::int32_t channel,
                            const std::shared_ptr<OpenFrameFiles>& files,
                            HXU::CHxProgressMeter& progress, std::int64_t& bytes)
{
    const SetRecord& record = opened->record;
    const FrameSourceEntry& entry = ChannelSource(record, current, channel);
    const api::PixelType type = PixelTypeOf(entry);
    FrameFileReader file;
    OpenChannelFile(file, entry, record);
    const api::SpatialCalib calibration = CalibrationOf(*opened, file, making);
    const std::optional<std::u16string> label = ChannelLabel(*opened, channel);
    const api::Image image =
        CreateImage(opened, making, entry, type, channel, ImageName(*opened, label), files, bytes);
    Require(image, kSetOutOfMemory);
    if (making.flags & hxicfFramesOnDemand)
        DescribeChannelFrames(*opened, image, channel, *files);
    else
        ReadChannelFrames(opened, image, channel, ShapeOfEntry(entry), files, progress);
    // After the pixels, which reset the ranges and the display; the set's own names, tint and
    // display settings come last.
    if (!file.Path().empty()) {
        ReadImageMetadata(file, entry.fileFrame, image,
                          {.engine = making.engine, .parent = making.parent});
        TakeFloatRange(file, entry.fileFrame, type);
        // The calibration that gives raised signed samples their values back.
        if (const int bits = file.SignedBitsOf(entry.fileFrame); bits > 0)
            CalibrateRaisedSigned(making, image, bits, file.Path());
    }
    DescribeImage(image, *opened, label, calibration);
    TakeImageAttributes(image, opened->record, channel);
    ShowAsTheSetFileSays(image, *opened, channel, type);
    return image;
}

} // namespace

api::PixelType PixelTypeOf(const FrameSourceEntry& entry)
{
    const auto type = api::PixelType::Create(CLSID_HxImageType);
    type.Define(hxSampleClass(entry.dataType), hxColorClass(entry.interpretation), entry.bitDepth,
                entry.SamplesPerPixel());
    return type;
}

void LoadSetImages(const std::shared_ptr<OpenedSet>& opened, const SetImageMaking& making,
                   HXU::CHxProgressMeter& progress, std::vector<api::Image>& images)
{
    SetRecord& record = opened->record;
    const SetIndices current = CurrentLocationOf(opened->set);
    // A load at once shows one progress over every frame of the set.
    std::optional<HXU::ProgressLevel> level;
    if (!(making.flags & hxicfFramesOnDemand))
        level.emplace(progress, u"", 0, record.TotalFrames());
    std::int64_t bytes = 0;
    // The channels share the files that they hold open.
    const auto files = std::make_shared<OpenFrameFiles>();
    for (std::int32_t c = 0; c < record.Channels(); ++c)
        images.push_back(LoadChannelImage(opened, making, current, c, files, progress, bytes));
    opened->set.SetLoadedSize(record.TotalFrames(), bytes);
    PlaceImages(*opened, images);
    // Only a set whose images are all in place is loaded: any other can be loaded again.
    record.loadedFrames = record.TotalFrames();
}

} // namespace hx::imagesets
