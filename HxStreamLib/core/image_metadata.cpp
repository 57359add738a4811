#include "HxStreamLib/core/image_metadata.h"

#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/sem_key_file.h"
#include "HxStreamLib/core/xmp.h"
#include "common/host_access/extended_properties.h"
#include "common/host_access/object_properties.h"
#include "common/values/arrays.h"
#include "interfaces/HxStreamLib/extended_properties.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/histogram.h"
#include "platform/automation/date.h"
#include "platform/files/paths.h"

namespace hx::stream {
namespace {

/// Empty texts leave the image's own.
void SetTexts(const api::Image& image, std::u16string_view title, std::u16string_view comments,
              std::u16string_view artist, std::u16string_view rights)
{
    if (!title.empty())
        image.SetTitle(title);
    if (!comments.empty())
        image.SetDescription(comments);
    if (!artist.empty())
        image.SetArtist(artist);
    if (!rights.empty())
        HXU::PutExtendedProperty(image.Raw(), DISPID_IMAGE_COPYRIGHT, rights);
}

void SetDate(const api::Image& image, DATE date)
{
    image.SetDate(hxiiWholeImage, date);
    image.SetDate(0, date);
}

/// Fills in a text that is empty, and returns what was filled in.
std::u16string_view FillIn(std::u16string& text, std::u16string_view value)
{
    return text.empty() ? text = value : std::u16string_view();
}

ValueRange RangeOfPixels(const StreamState& stream, const api::Image& image, RangeFit fit)
{
    const api::Engine engine = RequireHostEngine(stream.controllingUnknown);
    const auto histogram = engine.CreateObject(u"HxHistogram", image).As<api::Histogram>();
    histogram.SetInterpretation(hxpcGray);
    histogram.SetOptions(fit == RangeFit::CurrentFrame ? hxhoCurrentFrame | hxhoApproximate
                                                       : hxhoNone);
    const std::vector<double> ends = HXU::ToVector<double>(histogram.Range(), 2);
    return {ends[0], ends[1]};
}

} // namespace

void ApplyHeaderMetadata(StreamState& stream, const api::Image& image)
{
    StreamMetadata& metadata = stream.metadata;
    if (!stream.FileName().empty())
        image.SetName(stream.FileName());
    SetTexts(image, metadata.title, metadata.comments, metadata.artist, metadata.rights);

    if (metadata.acquisitionDate == 0) {
        const std::optional<FILETIME> written =
            metadata.fileWritten ? metadata.fileWritten : LastWriteTime(stream.Path());
        if (written)
            metadata.acquisitionDate = DateFromFileTime(*written).value_or(0);
    }
    if (metadata.acquisitionDate != 0)
        SetDate(image, metadata.acquisitionDate);
    stream.calibrations.ApplyTo(image);
    if (IsSigned(stream.layout.dataType) || stream.layout.raisedSigned)
        stream.calibrations.ApplySignedTo(image, stream.layout.bitDepth);
}

void ApplyXmpMetadata(StreamMetadata& metadata, const api::Image& image)
{
    const std::optional<XmpMetadata> xmp = ParseXmp(metadata.xmpPacket);
    if (!xmp)
        return;
    SetTexts(image, FillIn(metadata.title, xmp->title), FillIn(metadata.comments, xmp->description),
             FillIn(metadata.artist, xmp->creator), FillIn(metadata.rights, xmp->rights));
    if (xmp->modifyDate)
        SetDate(image, *xmp->modifyDate);
    HXU::SetObjectProperty(image.Raw(), u"XMPPacket", xmp->packet);
}

void ApplySemKeyFile(StreamState& stream, const api::Image& image)
{
    const std::optional<SemKeyFile> keys = ReadSemKeyFile(stream.Path());
    if (!keys)
        return;
    if (keys->date) {
        stream.metadata.acquisitionDate = *keys->date;
        SetDate(image, *keys->date);
    }
    for (const auto& [name, value] : keys->acquisitionValues)
        HXU::SetObjectProperty(image.Raw(), name, value);
    const api::Frame frame = image.Frame(0);
    frame.SetX(keys->stageX);
    frame.SetY(keys->stageY);
    frame.SetZ(keys->stageZ);
}

void ApplyRanges(const StreamState& stream, const api::Image& image, RangeFit fit)
{
    const StreamMetadata& metadata = stream.metadata;
    ValueRange values = metadata.valueRange;
    if (!values.IsSet() && fit != RangeFit::None && IsFloatingPoint(stream.layout.dataType))
        values = RangeOfPixels(stream, image, fit);
    if (values.IsSet()) {
        image.SetRangeMinimum(values.minimum);
        image.SetRangeMaximum(values.maximum);
    }

    const ValueRange& shown = metadata.displayRange;
    if (fit != RangeFit::None) {
        const LONG scope = fit == RangeFit::CurrentFrame ? hxbfCurrentFrame : hxbfNone;
        image.DisplayRange().SetBestFit(hxbfMinMax | scope);
    } else if (shown.HasMinimum() || shown.HasMaximum()) {
        const api::DisplayRange display = image.DisplayRange();
        if (shown.HasMinimum())
            display.SetBlack(shown.minimum);
        if (shown.HasMaximum())
            display.SetWhite(shown.maximum);
        display.SetIsSigned(metadata.rangeIsSigned);
    }
}

} // namespace hx::stream
