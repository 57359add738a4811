/*
 * Builds host image sets and images from a FolderSetDescription and reads their pixels from the
 * files it names. A FolderSetSource owns the description and is shared with the image making; its
 * ReadFrames decodes one file per frame. Opening a tiled set first describes the host set, then
 * makes an image for each channel and gives it its metadata, and only then records the plug-in. A
 * tile document takes the same way through the images, but without a set. File lookups go through
 * FileOf, which fixes the order of the files.
 */
#include "imagesets/HxImageSetFileTifLib/plugin/folder_set.h"

#include "imagesets/HxImageSetFileTifLib/plugin/plane_sources.h"

#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileTifLib/plugin/plane_sources.h"
#include "imagesets/HxImageSetFileTifLib/plugin/set_filling.h"
#include "imagesets/HxImageSetFileTifLib/plugin/texts.h"
#include "imagesets/HxImageSetFileTifLib/tiles/tile_decoding.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/HxImageSetFileTifLib/image_set_file_tif.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/images.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/paths.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <algorithm>

namespace hx::tifset {
namespace {

using namespace imagesets;

// A list of names shorter than the channels is allowed: channels past its end are named by number,
// counted from 1, so channel 0 gets number 1.
std::u16string ChannelName(const FolderSetDescription& description, std::int32_t c)
{
    if (std::size_t(c) < description.channelNames.size())
        return description.channelNames[c];
    return HxFormatStringResource(kChannelNumberText, {FormatInteger(c + 1)});
}

// A set of one channel gets no channel entry, in step with CreateFolderSetImages, which gives its
// image an empty channel name. Tints are matched by index, and channels beyond the end of the tint
// list keep what the host gave them.
void AddChannels(const api::ImageSet& set, const FolderSetDescription& description)
{
    if (description.channelCount <= 1)
        return;
    const api::ImageChannels channels = set.Channels();
    for (std::int32_t c = 0; c < description.channelCount; ++c) {
        const api::ImageChannel channel = channels.Add(ChannelName(description, c), 0);
        // A tiled set's tints count as they stand, black and white included.
        if (std::size_t(c) < description.channelTints.size())
            channel.SetTint(description.channelTints[c]);
    }
}

void DescribeZPositions(const api::ImageSet& set, const FolderSetDescription& description)
{
    if (description.zCount <= 1)
        return;
    const api::ZPositions positions = set.ZPositions();
    positions.SetDescription(
        HxFormatStringResource(kZPositionsDescriptionText, {description.setComment}));
    positions.SetName(HxFormatStringResource(kZPositionsNameText, {description.setComment}));
    positions.SetZType(hxztZStack);
    positions.SetPlaneCount(description.zCount);
    // Equal ends, as when no positions are known and both are 0, say nothing of the spacing. The
    // planes are then numbered instead: 5 planes give the range 0 to 4.
    const bool flat = description.zRangeMin == description.zRangeMax;
    const DOUBLERANGE range = flat ? DOUBLERANGE{0, double(description.zCount - 1)}
                                   : DOUBLERANGE{description.zRangeMin, description.zRangeMax};
    positions.SetRange(HXU::MakeRecord(range));
}

/// A folder's planes are its files, which its frames may be made from rather than read as they
/// stand (a colour file as grey, a file of another size placed in the frame), so the folder is
/// their source and whoever saves the set writes them.
void DeclareFolder(const api::ImageSet& set, const FolderSetDescription& description)
{
    // Only dimensions longer than 1 are declared, each with its length and the start index 0. A
    // folder of 3 channels with one file each thus declares channels but no Z.
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    const auto locations = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    if (description.channelCount > 1) {
        extents.SetLength(hxsdChannel, description.channelCount);
        locations.SetIndex(hxsdChannel, 0);
    }
    if (description.zCount > 1) {
        extents.SetLength(hxsdZ, description.zCount);
        locations.SetIndex(hxsdZ, 0);
    }
    set.DeclareSource(Variant(description.filePath), extents, locations);
}

/// Each plane of a series of tiles lies in the first directory of its own file, which its frame is
/// read from; a plane whose file is missing, and which is read black, lies in none.
void DeclareSource(const api::ImageSet& set, const FolderSetDescription& description)
{
    if (description.isFolderSet)
        return DeclareFolder(set, description);
    DeclarePlaneSources(set, {description.zCount, 1, 1, 1}, 1,
                        [&](std::int32_t c, std::int32_t frame) -> std::optional<PlaneSource> {
                            // Has to precede FileOf, which throws for a frame past the end of the
                            // channel, whereas here such a plane merely has no source.
                            if (frame >= description.framesPerChannel)
                                return std::nullopt;
                            const std::filesystem::path file = description.FileOf(c, frame);
                            // An empty file name leaves the folder's path with nothing after its
                            // last separator, so `has_filename` tells it apart before the disk is
                            // asked.
                            if (!file.has_filename() || !std::filesystem::is_regular_file(file))
                                return std::nullopt;
                            return PlaneSource{PathText(file), 0};
                        });
}

// Goes through framesPerChannel frames, so the image must have been made with that many. Frames of
// anything but a tiled set share the first tile's stage position. The lists of positions and dates
// may be shorter than the frames, hence the check before each access; a tile is placed only when
// both its X and its Y are known.
void SetFramePlaces(const api::Image& image, const FolderSetDescription& description)
{
    const api::Frames frames = image.Frames({});
    for (std::int32_t i = 0; i < description.framesPerChannel; ++i) {
        const api::Frame frame = frames.Item(i);
        const auto at = std::size_t(i);
        if (!description.isTiledSet) {
            frame.SetX(description.firstTileStageX);
            frame.SetY(description.firstTileStageY);
        } else if (at < description.tileXPositions.size() &&
                   at < description.tileYPositions.size()) {
            frame.SetX(description.tileXPositions[at]);
            frame.SetY(description.tileYPositions[at]);
        }
        if (at < description.zPositions.size())
            frame.SetZ(description.zPositions[at]);
        // A tile without a date has none of its own.
        if (at < description.frameDates.size() && description.frameDates[at] != 0)
            frame.SetTime(description.frameDates[at]);
    }
}

// An overlap of 0 or less means none and is left out, while both flips are written even when they
// are 0.
void SetTilingHints(const api::Attributes& attributes, const FolderSetDescription& description)
{
    attributes.SetValue(u"_HXTilingHintAutoTile", u"", Variant(LONG{1}));
    if (description.tileOverlapX > 0)
        attributes.SetValue(u"_HXTilingHintXOverlap", u"", Variant(description.tileOverlapX));
    if (description.tileOverlapY > 0)
        attributes.SetValue(u"_HXTilingHintYOverlap", u"", Variant(description.tileOverlapY));
    attributes.SetValue(u"_HXTilingHintFlipTopBottom", u"", Variant(description.flipTopBottom));
    attributes.SetValue(u"_HXTilingHintFlipLeftRight", u"", Variant(description.flipLeftRight));
}

/// The type of the frames, as the header of the set's first file that reads gives it.
api::PixelType TileType(const FolderSetDescription& description)
{
    const auto type = api::PixelType::Create(CLSID_HxImageType);
    // Any pixel kind other than 4 counts as grey, so kind and channel count must agree: 4 goes
    // with 3 channels, 1 with 1.
    type.Define(description.tileFloatingPoint ? hxpsFloat : hxpsUnsigned,
                description.tilePixelKind == 4 ? hxpcRGB : hxpcGray, description.tileBitsPerSample,
                description.tileColourChannels);
    return type;
}

} // namespace

std::filesystem::path FolderSetDescription::FileOf(std::int32_t channel, std::int32_t frame) const
{
    // Widened before multiplying, so that a large set cannot overflow 32 bits. With 5 frames per
    // channel, frame 2 of channel 1 is entry 7.
    const std::int64_t entry = std::int64_t(framesPerChannel) * channel + frame;
    // The limit on `frame` is needed besides the one on `entry`: frame 5 of channel 0 in that set
    // would otherwise give the first file of channel 1.
    Require(channel >= 0 && frame >= 0 && frame < framesPerChannel &&
                std::size_t(entry) < tileFileNames.size(),
            E_INVALIDARG, "The set has no such frame.");
    return tileFolder / ToPath(tileFileNames[entry]);
}

FolderSetSource::FolderSetSource(FolderSetDescription description)
    : description_(std::move(description))
{
}

// Fills `frames` with `count` frames of equal size, one after the other. A channel that the
// description lacks reads as black without an error, but a frame number past the end of an
// existing channel makes FileOf throw, after the earlier frames have been written.
void FolderSetSource::ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames)
{
    if (channel < 0 || channel >= description_.channelCount) {
        std::ranges::fill(frames, std::uint8_t{0});
        return;
    }
    // Bits are rounded up to whole bytes per sample: 8 bits take 1 byte, 12 bits take 2.
    const TileFrame frame{description_.tileWidth, description_.tileHeight,
                          description_.tileColourChannels, (description_.tileBitsPerSample + 7) / 8,
                          description_.tileFloatingPoint};
    const std::size_t stride = frame.Bytes();
    Require(frames.size() >= stride * std::size_t(count), E_INVALIDARG, "The frames do not fit.");
    // Whatever the buffer has beyond the requested frames is cleared, so no old contents are left
    // there. The check above keeps `subspan` within the buffer.
    std::ranges::fill(frames.subspan(stride * std::size_t(count)), std::uint8_t{0});
    for (LONG i = 0; i < count; ++i) {
        const MutableByteSpan place = frames.subspan(i * stride, stride);
        const std::filesystem::path path = description_.FileOf(channel, first + i);
        // A frame without its file stays black; the others are still read.
        if (!path.has_filename() || !std::filesystem::is_regular_file(path)) {
            // Needed because the buffer may hold anything on entry, and nothing else writes to
            // this frame.
            std::fill(place.begin(), place.end(), std::uint8_t{0});
            continue;
        }
        const auto at = std::size_t(channel);
        // DescribeFolderSet records a kind for each channel, DescribeTiledSet none, so tiles fall
        // back on the kind of the whole set.
        const bool ownKind = at < description_.channelImageKinds.size();
        DecodeTileFile(path,
                       ownKind ? description_.channelImageKinds[at] : description_.tileImageKind,
                       frame, place);
    }
}

