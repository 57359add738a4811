/*
 * Fills a host set from the layout already worked out for a TIFF file, without reading pixels.
 * FillTiffImageSet adds the time points, channels and Z positions first, then declares where the
 * planes lie, and only then sets totals, the starting location and dates. Time points, Z positions
 * and the starting location are left alone where the layout has no more than one of the kind.
 * Names, tints and steps come from the layout's description where it has them, and from defaults
 * otherwise.
 */
#include "imagesets/HxImageSetFileTifLib/plugin/set_filling.h"

#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileTifLib/plugin/plane_sources.h"
#include "imagesets/HxImageSetFileTifLib/plugin/texts.h"
#include "imagesets/common/unit_names.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "platform/automation/date.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"

#include <chrono>

namespace hx::tifset {
namespace {

constexpr LONG kWhiteTint = 0xFFFFFF;
/// The kind of channel that a white look-up table makes.
constexpr LONG kWhiteChannelKind = 2;
constexpr DATE kNoDate = -1.0;

/// A second apart when the header gives no step.
void AddTimePoints(const api::ImageSet& set, const TiffSetLayout& layout)
{
    if (layout.timePointCount <= 1)
        return;
    // The step counts only when the header was found and gives one other than 0; three points with
    // a step of 2 then lie at 0, 2 and 4 seconds, stored as days.
    const bool stepped = layout.hasAcquisitionDescription && layout.timeStep != 0;
    const double step = stepped ? layout.timeStep : 1.0;
    const api::TimePoints points = set.TimePoints();
    for (std::int32_t i = 0; i < layout.timePointCount; ++i)
        points.Add(imagesets::SecondsToDays(i * step));
}

void AddChannels(const api::ImageSet& set, const TiffSetLayout& layout)
{
    const api::ImageChannels channels = set.Channels();
    const AcquisitionDescription& description = layout.description;
    for (std::int32_t c = 0; c < layout.channelCount; ++c) {
        // The list of names may be shorter than the channel count, and an empty entry counts as
        // missing; channel 0 is then numbered 1.
        const bool named =
            std::size_t(c) < description.names.size() && !description.names[c].empty();
        const std::u16string name =
            named ? FromWindows1252(description.names[c])
                  : HxFormatStringResource(kChannelNumberText, {FormatInteger(c + 1)});
        const api::ImageChannel channel = channels.Add(name, 0);
        // A channel past the end of the list gets 0, which sets neither a tint nor a kind below,
        // just as a black entry does.
        const LONG tint =
            std::size_t(c) < description.tints.size() ? LONG(description.tints[c]) : 0;
        if (tint == kWhiteTint)
            channel.As<api::Channel>().SetKind(kWhiteChannelKind);
        else if (tint > 0)
            channel.SetTint(tint);
    }
}

void DescribeZPositions(const api::ImageSet& set, const TiffSetLayout& layout)
{
    if (layout.zPositionCount <= 1)
        return;
    const api::ZPositions positions = set.ZPositions();
    positions.SetName(HxFormatStringResource(kZPositionsNameText, {layout.setName}));
    positions.SetDescription(HxFormatStringResource(kZPositionsDescriptionText, {layout.setName}));
    positions.SetZType(hxztZStack);
    positions.SetPlaneCount(layout.zPositionCount);
    // The range spans the gaps between planes, one fewer than the planes: 5 planes with a step of
    // 0.5 reach from 0 to 2, and without a step from 0 to 4.
    const double last = layout.zPositionCount - 1;
    positions.SetRange(
        HXU::MakeRecord(DOUBLERANGE{0, layout.zStep != 0 ? last * layout.zStep : last}));
}

/// Each plane lies in the directory that the set's frame reader reads it from; a plane past the
/// file's pages lies in none.
void DeclareSource(const api::ImageSet& set, const TiffSetLayout& layout, std::u16string_view path)
{
    // This order, Z first and time last, is the one in which DeclarePlaneSources splits a frame
    // number into indices.
    const std::array<LONG, 4> otherLengths{layout.zPositionCount, layout.dimension2Count,
                                           layout.dimension3Count, layout.timePointCount};
    DeclarePlaneSources(set, otherLengths, layout.channelCount,
                        [&](std::int32_t c, std::int32_t frame) -> std::optional<PlaneSource> {
                            const auto directory = layout.FindDirectory(c, frame);
                            // One plane without a directory is enough to have the others declared
                            // singly instead of the file as a whole.
                            if (!directory)
                                return std::nullopt;
                            return PlaneSource{std::u16string(path), std::int32_t(*directory)};
                        });
}

} // namespace

void StartAtMiddlePlane(const api::ImageSet& set, std::int32_t zCount, std::int32_t timeCount,
                        std::int32_t channelCount)
{
    if (zCount <= 1)
        return;
    const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    if (timeCount > 1)
        location.SetIndex(hxsdTime, 0);
    // With an even count this is the later of the two middle planes: index 2 of 4, and also 2 of
    // 5.
    location.SetIndex(hxsdZ, zCount / 2);
    if (channelCount > 1)
        location.SetIndex(hxsdChannel, 0);
    set.SetCurrentLocation(location);
}

DATE CurrentDate()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return DateFromUnixTime(std::chrono::duration<double>(since).count());
}

void FillTiffImageSet(const api::ImageSet& set, const TiffSetLayout& layout,
                      std::u16string_view path)
{
    AddTimePoints(set, layout);
    AddChannels(set, layout);
    DescribeZPositions(set, layout);
    DeclareSource(set, layout, path);
    set.SetFileName(path);
    set.SetSize(layout.setFrameCount, 0);
    // Nothing is loaded yet; only the planes' places are known at this point.
    set.SetLoadedSize(0, 0);
    StartAtMiddlePlane(set, layout.zPositionCount, layout.timePointCount, layout.channelCount);
    set.SetDates(layout.acquisitionDate, CurrentDate(), kNoDate);
    // Comes last, so that the calls above cannot leave a newly filled set marked as changed.
    set.SetModified(false);
}

} // namespace hx::tifset
