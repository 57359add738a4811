/*
 * Fills a host image from the tags of its first directory and leaves in the shared state what
 * later frames need. ReadImageMetadata runs the steps in a fixed order, because texts and date go
 * into the state before the calibration and the frame metadata use them. Texts, resolution, date,
 * ranges, spatial calibration and palette tint are read for any file; optics, capture records and
 * intensity calibration only for files with the own-file marker and no properties tag. Values that
 * a directory lacks are mostly skipped, so the image keeps what it had.
 */
#include "imagesets/HxImageSetFileTifLib/tiff/image_metadata.h"

#include "common/tiff/date_time.h"
#include "common/tiff/image_values.h"
#include "common/tiff/info_records.h"
#include "common/tiff/private_tags.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/pixel_type.h"
#include "platform/base/numeric.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"

namespace hx::tifset {
namespace {

constexpr double kCentimetresPerInch = 2.54;

void SetTexts(const tiff::DirectoryTags& tags, MetadataState& state, const api::Image& image,
              const api::Attributes& attributes)
{
    if (const std::string_view title = tags.Text(TIFFTAG_DOCUMENTNAME); !title.empty())
        image.SetTitle(FromWindows1252(title));
    if (const std::string_view text = tags.Text(TIFFTAG_IMAGEDESCRIPTION); !text.empty()) {
        // The state keeps the bytes as the file has them, for the calibration reader, while the
        // image gets converted text. A directory without a description leaves the previous one in
        // the state.
        state.description = text;
        image.SetDescription(FromWindows1252(text));
    }
    tiff::SetAuthorValues(tags, image, attributes);
}

/// Dots per inch are truncated, as they always were.
void SetResolution(const PlaneLayout& layout, const api::Image& image)
{
    if (layout.xResolution <= 0)
        return;
    // Pixels per centimetre become dots per inch: 100 gives 254, and 118.11 gives 299.9994, which
    // is set as 299. A missing vertical resolution takes the horizontal one, so that the pixels
    // count as square.
    const double factor = layout.resolutionInCentimetres ? kCentimetresPerInch : 1;
    const double x = layout.xResolution * factor;
    const double y = layout.yResolution * factor;
    image.SetDotsPerInchX(Truncate(x));
    image.SetDotsPerInchY(Truncate(y > 0 ? y : x));
}

// Takes the first date that is not 0: the one already in the state, the directory's date tag, then
// the file's last write time. A tag that converts to 0 counts as missing. The result stays in the
// state, so later directories keep the first date found, and ReadFrameMetadata uses it for frames
// without a date.
void SetDate(const MetadataSource& source, MetadataState& state, const api::Image& image)
{
    if (state.imageDate == 0) {
        if (const std::string_view text = source.tags.Text(TIFFTAG_DATETIME); !text.empty())
            state.imageDate = tiff::TiffDateTimeToDate(text);
    }
    if (state.imageDate == 0) {
        const std::optional<FILETIME> written = LastWriteTime(source.path);
        state.imageDate = written ? DateFromFileTime(*written).value_or(0) : 0;
    }
    if (state.imageDate != 0)
        image.SetDate(hxiiWholeImage, state.imageDate);
}

/// The display levels of a floating-point image are parts of its value range, which only its
/// pixels give where no tag does: the range is asked for only then, so that no frame is read
/// before it is shown.
void SetRanges(const MetadataSource& source, const api::Image& image)
{
    const bool isFloat = source.layout.numberKind == 2;
    if (const auto range = tiff::DecodeFloatRangeOfAnyForm(source.tags.Private(hxttFLOATRANGETAG));
        range && isFloat) {
        // The tag's range is set before RangeMinimum and RangeMaximum are asked for below; the
        // other way round, the levels would not be computed from it.
        image.SetRangeMinimum(range->minimum);
        image.SetRangeMaximum(range->maximum);
    }
    // This first call only finds out whether the tags give levels at all, which needs no value
    // range. For integers its result is final; for floats it is computed again with the real
    // range.
    std::optional<std::pair<double, double>> levels = tiff::DisplayLevels(source.tags, false, 0, 0);
    if (!levels)
        return;
    if (isFloat)
        levels = tiff::DisplayLevels(source.tags, true, image.RangeMinimum(), image.RangeMaximum());
    const api::DisplayRange display = image.DisplayRange();
    display.SetBlack(levels->first);
    display.SetWhite(levels->second);
}

void SetOptics(const tiff::DirectoryTags& tags, const api::Attributes& attributes)
{
    tiff::SetLensValues(tags, attributes);
    // A name of any length is kept whole.
    if (const auto name = tags.Private(hxttCHANNEL).Text())
        attributes.SetValue(u"ChannelName", u"", Variant(FromWindows1252(*name)));
    // A tag of another type writes no attribute, whereas a double tag without a value writes 0.
    if (tags.TypeOf(hxttEXWAVELENGTH) == TIFF_DOUBLE) {
        const std::vector<double> excitation = tags.Private(hxttEXWAVELENGTH).Doubles(1);
        attributes.SetValue(u"ExcitationWavelength", u"",
                            Variant(excitation.empty() ? 0.0 : excitation[0]));
    }
}

// Writes the capture values of the image record, or of the frame record when the image has none.
// From a frame record the four settings below are left out, since they hold for one frame only and
// SetFrameRecord writes them there. From an image record they are written here and flagged in the
// state.
void SetCaptureRecord(const tiff::DirectoryTags& tags, MetadataState& state,
                      const api::Attributes& attributes)
{
    constexpr std::u16string_view kWholeImageSettings[] = {u"CaptureExposure", u"CaptureGain",
                                                           u"CaptureOffset", u"CaptureGamma"};
    std::optional<tiff::FrameInfo> record = tiff::DecodeFrameInfo(tags.Private(hxttIMAGE_INFO2));
    const bool wholeImage = record.has_value();
    if (!record)
        record = tiff::DecodeFrameInfo(tags.Private(hxttFRAME_INFO));
    if (!record)
        return;
    for (const auto& [name, value] : record->capture) {
        const auto setting = std::ranges::find(kWholeImageSettings, name);
        if (setting != std::end(kWholeImageSettings)) {
            if (!wholeImage)
                continue;
            state.imageCaptureSettings[setting - std::begin(kWholeImageSettings)] = true;
        }
        attributes.SetValue(name, u"", tiff::AttributeValue(value));
    }
}

void SetTableTint(const tiff::DirectoryTags& tags, const api::Image& image,
                  const api::Attributes& attributes)
{
    // The image's table is preferred; the frame's table is looked at only when the first is empty.
    ByteSpan table = tags.Private(hxttIMAGETINTLUT).ByteValues();
    if (table.empty())
        table = tags.Private(hxttFRAMETINTLUT).ByteValues();
    if (const std::optional<LONG> tint = tiff::TableTint(table))
        tiff::SetImageTint(image, attributes, *tint);
}

} // namespace

void ReadImageMetadata(const MetadataSource& source, MetadataState& state, const api::Image& image)
{
    const tiff::DirectoryTags& tags = source.tags;
    // The flags describe the record of this directory alone, so they are cleared first.
    // Description, stage offsets and date are meant to carry over and are not.
    state.imageCaptureSettings = {};
    const api::Attributes attributes = image.Attributes();
    const bool own = tiff::HasOwnFileMarker(tags);

    SetTexts(tags, state, image, attributes);
    SetResolution(source.layout, image);
    SetDate(source, state, image);
    SetRanges(source, image);
    // Starting from the stored offsets keeps them when the calibration reader sets none, as with a
    // description under 10 characters.
    StageOffsets offsets{state.stageOffsetX, state.stageOffsetY};
    if (const api::SpatialCalib calibration =
            ReadSpatialCalibration(source.host, tags, source.path, state.description, offsets))
        image.SetSpatialCalibration(calibration);
    state.stageOffsetX = offsets.x;
    state.stageOffsetY = offsets.y;
    if (source.layout.paletteTint != -1)
        image.DisplayChannels().As<api::DisplayTint>().SetTint(source.layout.paletteTint);

    if (!own) {
        // Offsets from the description go to frame 0 here, before ReadFrameMetadata, so that a
        // stage position in the directory's own tags overrides them.
        if (state.stageOffsetX != 0 || state.stageOffsetY != 0) {
            const api::Frame first = image.Frames({}).Item(0);
            first.SetX(state.stageOffsetX);
            first.SetY(state.stageOffsetY);
        }
    } else if (tags.Private(hxttProperties).data.empty()) {
        SetOptics(tags, attributes);
        SetCaptureRecord(tags, state, attributes);
        // The record comes first because its tint wins: the tint table of a grey image is
        // consulted only when the record gave none.
        const bool tinted = tiff::SetImageRecordValues(tags, image, attributes);
        if (source.layout.colourModel == 1 && !tinted)
            SetTableTint(tags, image, attributes);
        if (const api::IntensityCalib intensity =
                ReadIntensityCalibration(source.host, tags, source.path))
            image.SetIntensityCalibration(intensity);
    }
    // This comes last because it reads the date and the capture flags that the steps above put
    // into the state.
    ReadFrameMetadata(tags, state, image, 0);
}

} // namespace hx::tifset
