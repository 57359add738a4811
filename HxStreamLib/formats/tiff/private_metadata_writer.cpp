/*
 * Gathers what the host knows about one frame and puts it into the directory that the writer has
 * open. WritePrivateMetadata drives the rest in turn: time and stage, the frame's attributes, the
 * pseudo-colours and, at image level, the image's own attributes. Attributes are looked up by
 * name, through FieldOf for the record encoders, which call it back for their fields, and through
 * RealOf for tags of bare numbers. An absent attribute comes back as nullopt, so its tag is left
 * out or its field reaches the encoder empty.
 */
#include "HxStreamLib/formats/tiff/private_metadata_writer.h"

#include "HxStreamLib/core/instrument_settings.h"
#include "common/tiff/date_time.h"
#include "common/tiff/info_records.h"
#include "common/tiff/private_tags.h"
#include "common/tiff/pseudo_color_record.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/pseudo_color.h"
#include "platform/text/encoding.h"

namespace hx::stream {
namespace {

using tiff::FieldKind;
using tiff::FieldValue;
using tiff::TiffTagEntry;

/// An attribute that is no text leaves its field empty, but one that is no number fails the write.
std::optional<FieldValue> FieldOf(const api::Attributes& attributes, std::u16string_view name,
                                  FieldKind kind)
{
    if (!attributes.HasValue(name))
        return std::nullopt;
    const Variant value = attributes.Value(name);
    if (kind == FieldKind::Integer)
        return value.As<std::int32_t>();
    if (kind == FieldKind::Real)
        return value.As<double>();
    std::optional<FieldValue> text;
    // The assignment comes last, so a conversion that throws leaves `text` empty; the result of
    // ToHResult is dropped on purpose.
    ToHResult([&] { text = ToWindows1252(value.As<std::u16string>()); });
    return text;
}

std::optional<double> RealOf(const api::Attributes& attributes, std::u16string_view name)
{
    return attributes.HasValue(name) ? std::optional(attributes.Value(name).As<double>())
                                     : std::nullopt;
}

void WriteTimeAndStage(tiff::TiffWriter& file, const api::Frame& frame)
{
    // A DATE of 0, midnight of 30 December 1899, counts as no time.
    if (const DATE time = frame.Time(); time != 0)
        file.SetField(TIFFTAG_DATETIME, tiff::FormatTiffDateTime(time).c_str());
    if (frame.HasXY())
        file.Tags().SetPrivate(hxttXYPOSITION, TiffTagEntry::OfDoubles({frame.X(), frame.Y()}));
    if (frame.HasZ())
        file.Tags().SetPrivate(hxttZPOSITION, TiffTagEntry::OfDoubles({frame.Z()}));
}

void WriteOptics(tiff::DirectoryTags& tags, const api::Attributes& attributes)
{
    const std::optional<double> emission = RealOf(attributes, u"EmissionWavelength");
    const std::optional<double> aperture = RealOf(attributes, u"NumericalAperture");
    const std::optional<double> index = RealOf(attributes, u"RefractiveIndex");
    // The tag holds three numbers told apart by position alone, so one known value is enough to
    // write all three. An aperture of 1.4 alone gives {kNoLensValue, 1.4, kNoLensValue}.
    if (emission || aperture || index) {
        tags.SetPrivate(hxttLENS, TiffTagEntry::OfDoubles({emission.value_or(tiff::kNoLensValue),
                                                           aperture.value_or(tiff::kNoLensValue),
                                                           index.value_or(tiff::kNoLensValue)}));
    }
    // FieldOf gives a std::string for FieldKind::Text, which is what std::get relies on; another
    // kind here would make it throw.
    if (const auto channel = FieldOf(attributes, u"ChannelName", FieldKind::Text))
        tags.SetPrivate(hxttCHANNEL, TiffTagEntry::OfText(std::get<std::string>(*channel)));
    if (const std::optional<double> excitation = RealOf(attributes, u"ExcitationWavelength"))
        tags.SetPrivate(hxttEXWAVELENGTH, TiffTagEntry::OfDoubles({*excitation}));
}

void WriteFrameAttributes(tiff::DirectoryTags& tags, const api::Attributes& attributes,
                          bool imageLevel)
{
    // Without this, a frame that has no attributes would still get records, with nothing in their
    // fields.
    if (attributes.Count() == 0)
        return;
    // bind_front keeps its own copy of `attributes` and leaves the name and the kind for the
    // encoder to supply.
    const tiff::ValueSource source = std::bind_front(FieldOf, attributes);
    // This record is written at image level only, yet draws on the frame's attributes, not on the
    // image's.
    if (imageLevel)
        tags.SetPrivate(hxttIMAGE_INFO2, tiff::EncodeCaptureInfo(source));
    tags.SetPrivate(hxttFRAME_INFO, tiff::EncodeFrameInfo(source));
    WriteOptics(tags, attributes);
    if (const std::optional<double> time = RealOf(attributes, u"TimePoint"))
        tags.SetPrivate(hxttTIMEPOINT, TiffTagEntry::OfDoubles({*time}));
}

void WriteImageInfo(tiff::DirectoryTags& tags, const api::Image& image)
{
    const api::Attributes attributes = image.Attributes();
    const LONG tint = image.DisplayChannels().As<api::DisplayTint>().Tint();
    // The tint of the display channels goes before an attribute named Tint, which is asked for
    // only when the channels have hxTintNone.
    const auto source = [&](std::u16string_view name, FieldKind kind) -> std::optional<FieldValue> {
        if (name == u"Tint" && tint != hxTintNone)
            return tint;
        return FieldOf(attributes, name, kind);
    };
    tags.SetPrivate(hxttIMAGE_INFO, tiff::EncodeImageInfo(source));
}

void WriteLightFieldSettings(tiff::DirectoryTags& tags, const api::Attributes& attributes)
{
    std::string text;
    // Each setting becomes a line of its own: a name "Gain" with value "2" and unit "dB" gives
    // "Gain=2 | dB \r\n", and without a unit "Gain=2 \r\n".
    for (const auto& [name, value, unit] : InstrumentSettings(attributes))
        text += name + '=' + value + (unit.empty() ? "" : " | " + unit) + " \r\n";
    if (!text.empty())
        tags.SetPrivate(hxttLightFieldSettings, TiffTagEntry::OfText(text));
}

tiff::PseudoColorRecord RecordOf(const api::PseudoColor& colors)
{
    // `range` has to start with a value, since GetRange below writes through the optional.
    tiff::PseudoColorRecord record{
        .mode = colors.Mode(),
        .count = colors.Count(),
        .startColor = colors.StartColor(),
        .endColor = colors.EndColor(),
        .range = tiff::ColorRange(),
        .viewerStyle = colors.ViewerStyle(),
        .viewerFlag = colors.ViewerFlag(),
    };
    colors.GetRange(record.range->low, record.range->high);
    // Only a table has entries; in other modes the list stays empty, whatever the count says.
    for (LONG i = 0; record.mode == hxpmTable && i < record.count; ++i) {
        tiff::ColorEntry& entry = record.entries.emplace_back();
        entry.color = colors.GetEntry(i, entry.range.low, entry.range.high);
    }
    return record;
}

} // namespace

void WritePrivateMetadata(tiff::TiffWriter& file, const api::Image& image, LONG frameIndex,
                          bool imageLevel)
{
    tiff::DirectoryTags& tags = file.Tags();
    const api::Frame frame = image.Frame(frameIndex);
    WriteTimeAndStage(file, frame);
    WriteFrameAttributes(tags, frame.Attributes(), imageLevel);

    // Pseudo-colours of the image go before those of the frame, and are repeated in each directory
    // written, whether or not it is at image level.
    const api::PseudoColor ofImage = image.PseudoColor();
    if (const api::PseudoColor colors = ofImage ? ofImage : frame.PseudoColor())
        tags.SetPrivate(hxttPseudoColor, tiff::EncodePseudoColor(RecordOf(colors)));

    if (imageLevel) {
        WriteImageInfo(tags, image);
        WriteLightFieldSettings(tags, image.Attributes());
    }
}

} // namespace hx::stream