void FillTiledImageSet(const api::ImageSet& set, const FolderSetDescription& description)
{
    AddChannels(set, description);
    DescribeZPositions(set, description);
    DeclareSource(set, description);
    set.SetFileName(description.filePath);
    // Counts the frames of all channels, such as 10 for 2 channels of 5 planes.
    set.SetSize(description.frameCount, 0);
    // Nothing is loaded yet; CreateFolderSetImages puts in the real numbers once the images exist.
    set.SetLoadedSize(0, 0);
    // What the host refuses of the first location does not matter.
    ToHResult([&] {
        StartAtMiddlePlane(set, description.zCount, description.timePointCount,
                           description.channelCount);
    });
    set.SetDates(description.setStartDate, CurrentDate(), -1.0);
    // Comes after the other setters, so that a mark of change left by them does not stay.
    set.SetModified(false);
}

void ApplyImageMetadata(const api::Image& image, const FolderSetDescription& description)
{
    if (description.setCalibration)
        image.SetSpatialCalibration(description.setCalibration);
    const api::Attributes attributes = image.Attributes();
    const std::pair<std::u16string_view, double> microscope[] = {
        {u"Magnification", description.semMagnification},
        {u"AcceleratingVoltage", description.semAcceleratingVoltage},
        {u"ExtractionVoltage", description.semExtractionVoltage},
        {u"SuppressorVoltage", description.semSuppressorVoltage},
        {u"EmissionCurrent", description.semEmissionCurrent},
    };
    // 0 stands for a value that the microscope did not give, so it gets no attribute rather than a
    // misleading 0.
    for (const auto& [name, value] : microscope) {
        if (value != 0)
            attributes.SetValue(name, u"", Variant(value));
    }
    SetFramePlaces(image, description);
    if (description.isTiledSet)
        SetTilingHints(attributes, description);
}

