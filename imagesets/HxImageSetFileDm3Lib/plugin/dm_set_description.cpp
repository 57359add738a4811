/*
 * Turns a scanned record into what the host shows of a set while no pixel is loaded. Between
 * SetUpdating(true) and SetUpdating(false), time points, channels and Z positions give the set its
 * shape, then the file is declared as the source of the frames, and the shown location moves to
 * the middle plane. The helpers that need extents or locations borrow one DmPlacement and clear it
 * first, so each must be done with the pair before the next takes it.
 */
#include "common/module/string_format.h"
#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_set.h"
#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_texts.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_limits.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"

namespace hx::dm3 {
namespace {

using HXU::HxFormatStringResource;

// A set of one time point gets no list at all; for more, each entry is added as 0.0, so that only
// their number tells anything.
void DescribeTimePoints(const api::ImageSet& set, const DmImageRecord& record)
{
    if (record.timePoints <= 1)
        return;
    const api::TimePoints times = set.TimePoints();
    for (LONG t = 0; t < record.timePoints; ++t)
        times.Add(0.0);
}

void DescribeChannels(const api::ImageSet& set, const DmImageRecord& record)
{
    // Before any is made: a few bytes a channel can claim millions.
    Require(record.channels <= imagesets::kSetChannelLimit, imagesets::kSetOptionsNotSupported,
            "A set holds at most 65,536 channels.");
    // Unlike time and Z, a single channel is added too, with an empty name.
    const api::ImageChannels channels = set.Channels();
    for (LONG c = 0; c < record.channels; ++c)
        channels.Add(u"", 0);
}

void DescribeZPositions(const api::ImageSet& set, const DmImageRecord& record,
                        std::u16string_view baseName)
{
    if (record.zPlanes <= 1)
        return;
    const api::ZPositions z = set.ZPositions();
    z.SetDescription(HxFormatStringResource(kZPositionsDescriptionText, {baseName}));
    z.SetName(HxFormatStringResource(kZPositionsNameText, {baseName}));
    z.SetZType(hxztZStack);
    z.SetPlaneCount(record.zPlanes);
    // Without positions in the record the plane count stands alone, as front() and back() need a
    // list that is not empty.
    if (!record.zPositions.empty())
        z.SetRange(
            HXU::MakeRecord(DOUBLERANGE{record.zPositions.front(), record.zPositions.back()}));
}

/// The file provides every frame of the set, from its first location on.
void DeclareSource(const api::ImageSet& set, const DmImageRecord& record, const DmSetMaking& making,
                   DmPlacement& placement)
{
    const auto [extents, locations] = placement.Cleared();
    const std::pair<hxSetDimension, LONG> lengths[] = {
        {hxsdZ, record.zPlanes}, {hxsdTime, record.timePoints}, {hxsdChannel, record.channels}};
    for (const auto& [dimension, length] : lengths) {
        // A length of 1 is left as cleared: 20 planes, 1 time point and 3 channels give Z length
        // 20 and channel length 3, both from index 0, and no mention of time.
        if (length > 1) {
            extents.SetLength(dimension, length);
            locations.SetIndex(dimension, 0);
        }
    }
    set.DeclareSource(making.source, extents, locations);
    set.SetFileName(making.path);
    set.SetSize(record.planeCount, 0);
    set.SetLoadedSize(0, 0);
}

/// The middle Z plane of the first time point and channel.
void ShowMiddlePlane(const api::ImageSet& set, const DmImageRecord& record, DmPlacement& placement)
{
    if (record.zPlanes <= 1)
        return;
    const api::ImageSetLocations locations = placement.Cleared().second;
    if (record.timePoints > 1)
        locations.SetIndex(hxsdTime, 0);
    // Integer division: 20 planes show index 10, 5 planes index 2.
    locations.SetIndex(hxsdZ, record.zPlanes / 2);
    if (record.channels > 1)
        locations.SetIndex(hxsdChannel, 0);
    // The set is whole without it: a host that cannot show the plane shows the first.
    ToHResult([&] { set.SetCurrentLocation(locations); });
}

} // namespace

void DescribeDmImageSet(const api::ImageSet& set, const DmImageRecord& record,
                        const DmSetMaking& making)
{
    DmPlacement own;
    DmPlacement& placement = making.placement ? *making.placement : own;
    set.SetUpdating(true);
    try {
        set.SetDescription(u"");
        DescribeTimePoints(set, record);
        DescribeChannels(set, record);
        DescribeZPositions(set, record, making.baseName);
        DeclareSource(set, record, making, placement);
        ShowMiddlePlane(set, record, placement);
        set.SetDates(0.0, 0.0, -1.0);
        set.SetModified(false);
        imagesets::SetImageSetFileProperty(set, making.plugin);
    } catch (...) {
        // Ends the update on failure too; ToHResult keeps a second error from replacing the one
        // rethrown below.
        ToHResult([&] { set.SetUpdating(false); });
        throw;
    }
    set.SetUpdating(false);
}

} // namespace hx::dm3
