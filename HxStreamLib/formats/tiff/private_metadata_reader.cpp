/*
 * Carries the private tags of one TIFF directory over to an image and one of its frames. Read
 * first sets the image's attributes, if asked to, and collects the optical values apart. Then it
 * sets the frame's position and values, finds the colours, and applies dye and lens last, since
 * the colour tags may still supply a tint. Where several tags hold an optical value, the first one
 * read wins. colors_ and definition_ outlive a call, so that successive frames with equal colours
 * share one object.
 */
#include "HxStreamLib/formats/tiff/private_metadata_reader.h"

#include "common/tiff/info_records.h"
#include "common/tiff/private_tags.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/optics.h"
#include "interfaces/host/pixel_type.h"
#include "platform/com/activation.h"
#include "platform/text/encoding.h"

#include <algorithm>

namespace hx::stream {
namespace {

using tiff::RecordValues;

constexpr std::size_t kLongestChannelTag = 256;

/// A camera may change these from frame to frame.
constexpr std::u16string_view kFrameCaptureValues[] = {u"CaptureExposure", u"CaptureGain",
                                                       u"CaptureOffset", u"CaptureGamma"};

/// The values that reach the image through its dye and its lens. Several tags may hold each.
struct Optics {
    std::optional<std::string> channel;
    std::optional<double> emission;
    std::optional<double> excitation;
    std::optional<double> magnification;
    std::optional<double> aperture;
    std::optional<double> refractiveIndex;
    std::optional<LONG> tint;
};

// Gives an empty wrapper where the object cannot be created. ApplyDye and ApplyLens then write
// plain attributes instead.
template <class Wrapper>
Wrapper TryCreate(REFCLSID clsid)
{
    Wrapper object;
    ToHResult([&] { object = Wrapper::Query(CreateObject(clsid)); });
    return object;
}

Variant ToVariant(const tiff::FieldValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return FromWindows1252(*text);
    if (const auto* integer = std::get_if<std::int32_t>(&value))
        return *integer;
    return std::get<double>(value);
}

void SetAll(const api::Attributes& attributes, const RecordValues& values)
{
    for (const auto& [name, value] : values)
        attributes.SetValue(name, u"", ToVariant(value));
}

template <class T>
void SetIfKnown(const api::Attributes& attributes, std::u16string_view name,
                const std::optional<T>& value)
{
    if (value)
        attributes.SetValue(name, u"", ToVariant(*value));
}

/// Removes a value from the list. It becomes known unless an earlier tag has given it.
template <class T>
void Learn(std::optional<T>& known, RecordValues& values, std::u16string_view name)
{
    // Taken out even if already known; otherwise SetAll would write it as a plain attribute as
    // well.
    const std::optional<tiff::FieldValue> value = tiff::TakeValue(values, name);
    if (value && !known)
        known = std::get<T>(*value);
}

Optics TakeOptics(RecordValues& values)
{
    Optics optics;
    Learn(optics.channel, values, u"ChannelName");
    Learn(optics.emission, values, u"EmissionWavelength");
    Learn(optics.excitation, values, u"ExcitationWavelength");
    Learn(optics.magnification, values, u"Magnification");
    Learn(optics.aperture, values, u"NumericalAperture");
    Learn(optics.refractiveIndex, values, u"RefractiveIndex");
    Learn(optics.tint, values, u"Tint");
    return optics;
}

void ReadOpticsTags(const tiff::DirectoryTags& tags, Optics& optics)
{
    if (const std::vector<double> lens = tags.Private(hxttLENS).Doubles(3); !lens.empty()) {
        const auto learn = [](std::optional<double>& known, double value) {
            // Values up to kNoLensValue count as not given and leave the place open for a later
            // tag.
            if (!known && value > tiff::kNoLensValue)
                known = value;
        };
        learn(optics.emission, lens[0]);
        learn(optics.aperture, lens[1]);
        learn(optics.refractiveIndex, lens[2]);
    }
    const tiff::TiffTagEntry& channel = tags.Private(hxttCHANNEL);
    if (!optics.channel && channel.Count() <= kLongestChannelTag)
        optics.channel = channel.Text();
    const std::vector<double> excitation = tags.Private(hxttEXWAVELENGTH).Doubles(1);
    if (!optics.excitation && !excitation.empty())
        optics.excitation = excitation[0];
}

/// Gives the image its attributes. The optics are returned, and `capture` keeps what was set.
Optics ReadImageLevel(const tiff::DirectoryTags& tags, const api::Attributes& attributes,
                      RecordValues& capture)
{
    RecordValues values =
        tiff::DecodeImageInfo(tags.Private(hxttIMAGE_INFO)).value_or(RecordValues());
    // Comes before SetAll, as ApplyDye and ApplyLens decide later where these values go.
    Optics optics = TakeOptics(values);
    SetAll(attributes, values);

    // hxttIMAGE_INFO2 is preferred; the frame's own record stands in where it does not decode.
    auto record = tiff::DecodeFrameInfo(tags.Private(hxttIMAGE_INFO2));
    if (!record)
        record = tiff::DecodeFrameInfo(tags.Private(hxttFRAME_INFO));
    if (record) {
        // Read hands this list to ReadFrameLevel, which leaves out the capture values that the
        // image already has.
        capture = std::move(record->capture);
        Learn(optics.magnification, capture, u"Magnification");
        SetAll(attributes, capture);
    }
    // Comes last, so that these tags fill only what the records left open.
    ReadOpticsTags(tags, optics);
    return optics;
}

void ReadFrameLevel(const tiff::DirectoryTags& tags, const api::Frame& frame, RecordValues onImage)
{
    const tiff::StagePosition stage = tiff::ReadStagePosition(tags);
    // X and Y are set only as a pair; Z stands alone.
    if (stage.x && stage.y) {
        frame.SetX(*stage.x);
        frame.SetY(*stage.y);
    }
    if (stage.z)
        frame.SetZ(*stage.z);

    const api::Attributes attributes = frame.Attributes();
    SetIfKnown(attributes, u"TimePoint", tiff::DecodeTimePoint(tags.Private(hxttTIMEPOINT)));
    auto record = tiff::DecodeFrameInfo(tags.Private(hxttFRAME_INFO));
    if (!record)
        return;
    SetAll(attributes, record->frame);
    for (const std::u16string_view name : kFrameCaptureValues) {
        // A value set on the image is not repeated on the frame. If the image got CaptureGain in
        // this call, the frame gets at most the other three; without the image level onImage is
        // empty, and the frame gets all four that its record holds.
        if (!tiff::TakeValue(onImage, name))
            SetIfKnown(attributes, name, tiff::TakeValue(record->capture, name));
    }
}

void ApplyDye(const Optics& optics, const api::Image& image)
{
    if (!optics.emission && !optics.excitation && !optics.tint)
        return SetIfKnown(image.Attributes(), u"ChannelName", optics.channel);

    const auto dyes = TryCreate<api::DyeList>(CLSID_HxDyeList);
    // The dye is looked up by channel name, or by a fixed name where there is none. Without a list
    // or a dye, the attributes below take the values.
    if (const api::Dye dye =
            dyes ? dyes.Find(FromWindows1252(optics.channel.value_or("$$tmpDye$$"))) : nullptr) {
        if (optics.emission)
            dye.SetEmission(*optics.emission);
        if (optics.excitation)
            dye.SetExcitation(*optics.excitation);
        // The tint goes into the dye only for a grey image, and Apply is told whether it did.
        const bool tinted = optics.tint && image.ColorClass() == hxpcGray;
        if (tinted)
            dye.SetColor(*optics.tint);
        return dye.Apply(image, tinted);
    }

    const api::Attributes attributes = image.Attributes();
    SetIfKnown(attributes, u"EmissionWavelength", optics.emission);
    SetIfKnown(attributes, u"ExcitationWavelength", optics.excitation);
    SetIfKnown(attributes, u"Tint", optics.tint);
    SetIfKnown(attributes, u"ChannelName", optics.channel);
    // No dye carries the tint here, so it is set on the display channels directly.
    if (optics.tint)
        image.DisplayChannels().As<api::DisplayTint>().SetTint(*optics.tint);
}

void ApplyLens(const Optics& optics, const api::Image& image)
{
    if (!optics.emission && !optics.aperture && !optics.refractiveIndex)
        return;

    const auto lenses = TryCreate<api::LensList>(CLSID_HxLensList);
    if (const api::Lens lens =
            lenses ? lenses.Find(FromWindows1252(optics.channel.value_or("$$tmpLens$$")))
                   : nullptr) {
        if (optics.magnification)
            lens.SetMagnification(*optics.magnification);
        if (optics.refractiveIndex)
            lens.SetRefractiveIndex(*optics.refractiveIndex);
        if (optics.aperture)
            lens.SetNumericalAperture(*optics.aperture);
        return lens.Apply(image);
    }

    const api::Attributes attributes = image.Attributes();
    SetIfKnown(attributes, u"Magnification", optics.magnification);
    SetIfKnown(attributes, u"RefractiveIndex", optics.refractiveIndex);
    SetIfKnown(attributes, u"NumericalAperture", optics.aperture);
}

/// The steps of the table are the values of an 8-bit image, and share the range of any other.
tiff::PseudoColorRecord DefinitionOf(const tiff::ColorTable& table, const api::Image& image)
{
    // A linear table needs no entries: its first and last colours define the ramp.
    if (tiff::IsLinearLut(table))
        return {.mode = hxpmRamp, .startColor = table.front(), .endColor = table.back()};

    const bool byValue = image.PixelType().BitsPerPixel() == 8;
    const double lowest = image.RangeMinimum();
    const double step = (image.RangeMaximum() - lowest) / double(table.size());
    tiff::PseudoColorRecord definition{.mode = hxpmTable};
    for (double i = 0; const std::int32_t color : table) {
        // With a range of 0 to 512 and 256 colours a step is 2, so entry 3 covers 6 to 8. In an
        // 8-bit image entry 3 is the value 3 alone.
        const tiff::ColorRange share{lowest + i * step, lowest + (i + 1) * step};
        definition.entries.push_back({byValue ? tiff::ColorRange{i, i} : share, color});
        ++i;
    }
    return definition;
}

api::PseudoColor MakeColors(const tiff::PseudoColorRecord& definition)
{
    // Unlike in TryCreate, a failure here is passed on to the caller.
    const auto colors = api::PseudoColor::Query(CreateObject(CLSID_HxPseudoColor));
    if (definition.mode != hxpmTable) {
        colors.SetCount(definition.count);
        colors.SetStartColor(definition.startColor);
        colors.SetEndColor(definition.endColor);
        colors.SetMode(definition.mode);
    }
    for (const auto& [range, color] : definition.entries)
        colors.AddEntry(range.low, range.high, color);
    if (definition.viewerStyle)
        colors.SetViewerStyle(*definition.viewerStyle);
    if (definition.viewerFlag)
        colors.SetViewerFlag(*definition.viewerFlag);
    if (definition.range)
        colors.SetRange(definition.range->low, definition.range->high);
    return colors;
}

} // namespace

void PrivateMetadataReader::Read(const tiff::DirectoryTags& tags, const api::Image& image,
                                 LONG frameIndex, bool imageLevel)
{
    RecordValues onImage;
    Optics optics = imageLevel ? ReadImageLevel(tags, image.Attributes(), onImage) : Optics();
    const api::Frame frame = image.Frame(frameIndex);
    ReadFrameLevel(tags, frame, std::move(onImage));

    // ReadColors returns a tint only if none is known, so this never replaces one from the
    // records.
    if (const std::optional<LONG> tint = ReadColors(tags, image, optics.tint.has_value()))
        optics.tint = tint;
    // Colours of an earlier call stay in use for this frame where its directory brings no others.
    if (colors_)
        frame.SetPseudoColor(colors_);
    // Without the image level, a tint from ReadColors is all that the optics can hold; if there is
    // none either, both calls set nothing.
    ApplyDye(optics, image);
    ApplyLens(optics, image);
}

std::optional<LONG> PrivateMetadataReader::ReadColors(const tiff::DirectoryTags& tags,
                                                      const api::Image& image, bool hasTint)
{
    // A pseudo-colour record rules out the two tables, even if it does not decode.
    if (const tiff::TiffTagEntry& record = tags.Private(hxttPseudoColor);
        tiff::IsPseudoColorTag(record)) {
        if (auto definition = tiff::DecodePseudoColor(record))
            UseColors(std::move(*definition), false);
        return std::nullopt;
    }

    const tiff::TiffTagEntry* tag = &tags.Private(hxttPSEUDOCOLORLUT);
    auto table = tiff::DecodeColorTable(*tag, tiff::TableOrder::Interleaved);
    const bool isTint = !table;
    if (isTint) {
        tag = &tags.Private(hxttFRAMETINTLUT);
        table = tiff::DecodeColorTable(*tag, tiff::TableOrder::Planar);
    }
    if (!table || !tiff::IsUsedColorTable(*tag))
        return std::nullopt;
    // The last colour of a tint table stands for the whole table. If a tint is known already, the
    // table is used as pseudo-colours instead.
    if (isTint && !hasTint)
        return table->back();
    UseColors(DefinitionOf(*table, image), true);
    return std::nullopt;
}

void PrivateMetadataReader::UseColors(tiff::PseudoColorRecord definition, bool activatePrevious)
{
    // Equal colours keep the object, so a run of frames with one table creates it once.
    if (colors_ && definition == definition_)
        return;
    // Empties colors_ first. If MakeColors throws, the next call finds no object and builds anew,
    // though definition_ is still the old one.
    DropColors(activatePrevious);
    colors_ = MakeColors(definition);
    definition_ = std::move(definition);
}

void PrivateMetadataReader::DropColors(bool activate)
{
    // The flag goes to the outgoing object, not to the new one: true when a table replaces it,
    // false when a pseudo-colour record does. With no object yet, nothing happens.
    if (const api::PseudoColor colors = std::exchange(colors_, nullptr))
        colors.SetActive(activate);
}

} // namespace hx::stream