// Runs once per channel and returns the images in channel order. The first channel is made even
// without a set; the callback's result then ends the loop. An exception from any channel leaves
// loadedFrameCount and the set's loaded size as they were.
std::vector<api::Image> CreateFolderSetImages(const ImageMaking& making,
                                              const std::shared_ptr<FolderSetSource>& source,
                                              const api::ImageSet& set, LONG flags)
{
    const FolderSetDescription& description = source->Description();
    const api::PixelType type = TileType(description);
    const ChannelImages images{description.setComment,
                               description.tileWidth,
                               description.tileHeight,
                               description.framesPerChannel,
                               type,
                               description.tileSignedBits,
                               {description.zCount, 1, 1, 1}};
    std::vector<api::Image> made;
    // Handed to each call of MakeChannelImage; what it holds after the last channel becomes the
    // loaded size of the set.
    std::int64_t bytes = 0;
    ForEachChannel(making.progress, description.channelCount, [&](std::int32_t c) {
        const bool named = description.channelCount > 1;
        const std::u16string channel = named ? ChannelName(description, c) : u"";
        const api::Image image =
            MakeChannelImage(making, images, source, set, c, channel, flags, bytes);
        ApplyImageMetadata(image, description);
        made.push_back(image);
        // Without a set the first channel's image is all.
        return bool(set);
    });
    // Stays at its initial -1 until all images have been made, so a value of 0 or more tells that
    // the making succeeded.
    source->loadedFrameCount = description.frameCount;
    if (set)
        set.SetLoadedSize(description.frameCount, bytes);
    return made;
}

