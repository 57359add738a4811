#include "imagesets/HxImageSetFileLifLib/plugin/lif_channel_images.h"

#include "imagesets/HxImageSetFileLifLib/plugin/lif_set_builder.h"
#include "imagesets/HxImageSetFileLifLib/plugin/lif_texts.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/unit_names.h"
#include "interfaces/HxImageSetFileLifLib/lif.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_classes.types.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "platform/text/strings.h"
#include "platform/typelib/wrapper_support.h"

#include <cmath>

namespace hx::imagesets {
namespace {

hxColorClass ColorClassOf(LifColorModel model)
{
    switch (model) {
    case LifColorModel::Rgb:
        return hxpcRGB;
    case LifColorModel::Bgr:
        return hxpcBGR;
    case LifColorModel::Gray:
        break;
    }
    return hxpcGray;
}

/// One type for each depth of sample among the channels: the host takes the format from it, and
/// a storage only hands it back as its source.
class PixelTypes {
public:
    explicit PixelTypes(LifColorModel model) : model_(model) {}

    const api::PixelType& Of(std::int32_t bits);

private:
    LifColorModel model_;
    std::vector<std::pair<std::int32_t, api::PixelType>> made_;
};

const api::PixelType& PixelTypes::Of(std::int32_t bits)
{
    for (const auto& [madeBits, type] : made_)
        if (madeBits == bits)
            return type;
    const auto type = api::PixelType::Create(CLSID_HxImageType);
    const bool gray = model_ == LifColorModel::Gray;
    type.Define(hxpsUnsigned, ColorClassOf(model_), bits, gray ? 1 : 3);
    return made_.emplace_back(bits, type).second;
}

/// Micrometres per unit of the X dimension.
double CalibrationFactor(std::u16string_view unit)
{
    if (HXU::SpellsSymbol(unit, u"m"))
        return 1e6;
    return HXU::SpellsSymbol(unit, u"mm") ? 1000 : 1;
}

/// The rows' step in the calibration's unit: a length of a unit of its own converted to it, and
/// any other taken in the X dimension's unit, as the file names it.
double RowStep(const LifSetLayout& layout, std::u16string_view unitX,
               std::u16string_view calibrated)
{
    if (layout.unitY == unitX || !HXU::FindLengthUnit(Trim(layout.unitY)))
        return layout.stepY * CalibrationFactor(unitX);
    return layout.stepY * LengthUnitRatio(layout.unitY, calibrated);
}

/// Nothing when a step is 0, as it is for a dimension of one element.
api::SpatialCalib CalibrationOf(const LifSet& lif, const SetImageMaking& making)
{
    const LifSetLayout& layout = lif.Layout();
    if (layout.stepX == 0 || layout.stepY == 0)
        return nullptr;
    const api::SpatialCalib calibration = CreateSpatialCalibration(making.engine, making.parent);
    if (!calibration)
        return nullptr;
    const std::u16string& unit = lif.Element().LastDimension(LifDimensionKind::X)->unit;
    const bool nanometres = HXU::SpellsSymbol(unit, u"nm");
    calibration.SetName(lif.name);
    calibration.SetUnit(nanometres ? hxluNanometer : hxluMicrometer);
    calibration.SetScaleX(layout.stepX * CalibrationFactor(unit));
    calibration.SetScaleY(RowStep(layout, unit, nanometres ? u"nm" : u"um"));
    return RegisterCalibration(making.engine, calibration);
}

/// Where the channel images lie in the set: they span the same frames and differ in their
/// channel alone. The set takes the values at each image, so one pair serves them all.
class ChannelPlaces {
public:
    explicit ChannelPlaces(const LifSetLayout& layout);

