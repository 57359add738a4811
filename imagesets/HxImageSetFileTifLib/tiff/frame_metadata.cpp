/*
 * Copies what one TIFF directory says about a single frame into the host's frame: its date, stage
 * position, time point and frame record. The state passed in carries what is already known of the
 * image, a fallback date and flags for the capture settings that its own record gave.
 * ReadImageMetadata fills that state and then calls ReadFrameMetadata for frame 0, so it has to
 * run before the other frames are read.
 */
#include "imagesets/HxImageSetFileTifLib/tiff/frame_metadata.h"

#include "common/tiff/date_time.h"
#include "common/tiff/image_values.h"
#include "common/tiff/info_records.h"
#include "common/tiff/private_tags.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/frame.h"
#include "platform/text/encoding.h"

namespace hx::tifset {
namespace {

// The position in this list is the index into `imageCaptureSettings`, so the order must stay the
// same as in SetCaptureRecord, which sets those flags.
constexpr std::u16string_view kCaptureSettings[] = {u"CaptureExposure", u"CaptureGain",
                                                    u"CaptureOffset", u"CaptureGamma"};

/// The frame's record, without the capture settings that the image gives for all its frames.
void SetFrameRecord(const tiff::DirectoryTags& tags, const MetadataState& state,
                    const api::Attributes& attributes, LONG frame)
{
    const std::optional<tiff::FrameInfo> record =
        tiff::DecodeFrameInfo(tags.Private(hxttFRAME_INFO));
    if (!record)
        return;
    for (const auto& [name, value] : record->frame)
        attributes.SetValue(name, u"", tiff::AttributeValue(value));
    for (std::size_t i = 0; i < std::size(kCaptureSettings); ++i) {
        const auto found =
            std::ranges::find(record->capture, kCaptureSettings[i], &tiff::NamedValue::name);
        const bool givenByImage = state.imageCaptureSettings[i] && frame <= 0;
        if (found != record->capture.end() && !givenByImage)
            attributes.SetValue(found->name, u"", tiff::AttributeValue(found->value));
    }
}

} // namespace

void ReadFrameMetadata(const tiff::DirectoryTags& tags, const MetadataState& state,
                       const api::Image& image, LONG frame)
{
    const api::Frame target = image.Frames({}).Item(frame);
    const std::string_view dateText = tags.Text(TIFFTAG_DATETIME);
    const DATE date = dateText.empty() ? 0 : tiff::TiffDateTimeToDate(dateText);
    // A date tag that is missing or converts to 0 falls back to the image's date; when both are 0
    // the frame's time is left untouched.
    if (date != 0 || state.imageDate != 0)
        target.SetTime(date != 0 ? date : state.imageDate);
    if (!tags.Private(hxttProperties).data.empty())
        return;

    // Each axis is set on its own: a directory that gives only x and y leaves z as it was.
    const tiff::StagePosition stage = tiff::ReadStagePosition(tags);
    if (stage.x)
        target.SetX(*stage.x);
    if (stage.y)
        target.SetY(*stage.y);
    if (stage.z)
        target.SetZ(*stage.z);
    const api::Attributes attributes = target.Attributes();
    if (const std::optional<double> time = tiff::DecodeTimePoint(tags.Private(hxttTIMEPOINT)))
        attributes.SetValue(u"TimePoint", u"", Variant(*time));
    SetFrameRecord(tags, state, attributes, frame);
}

} // namespace hx::tifset
