/*
 * Fills in a set from the header and records alone, so that the host can show its dimensions,
 * channels and dates before any pixel is read. DescribeDvImageSet runs the steps in turn: time
 * points, channels, Z positions, then the source with its extents, and last the sizes and dates.
 * Dimensions of length one are mostly left out, while channels are described even when there is
 * only one. DvChannelLabel is shared with the code that makes the images, so both name a
 * wavelength alike.
 */
#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileDvLib/plugin/dv_set.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/wavelength_colour.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/paths.h"
#include "platform/text/numbers.h"

#include <cmath>

namespace hx::imagesets {
namespace {

using HXU::DvSectionOrder;

void DescribeTimePoints(const api::ImageSet& set, const DvSetFile& file)
{
    if (file.Order().Times() <= 1)
        return;
    const api::TimePoints times = set.TimePoints();
    for (std::int32_t t = 0; t < file.Order().Times(); ++t)
        times.Add(file.TimePointDays(t));
}

void DescribeChannels(const api::ImageSet& set, const DvSetFile& file)
{
    const api::ImageChannels channels = set.Channels();
    for (std::int32_t c = 0; c < file.Order().Waves(); ++c) {
        const std::optional<double> wavelength = file.Wavelength(c);
        // DvChannelLabel is empty for a lone wave without a wavelength, but a channel here needs a
        // name, so it becomes "Channel 1".
        const std::u16string name =
            wavelength ? DvChannelLabel(file, c) : u"Channel " + FormatInteger(c + 1);
        const api::ImageChannel channel = channels.Add(name);
        if (wavelength) {
            channel.SetEmissionWavelength(*wavelength);
            channel.SetTint(LONG(WavelengthToRgb(*wavelength)));
        }
        if (const std::optional<double> excitation = file.ExcitationWavelength(c))
            channel.SetExcitationWavelength(*excitation);
    }
}

void DescribeZPositions(const api::ImageSet& set, const DvSetFile& file)
{
    const std::int32_t zs = file.Order().Zs();
    if (zs <= 1)
        return;
    const HXU::DvHeader& header = file.Header();
    const api::ZPositions z = set.ZPositions();
    z.SetName(file.SetName() + u" Z positions");
    z.SetDescription(u"Z focus positions for " + file.SetName());
    z.SetZType(hxztZStack);
    z.SetPlaneCount(zs);
    // The last plane lies zs - 1 steps from the first: an origin of 10 and a step of 0.5 with 21
    // planes end at 20.
    const float last = header.zOrigin + float(zs - 1) * header.zStep;
    // A stack that ends beyond what single precision holds has no range.
    if (std::isfinite(last))
        z.SetRange(HXU::MakeArray(std::vector<double>{header.zOrigin, last}));
}

/// The dimensions longer than one, in the order of the file's sections, fastest first.
std::vector<std::pair<hxSetDimension, LONG>> FileDimensions(const DvSetFile& file)
{
    const HXU::DvPlaneOrder& order = file.Order();
    const std::pair<hxSetDimension, LONG> z{hxsdZ, order.Zs()};
    const std::pair<hxSetDimension, LONG> time{hxsdTime, order.Times()};
    const std::pair<hxSetDimension, LONG> wave{hxsdChannel, order.Waves()};
    std::vector<std::pair<hxSetDimension, LONG>> all;
    // The order can be dereferenced because DvSetFile::Open refuses a file whose order is unknown.
    switch (*HXU::ToDvSectionOrder(file.Header().imageSequence)) {
    case DvSectionOrder::ZTimeWave:
        all = {z, time, wave};
        break;
    case DvSectionOrder::WaveZTime:
        all = {wave, z, time};
        break;
    case DvSectionOrder::ZWaveTime:
        all = {z, wave, time};
        break;
    }
    // Removing entries keeps the order of the rest: WaveZTime with 2 waves, 10 Z positions and one
    // time leaves channel 2, then Z 10. A file with a single section leaves nothing.
    std::erase_if(all, [](const auto& entry) { return entry.second <= 1; });
    return all;
}

void DeclareSource(const api::ImageSet& set, const DvSetFile& file)
{
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    const auto locations = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    // Extents and locations get the same dimensions, and each location starts at index 0.
    for (const auto& [dimension, length] : FileDimensions(file)) {
        extents.SetLength(dimension, length);
        locations.SetIndex(dimension, 0);
    }
    set.DeclareSource(Variant(PathText(file.Path())), extents, locations);
    // A stack opens at its middle plane, by whole division: index 5 for 10 planes and for 11.
    if (file.Order().Zs() > 1)
        set.SetCurrentLocation(MakeLocations({{hxsdTime, 0},
                                              {hxsdSite, 0},
                                              {hxsdScanPosition, 0},
                                              {hxsdZ, file.Order().Zs() / 2},
                                              {hxsdChannel, 0}}));
}

} // namespace

std::u16string DvChannelLabel(const DvSetFile& file, std::int32_t wave)
{
    // A wavelength names the channel even if it is the only one. The number is used only to tell
    // several waves apart, and counts from 1.
    if (const std::optional<double> wavelength = file.Wavelength(wave))
        return FormatGeneral(*wavelength) + u" nm";
    return file.Order().Waves() > 1 ? u"Channel " + FormatInteger(wave + 1) : u"";
}

void DescribeDvImageSet(const api::ImageSet& set, const DvSetFile& file)
{
    DescribeTimePoints(set, file);
    DescribeChannels(set, file);
    DescribeZPositions(set, file);
    DeclareSource(set, file);
    set.SetFileName(PathText(file.Path()));
    const HXU::DvHeader& header = file.Header();
    // Two bytes a pixel whatever the samples, as the set's size has always been told.
    const auto bytes = LONGLONG(2) * header.width * header.height * LONGLONG(header.sections);
    // For 10 sections of 512 by 512 this tells 5,242,880 bytes, even where a sample takes one
    // byte. The loaded size that LoadSet sets later goes by the real plane size, so the two can
    // differ for a fully loaded set.
    set.SetSize(header.sections, bytes);
    set.SetLoadedSize(0, 0);
    // A file without a date passes -1.0 for the first two dates, the same value that the third
    // always gets.
    const DATE date = file.Date().value_or(-1.0);
    set.SetDates(date, date, -1.0);
    // Comes last so that it also covers the setters above: describing a set is not a change to be
    // saved.
    set.SetModified(false);
}

} // namespace hx::imagesets