    void Place(const api::ImageSet& set, const api::Image& image, std::int32_t channel) const;

private:
    api::ImageSetExtents extents_;
    api::ImageSetLocations locations_;
};

ChannelPlaces::ChannelPlaces(const LifSetLayout& layout)
    : extents_(api::ImageSetExtents::Create(CLSID_HxImageSetExtents)),
      locations_(api::ImageSetLocations::Create(CLSID_HxImageSetLocations))
{
    AddFrameExtents(layout, extents_, locations_);
    extents_.SetLength(hxsdChannel, 1);
}

void ChannelPlaces::Place(const api::ImageSet& set, const api::Image& image,
                          std::int32_t channel) const
{
    locations_.SetIndex(hxsdChannel, channel);
    set.AddImage(image, extents_, locations_);
}

/// Micrometres per metre, the unit of the stage positions of a tile scan.
constexpr double kMicrometresPerMetre = 1e6;

/// In the empty group, which a null group stands for. The key is made once for all the images or
/// frames that are given it.
void SetAttribute(const api::Attributes& attributes, const Bstr& key, const Variant& value)
{
    api::detail::CheckCall(attributes.Get(),
                           attributes.Get()->put_Value(key.Get(), nullptr, value));
}

/// Which of its positions and times the frames of a channel image are given.
struct FrameLabels {
    bool tiles = false;
    bool origin = false;
    bool z = false;
    bool time = false;
    Bstr timeKey;

    explicit FrameLabels(const LifSetLayout& layout)
        : tiles(layout.sizeTiles > 0),
          origin(layout.originX != 0 || layout.originY != 0),
          z(layout.sizeZ > 1 && layout.stepZ != 0),
          time(layout.sizeT > 1 && layout.stepT > 0),
          timeKey(time ? Bstr(u"TimePoint") : Bstr())
    {
    }

    bool Any() const { return tiles || origin || z || time; }
};

/// The place of each frame in turn, counted as an odometer counts, since a division for each
/// axis of each frame costs more than labelling it.
class FramePlaces {
public:
    explicit FramePlaces(const LifSetLayout& layout)
        : layout_(layout), indices_(layout.frameAxes.size())
    {
    }

    const LifFramePlace& Current() const { return place_; }
    void Next();

private:
    void Set(const LifFrameAxis& axis, std::int32_t index);

    const LifSetLayout& layout_;
    std::vector<std::int32_t> indices_;
    LifFramePlace place_;
};

void FramePlaces::Set(const LifFrameAxis& axis, std::int32_t index)
{
    if (axis.kind == LifFrameAxisKind::Stack)
        place_.z = index;
    else if (axis.kind == LifFrameAxisKind::Time)
        place_.t = index;
    else
        place_.tile = index;
}

void FramePlaces::Next()
{
    for (std::size_t a = 0; a < indices_.size(); ++a) {
        const LifFrameAxis& axis = layout_.frameAxes[a];
        if (++indices_[a] < std::max(axis.count, 1)) {
            Set(axis, indices_[a]);
            return;
        }
        indices_[a] = 0;
        Set(axis, 0);
    }
}

void LabelFrame(const api::Frame& frame, const LifElement& element, const LifSetLayout& layout,
                const FrameLabels& labels, const LifFramePlace& place)
{
    if (labels.tiles && std::size_t(place.tile) < element.tiles.size()) {
        // A stage position beyond what micrometres can hold places the tile nowhere.
        const LifTile& tile = element.tiles[std::size_t(place.tile)];
        const double x = tile.x * kMicrometresPerMetre;
        const double y = tile.y * kMicrometresPerMetre;
        if (std::isfinite(x) && std::isfinite(y)) {
            frame.SetX(x);
            frame.SetY(y);
        }
    } else if (labels.origin) {
        frame.SetX(layout.originX);
        frame.SetY(layout.originY);
    }
    if (labels.z)
        frame.SetZ(place.z * layout.stepZ + layout.originZ);
    if (labels.time) {
        const double days = SecondsToDays(place.t * layout.stepT + layout.originT);
        SetAttribute(frame.Attributes(), labels.timeKey, Variant(days));
    }
}

/// A frame that is given nothing is not asked for: a set of many channels has many frames.
void LabelFrames(const api::Image& image, const LifElement& element, const LifSetLayout& layout)
{
    const FrameLabels labels(layout);
    if (!labels.Any())
        return;
    FramePlaces places(layout);
    for (std::int32_t f = 0; f < layout.planeCount; ++f, places.Next())
        LabelFrame(image.Frame(f), element, layout, labels, places.Current());
}

/// What the channel images of a set share, made once for them all: a sweep has many.
struct ChannelImageTexts {
    explicit ChannelImageTexts(std::u16string_view setName)
        : description(kLifChannelImageText, setName)
    {
    }

