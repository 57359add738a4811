/*
 * Turns the tags of a directory into a stream's metadata and calibrations. ReadTiffMetadata takes
 * the texts, resolution, ranges and date, while the other three functions are different sources of
 * calibration. CalibrateFromResolution gives way to a spatial calibration that is already there,
 * so it belongs after ReadOwnCalibrations and ApplyPixelSize.
 */
#include "HxStreamLib/formats/tiff/tiff_header.h"

#include "HxStreamLib/core/settings.h"
#include "common/tiff/date_time.h"
#include "common/tiff/private_tags.h"
#include "platform/base/numeric.h"
#include "platform/storage/compound_storage.h"
#include "platform/storage/persist.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <cmath>

namespace hx::stream {
namespace {

constexpr LONG kDefaultDotsPerInch = 100;
constexpr double kCentimetersPerInch = 2.54;
constexpr double kMicrometersPerInch = 25400;
/// Anything finer has come from a microscope, where nobody measures in inches.
constexpr LONG kFinestPrintResolution = 10000;

bool IsMetric(const tiff::DirectoryTags& tags)
{
    return tags.Field<std::uint16_t>(TIFFTAG_RESOLUTIONUNIT) == RESUNIT_CENTIMETER;
}

LONG DotsPerInch(const tiff::DirectoryTags& tags, std::uint32_t tag)
{
    // A resolution of 40 per centimetre makes 101.6 per inch, of which a whole number is kept.
    // Zero and negative results give way to the default.
    const LONG dots = Saturate(tags.Field<float>(tag) * (IsMetric(tags) ? kCentimetersPerInch : 1));
    return dots > 0 ? dots : kDefaultDotsPerInch;
}

void TakeText(const tiff::DirectoryTags& tags, std::uint32_t tag, std::u16string& text)
{
    if (const std::string_view stored = tags.Text(tag); !stored.empty())
        text = FromWindows1252(stored);
}

void ReadRanges(const tiff::DirectoryTags& tags, bool isFloat, StreamMetadata& metadata)
{
    // The value range has to be settled first, because the display levels of floating-point images
    // are scaled by it below.
    ValueRange& values = metadata.valueRange;
    if (const auto range = tiff::DecodeFloatRange(tags.Private(hxttFLOATRANGETAG));
        range && isFloat)
        values = {range->minimum, range->maximum};

    const auto shown = tiff::DecodeDisplayRange(tags.Private(hxttDISPRANGETAG));
    if (!shown)
        return;
    // Without a value range, floating-point levels are spread over 0 to 255.
    const ValueRange span = values.IsSet() ? values : ValueRange{0, UINT8_MAX};
    const auto value = [&](double level) {
        // Floating-point images store their levels as 16-bit fractions of the span: with values
        // from -1 to 1, level 13107 gives 13107 * 2 / 65535 - 1 = -0.6. Other images store the
        // level itself.
        return isFloat ? level * (span.maximum - span.minimum) / UINT16_MAX + span.minimum : level;
    };
    metadata.displayRange = {value(shown->low), value(shown->high)};
    metadata.rangeIsSigned = shown->isSigned;
}

/// What a calibration saves is its host's affair, so another host's may well fail to load.
bool TryLoad(IUnknown* calibration, const tiff::TiffTagEntry& saved)
{
    return SUCCEEDED(
        ToHResult([&] { LoadFromBytes(*Query<IPersistStorage>(calibration), saved.data); }));
}

void ApplyScale(const tiff::ScaleRecord& scale, StreamCalibrations& calibrations)
{
    // The caller has just dropped the spatial calibration, so the pixel size is set before
    // Spatial() is asked for; name, origin and angle are set only if that gives an object.
    calibrations.SetPixelSize(scale.scaleX, scale.scaleY, FromWindows1252(scale.unit));
    if (const api::SpatialCalib& spatial = calibrations.Spatial()) {
        spatial.SetName(FromWindows1252(scale.name));
        spatial.SetOriginX(scale.originX);
        spatial.SetOriginY(scale.originY);
        spatial.SetAngle(scale.angle);
    }
}

} // namespace

void ReadTiffMetadata(const tiff::DirectoryTags& tags, const FileLayout& layout,
                      StreamMetadata& metadata)
{
    TakeText(tags, TIFFTAG_DOCUMENTNAME, metadata.title);
    TakeText(tags, TIFFTAG_IMAGEDESCRIPTION, metadata.comments);
    TakeText(tags, TIFFTAG_ARTIST, metadata.artist);
    TakeText(tags, TIFFTAG_COPYRIGHT, metadata.rights);
    if (const std::optional<tiff::TiffTagEntry> packet = tags.Get(TIFFTAG_XMLPACKET))
        metadata.xmpPacket = UpToNul(AsText(packet->data));

    metadata.dotsPerInchX = DotsPerInch(tags, TIFFTAG_XRESOLUTION);
    metadata.dotsPerInchY = DotsPerInch(tags, TIFFTAG_YRESOLUTION);
    ReadRanges(tags, IsFloatingPoint(layout.dataType), metadata);
    // A date that is already there goes before that of the tag; 0 means none.
    if (metadata.acquisitionDate == 0)
        metadata.acquisitionDate = tiff::TiffDateTimeToDate(tags.Text(TIFFTAG_DATETIME));
}

void ReadOwnCalibrations(const tiff::DirectoryTags& tags, StreamCalibrations& calibrations)
{
    const tiff::TiffTagEntry& spatial = tags.Private(hxttSpatialCalib);
    // An empty tag ends the test before a calibration is asked for. Both an empty tag and a failed
    // load drop what is there, and then the simpler scale record is tried.
    if (spatial.data.empty() || !TryLoad(calibrations.GetSpatialCalibration().Raw(), spatial)) {
        calibrations.DropSpatial();
        if (const auto scale = tiff::DecodeScale(tags.Private(hxttLMWINSCALTAG)))
            ApplyScale(*scale, calibrations);
    }

    const tiff::TiffTagEntry& intensity = tags.Private(hxttIntensityCalib);
    // Unlike the spatial calibration, an absent tag leaves this one alone, and a failed load has
    // no second record to fall back on.
    if (!intensity.data.empty() &&
        !TryLoad(calibrations.GetIntensityCalibration().Raw(), intensity))
        calibrations.DropIntensity();
}

void ApplyPixelSize(const tiff::PixelSize& size, StreamCalibrations& calibrations)
{
    if (size.unit.empty())
        calibrations.SetPixelSize(size.x, size.y, hxluNone);
    else
        calibrations.SetPixelSize(size.x, size.y, FromWindows1252(size.unit));
}

void CalibrateFromResolution(const tiff::DirectoryTags& tags, StreamCalibrations& calibrations)
{
    if (calibrations.Spatial() || !ReadSetting(u"FileOpen", u"CalibrateFromResolution", false))
        return;
    // A resolution without a unit gives no length.
    const auto unit = tags.Field<std::uint16_t>(TIFFTAG_RESOLUTIONUNIT);
    if (unit == RESUNIT_NONE)
        return;
    // The tags' own values: the whole dots per inch that the stream keeps would put a coarse
    // pixel off by the fraction that they cut.
    const auto pixelsPerUnit = [&](std::uint32_t tag) {
        const double resolution = tags.Field<float>(tag);
        // Zero, negative, infinite and NaN resolutions all become 0, which below means missing and
        // keeps them out of the divisions.
        return std::isfinite(resolution) && resolution > 0 ? resolution : 0.0;
    };
    const double perUnitX = pixelsPerUnit(TIFFTAG_XRESOLUTION);
    // Without a horizontal resolution both sides become 1/100 inch, even if the vertical one is
    // usable.
    if (perUnitX == 0) {
        const double inch = 1.0 / kDefaultDotsPerInch;
        calibrations.SetPixelSize(inch, inch, hxluInch);
        return;
    }
    const double perUnitY = pixelsPerUnit(TIFFTAG_YRESOLUTION);
    const auto calibrate = [&](double length, hxLengthUnit lengthUnit) {
        // One unit of length over the pixels in it is the size of a pixel. A missing vertical
        // resolution makes the pixels square.
        calibrations.SetPixelSize(length / perUnitX, length / (perUnitY > 0 ? perUnitY : perUnitX),
                                  lengthUnit);
    };
    constexpr double kMicrometersPerCentimeter = 1e4;
    // 10000 pixels per centimetre give 1 micrometre and 300 per inch give 1/300 inch, but 50800
    // per inch is above the print limit and gives 25400 / 50800 = 0.5 micrometres.
    if (unit == RESUNIT_CENTIMETER)
        calibrate(kMicrometersPerCentimeter, hxluMicrometer);
    else if (perUnitX <= kFinestPrintResolution)
        calibrate(1, hxluInch);
    else
        calibrate(kMicrometersPerInch, hxluMicrometer);
}

} // namespace hx::stream
