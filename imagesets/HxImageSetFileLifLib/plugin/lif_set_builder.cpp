#include "imagesets/HxImageSetFileLifLib/plugin/lif_set_builder.h"

#include "common/values/arrays.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/wavelength_colour.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/paths.h"
#include "platform/text/numbers.h"

namespace hx::imagesets {
namespace {

std::u16string SetNameOf(const LifFile& file, const LifElement& element, std::int32_t index)
{
    const std::u16string name =
        element.name.empty() ? u"Set " + FormatInteger(index) : element.name;
    return file.Title() + u" - " + name;
}

void DescribeTimePoints(const api::ImageSet& set, const LifSetLayout& layout)
{
    if (layout.sizeT <= 1)
        return;
    const api::TimePoints times = set.TimePoints();
    for (std::int32_t t = 0; t < layout.sizeT; ++t)
        times.Add(SecondsToDays(t * layout.stepT));
}

void DescribeChannels(const api::ImageSet& set, const LifElement& element,
                      const LifSetLayout& layout)
{
    const api::ImageChannels channels = set.Channels();
    for (std::int32_t c = 0; c < layout.channelCount; ++c) {
        const api::ImageChannel channel = channels.Add(LifChannelLabel(element, c));
        if (const std::optional<double> wavelength = LifChannelWavelength(element, c))
            channel.SetEmissionWavelength(*wavelength);
        if (const std::optional<LONG> tint = LifChannelTint(element, layout, c))
            channel.SetTint(*tint);
        if (std::size_t(c) < element.emissionLeft.size())
            channel.SetExcitationWavelength(element.emissionLeft[c]);
    }
}

void DescribeZPositions(const api::ImageSet& set, const LifSetLayout& layout,
                        const std::u16string& name)
{
    if (layout.sizeZ <= 1)
        return;
    const api::ZPositions z = set.ZPositions();
    z.SetDescription(u"Z focus positions for " + name);
    z.SetName(name + u" Z positions");
    z.SetZType(hxztZStack);
    z.SetPlaneCount(layout.sizeZ);
    // The range keeps the file's unit, as its readers have always shown it.
    z.SetRange(
        HXU::MakeArray(std::vector<double>{layout.zOrigin, layout.zOrigin + layout.zLength}));
}

void DeclareSource(const api::ImageSet& set, const LifElement& element, const LifSetLayout& layout,
                   const std::filesystem::path& path)
{
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    const auto locations = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    for (const LifDimension& dimension : element.dimensions) {
        if (dimension.IsZ()) {
            extents.SetLength(hxsdZ, layout.sizeZ);
            locations.SetIndex(hxsdZ, 0);
        } else if (dimension.Is(LifDimensionKind::Time)) {
            extents.SetLength(hxsdTime, layout.sizeT);
            locations.SetIndex(hxsdTime, 0);
        }
    }
    if (layout.channelCount > 0 || extents.Count() == 0) {
        extents.SetLength(hxsdChannel, std::max(layout.channelCount, 1));
        locations.SetIndex(hxsdChannel, 0);
    }
    set.DeclareSource(Variant(PathText(path)), extents, locations);

    if (layout.sizeZ > 1) {
        const auto middle = MakeLocations({{hxsdTime, 0},
                                           {hxsdSite, 0},
                                           {hxsdScanPosition, 0},
                                           {hxsdZ, layout.sizeZ / 2},
                                           {hxsdChannel, 0}});
        set.SetCurrentLocation(middle);
    }
}

std::uint64_t DocumentDataSize(const LifSetLayout& layout)
{
    if (layout.rowBytes != 0)
        return layout.DataSize();
    std::uint64_t size = 0;
    for (std::int32_t c = 0; c < layout.channelCount; ++c)
        size += std::uint64_t((layout.BitsOf(c) + 4) / 8) * std::max(layout.sizeX, 0) *
                std::max(layout.sizeY, 0) * std::max(layout.planeCount, 0);
    return size;
}

void Describe(const api::ImageSet& set, const LifSet& lif, LifSetDescription description)
{
    const LifElement& element = lif.Element();
    const LifSetLayout& layout = lif.layout;
    DescribeTimePoints(set, layout);
    DescribeChannels(set, element, layout);
    DescribeZPositions(set, layout, lif.name);
    DeclareSource(set, element, layout, lif.file->Path());
    set.SetFileName(PathText(lif.file->Path()));
    const std::uint64_t size =
        description == LifSetDescription::Open ? layout.DataSize() : DocumentDataSize(layout);
    set.SetSize(layout.frameTotal, LONGLONG(size));
    set.SetLoadedSize(0, 0);
    set.SetModified(false);
    const DATE date = lif.file->Date().value_or(-1.0);
    set.SetDates(date, layout.originT > 0 ? layout.originT : date, -1.0);
}

} // namespace

std::u16string LifChannelLabel(const LifElement& element, std::int32_t channel)
{
    if (const std::optional<double> wavelength = LifChannelWavelength(element, channel))
        return FormatGeneral(*wavelength) + u" nm";
    return u"Channel " + FormatInteger(channel + 1);
}

bool TintsByWavelength(const LifElement& element, std::int32_t channels)
{
    for (std::int32_t c = 0; c < channels; ++c)
        if (!LifChannelWavelength(element, c))
            return false;
    return channels > 0;
}

std::optional<LONG> LifChannelTint(const LifElement& element, const LifSetLayout& layout,
                                   std::int32_t channel)
{
    // A colour image shows its own colours.
    if (layout.colorModel != LifColorModel::Gray)
        return std::nullopt;
    if (TintsByWavelength(element, layout.channelCount))
        return LONG(WavelengthToRgb(*LifChannelWavelength(element, channel)));
    if (std::size_t(channel) >= element.channels.size())
        return std::nullopt;
    const std::int32_t color = LutNameToColor(element.channels[channel].lutName);
    return color > 0 ? std::optional<LONG>(color) : std::nullopt;
}

std::optional<LifSet> BuildLifImageSet(const api::ImageSets& sets,
                                       const std::shared_ptr<LifFile>& file, std::int32_t index,
                                       IUnknown* plugin, LifSetDescription description)
{
    const LifElement& element = file->Elements()[std::size_t(index)];
    if (!element.HasImage())
        return std::nullopt;
    LifSet lif{.file = file, .elementIndex = index, .layout = MakeLifSetLayout(element)};
    lif.name = SetNameOf(*file, element, index);
    const api::ImageSet set = sets.Add(lif.name);
    lif.identity = set.As<api::Unknown>().Raw();
    set.SetUpdating(true);
    if (description == LifSetDescription::Open)
        set.SetDescription(u"");
    try {
        SetImageSetFileProperty(set, plugin);
    } catch (...) {
        sets.Remove(Variant(ComPtr<IUnknown>(set.Raw())));
        throw;
    }
    Describe(set, lif, description);
    set.SetUpdating(false);
    return lif;
}

} // namespace hx::imagesets