api::Image CreateTileDocumentImage(const ImageMaking& making,
                                   const std::shared_ptr<FolderSetSource>& source, LONG flags)
{
    // The empty set stops the making after the first channel. `front` relies on that one image, so
    // the description needs a channelCount of at least 1.
    const api::Image image = CreateFolderSetImages(making, source, {}, flags).front();
    // Follows the metadata, so whoever reacts to the announcement already finds the frames'
    // positions and dates in place.
    image.AnnounceChange(Variant(LONG{hxiiWholeImage}), 0);
    return image;
}

api::ImageSet OpenTiledSetImageSets(const ImageMaking& making,
                                    const std::shared_ptr<FolderSetSource>& source, LONG flags)
{
    const FolderSetDescription& description = source->Description();
    // Checked before anything is created, as the new collection is made through the parent.
    Require(making.parent, E_POINTER, "The object has no parent.");
    const api::ImageSets sets =
        making.engine
            .CreateObject(u"HxImageSetLib.HxImageSets", Variant(ComPtr<IUnknown>(making.parent)),
                          u"ImageSets")
            .As<api::ImageSets>();
    const api::ImageSet set = sets.Add(description.setComment);
    // Brackets the filling: it is switched off only after the images and the plug-in's property
    // are in place.
    set.SetUpdating(true);
    try {
        // Must precede the images, as it resets the loaded size to 0 and adds the channels that
        // they belong to.
        FillTiledImageSet(set, description);
        CreateFolderSetImages(making, source, set, flags);
    } catch (...) {
        // A half-built set is of no use to anyone.
        ToHResult([&] { sets.Remove(Variant(ComPtr<IUnknown>(set.Raw()))); });
        // Passes on the failure that stopped the filling; one from the removal itself is caught by
        // ToHResult and cannot take its place.
        throw;
    }
    SetImageSetFileProperty(set, making.plugin);
    set.SetUpdating(false);
    return set;
}

} // namespace hx::tifset
