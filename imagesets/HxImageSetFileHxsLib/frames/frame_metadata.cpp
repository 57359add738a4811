/*
 * Copies what a frame file's TIFF directory tells onto the host's image, frame and calibration
 * objects. ReadImageMetadata fills an image and ReadFrameMetadata one frame; both decode the same
 * frame-info record, the first taking its capture values and the second its frame values. Each
 * runs its work under ToHResult and drops the result, so an unreadable tag ends that work early
 * without failing the caller, and the values already set stay. General TIFF values are read from
 * any file, the private tags for optics, tint, stage and intensity calibration only from the
 * program's own files.
 */
#include "imagesets/HxImageSetFileHxsLib/frames/frame_metadata.h"

#include "common/tiff/image_values.h"
#include "common/tiff/info_records.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/unit_names.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "platform/automation/variant.h"
#include "platform/storage/compound_storage.h"
#include "platform/storage/persist.h"
#include "platform/text/encoding.h"

#include <cmath>

namespace hx::imagesets {
namespace {

constexpr double kCentimetresPerInch = 2.54;
constexpr LONG kDefaultDotsPerInch = 100;
// Counted in bytes of the tag's data; a longer name is skipped whole, not cut.
constexpr std::size_t kLongestChannelName = 256;

/// Whole dots per inch; a resolution in centimetres is converted, and none stands for 100.
LONG DotsPerInch(const tiff::DirectoryTags& tags, std::uint32_t tag)
{
    // Without a unit tag the fallback 1 is not the centimetre code, so the number is taken as it
    // stands.
    const bool centimetres =
        tags.Field<std::uint16_t>(TIFFTAG_RESOLUTIONUNIT, 1) == RESUNIT_CENTIMETER;
    const double dots = double(tags.Field<float>(tag)) * (centimetres ? kCentimetresPerInch : 1);
    // The bounds are tested before the cast, because converting a non-finite or too large double
    // to LONG is undefined. The fraction is cut off: 40 per centimetre gives 101.6 and so 101,
    // while 0.5 per inch gives 0 and falls back to 100.
    const auto whole = std::isfinite(dots) && std::abs(dots) < 1e9 ? LONG(dots) : 0;
    return whole > 0 ? whole : kDefaultDotsPerInch;
}

void SetRanges(const tiff::DirectoryTags& tags, const api::Image& image)
{
    const std::optional<tiff::FloatRangeRecord> range = GetFloatRange(tags);
    if (range) {
        image.SetRangeMinimum(range->minimum);
        image.SetRangeMaximum(range->maximum);
    }
    // A floating-point frame's codes are shares of its value range, its own or the file's.
    const bool real = tags.Field<std::uint16_t>(TIFFTAG_SAMPLEFORMAT) == SAMPLEFORMAT_IEEEFP;
    // The range is read back from the image, so this must follow the setters above; without a
    // record the image's existing range counts.
    const auto levels = tiff::DisplayLevels(tags, real, image.RangeMinimum(), image.RangeMaximum());
    if (!levels)
        return;
    const api::DisplayRange display = image.DisplayRange();
    display.SetBlack(levels->first);
    display.SetWhite(levels->second);
}

void SetOptics(const tiff::DirectoryTags& tags, const api::Attributes& attributes)
{
    tiff::SetLensValues(tags, attributes);
    const tiff::TiffTagEntry& channel = tags.Private(hxttCHANNEL);
    if (const auto name = channel.Text(); name && channel.data.size() <= kLongestChannelName)
        attributes.SetValue(u"ChannelName", u"", Variant(FromWindows1252(*name)));
    if (const std::vector<double> excitation = tags.Private(hxttEXWAVELENGTH).Doubles(1);
        !excitation.empty())
        attributes.SetValue(u"ExcitationWavelength", u"", Variant(excitation[0]));
    if (const auto record = tiff::DecodeFrameInfo(tags.Private(hxttFRAME_INFO)))
        for (const auto& [name, value] : record->capture)
            attributes.SetValue(name, u"", tiff::AttributeValue(value));
}

/// The table of 40011, not of 40013, tints the frames of a set.
void SetTableTint(const tiff::DirectoryTags& tags, const api::Image& image,
                  const api::Attributes& attributes)
{
    if (const std::optional<LONG> tint =
            tiff::TableTint(tags.Private(hxttFRAMETINTLUT).ByteValues()))
        tiff::SetImageTint(image, attributes, *tint);
}

void SetIntensityCalibration(const tiff::DirectoryTags& tags, const FrameFileReader& file,
                             const api::Image& image, const MetadataHost& host)
{
    // Tested first, so that a file without the tag makes no calibration object.
    const Bytes& saved = tags.Private(hxttIntensityCalib).data;
    if (saved.empty())
        return;
    const api::IntensityCalib calibration =
        CreateIntensityCalibration(host.engine, host.parent, file.Path());
    if (!calibration)
        return;
    // The saved state is loaded before the calibration is attached, so the image is handed one
    // that is already filled.
    hx::LoadFromBytes(*Query<IPersistStorage>(calibration.Raw()), saved);
    image.SetIntensityCalibration(calibration);
}

} // namespace

bool SetCalibrationUnit(const api::SpatialCalib& calibration, std::string_view unit)
{
    constexpr std::string_view kMillimetres[] = {"dm", "decimeter", "decimeters", "decimetre",
                                                 "decimetres"};
    constexpr std::string_view kInches[] = {"mil", "mils", "minch", "minches"};
    std::optional<hxLengthUnit> code = ParseLengthUnit(unit);
    // Tested after the general parser so that these names overrule whatever it made of them.
    if (MatchesAnyOf(unit, kMillimetres))
        code = hxluMillimeter;
    else if (MatchesAnyOf(unit, kInches))
        code = hxluInch;
    if (code) {
        calibration.SetUnit(*code);
        return true;
    }
    // Zero units per millimetre goes with the custom name, as no conversion is known; false tells
    // the caller so.
    calibration.SetUnit(hxluCustom);
    calibration.SetUnitName(FromWindows1252(unit));
    calibration.SetUnitsPerMillimeter(0);
    return false;
}

std::optional<tiff::FloatRangeRecord> GetFloatRange(const tiff::DirectoryTags& tags)
{
    // For other sample formats the range tag is not even decoded, so a stray record cannot change
    // the image's range.
    if (tags.Field<std::uint16_t>(TIFFTAG_SAMPLEFORMAT) != SAMPLEFORMAT_IEEEFP)
        return std::nullopt;
    return tiff::DecodeFloatRangeOfAnyForm(tags.Private(hxttFLOATRANGETAG));
}

void ReadImageMetadata(FrameFileReader& file, std::int32_t frame, const api::Image& image,
                       const MetadataHost& host)
{
    ToHResult([&] {
        const tiff::DirectoryTags& tags = file.TagsOf(frame);
        const api::Attributes attributes = image.Attributes();
        tiff::SetAuthorValues(tags, image, attributes);
        image.SetDotsPerInchX(DotsPerInch(tags, TIFFTAG_XRESOLUTION));
        image.SetDotsPerInchY(DotsPerInch(tags, TIFFTAG_YRESOLUTION));
        SetRanges(tags, image);
        // A foreign TIFF file ends here, with its general values already set.
        if (!file.IsOwnFile())
            return;
        const tiff::DirectoryTags& own = file.TagsOf(frame);
        const bool rgb = own.Field<std::uint16_t>(TIFFTAG_PHOTOMETRIC) == PHOTOMETRIC_RGB;
        // A directory with this tag skips optics and tint, but its intensity calibration is still
        // read below, under a guard of its own.
        if (own.Private(hxttProperties).data.empty()) {
            SetOptics(own, attributes);
            // A grey image that its record leaves untinted takes the tint of its table. The record
            // of the frame files that the set's saves write is read as well as other writers'.
            if (!tiff::SetImageRecordValuesOfEitherForm(own, image, attributes) && !rgb)
                SetTableTint(own, image, attributes);
        }
        // The spatial calibration is the set's to choose, from its own pixel size or the file's.
        ToHResult([&] { SetIntensityCalibration(own, file, image, host); });
    });
}

bool ReadFrameMetadata(FrameFileReader& file, std::int32_t frame, const api::Frame& target)
{
    // Kept outside the guarded body, so that a failure in the later time or frame values still
    // reports a Z position already set.
    bool placedInZ = false;
    ToHResult([&] {
        const tiff::DirectoryTags* tags = file.OwnTagsOf(frame);
        if (!tags || !tags->Private(hxttProperties).data.empty())
            return;
        // Each axis is optional by itself; one that is missing leaves the target's coordinate as
        // it was.
        const tiff::StagePosition stage = tiff::ReadStagePosition(*tags);
        if (stage.x)
            target.SetX(*stage.x);
        if (stage.y)
            target.SetY(*stage.y);
        if (stage.z) {
            target.SetZ(*stage.z);
            placedInZ = true;
        }
        const api::Attributes attributes = target.Attributes();
        if (const std::optional<double> time = tiff::DecodeTimePoint(tags->Private(hxttTIMEPOINT)))
            attributes.SetValue(u"TimePoint", u"", Variant(*time));
        if (const auto record = tiff::DecodeFrameInfo(tags->Private(hxttFRAME_INFO)))
            for (const auto& [name, value] : record->frame)
                attributes.SetValue(name, u"", tiff::AttributeValue(value));
    });
    return placedInZ;
}

} // namespace hx::imagesets