    /// With the label in place of the first conversion, the set's name in the second.
    LifTextPattern description;
    Bstr nameKey{u"ChannelName"};
    Bstr emissionKey{u"EmissionWavelength"};
    Bstr tintKey{u"Tint"};
};

void DescribeChannel(const api::Image& image, const ChannelImageTexts& texts,
                     const LifChannelLight& light, std::optional<LONG> tint,
                     std::u16string_view label)
{
    image.SetTitle(label);
    image.SetDescription(texts.description.With(label));
    const api::Attributes attributes = image.Attributes();
    SetAttribute(attributes, texts.nameKey, Variant(label));
    if (light.emission)
        SetAttribute(attributes, texts.emissionKey, Variant(*light.emission));
    if (tint) {
        image.DisplayChannels().As<api::DisplayTint>().SetTint(*tint);
        SetAttribute(attributes, texts.tintKey, Variant(*tint));
    }
}

/// The host's list of images, asked once for all the images of a set.
struct ImageLists {
    api::Images images;
    /// Of images over a storage; only for frames read on demand.
    api::ImagesEx overStorage;
};

api::Image CreateImage(const LifSet& lif, const SetImageMaking& making, const ImageLists& lists,
                       const std::shared_ptr<LifFrameReader>& reader, std::int32_t channel,
                       const std::u16string& name, const api::PixelType& type)
{
    const LifSetLayout& layout = lif.Layout();
    if (!lists.overStorage)
        return lists.images.Add(name, layout.sizeX, layout.sizeY, layout.planeCount, Variant(type),
                                making.flags);
    const auto storage = Make<CHxImageSetStorage>(CLSID_HxImageSetFileLif);
    storage->SetFrameGeometry(layout.sizeX, layout.sizeY, layout.planeCount, type);
    storage->SetSourceObject(ComPtr<IUnknown>(making.plugin), reader, channel);
    storage->AnswerFailedReadsAsStorageCodes();
    return lists.overStorage.AddOverStorage(name, layout.sizeX, layout.sizeY, layout.planeCount,
                                            Variant(type), making.flags,
                                            static_cast<IHxImageStorage*>(storage.Get()));
}

} // namespace

std::vector<api::Image> CreateLifChannelImages(const api::ImageSet& set, const LifSet& lif,
                                               const SetImageMaking& making,
                                               const std::shared_ptr<LifFrameReader>& reader)
{
    const LifSetLayout& layout = lif.Layout();
    // Images read at once are made whole first, so their planes must all be there.
    const LifPlanesInFile inFile = (making.flags & hxicfFramesOnDemand) != 0
                                       ? LifPlanesInFile::AllButTheLast
                                       : LifPlanesInFile::All;
    CheckLifPlanes(lif.Element(), layout, lif.block, lif.file->Size(), inFile);
    const api::SpatialCalib calibration = CalibrationOf(lif, making);
    const std::vector<LifChannelLight> lights = LifChannelLights(lif.Element(), layout);
    const std::vector<std::optional<LONG>> tints = LifChannelTints(lif.Element(), layout, lights);
    PixelTypes types(layout.colorModel);
    const ChannelPlaces places(layout);
    const ChannelImageTexts texts(lif.name);
    ImageLists lists{.images = making.engine.Images()};
    if (making.flags & hxicfFramesOnDemand)
        lists.overStorage = lists.images.As<api::ImagesEx>();
    std::vector<api::Image> images;
    for (std::int32_t c = 0; c < layout.channelCount; ++c) {
        const std::u16string_view label = lif.labels[std::size_t(c)];
        const api::PixelType& type = types.Of(layout.BitsOf(c));
        const api::Image image =
            CreateImage(lif, making, lists, reader, c, ChannelImageName(lif.name, label), type);
        images.push_back(image);
        DescribeChannel(image, texts, lights[std::size_t(c)], tints[std::size_t(c)], label);
        if (calibration)
            image.SetSpatialCalibration(calibration);
        places.Place(set, image, c);
        LabelFrames(image, lif.Element(), layout);
    }
    return images;
}

} // namespace hx::imagesets
