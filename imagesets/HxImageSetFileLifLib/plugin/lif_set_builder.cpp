/*
 * Turns one element of a LIF file into an image set in the host's collection. BuildLifImageSet
 * works out the element's layout and name, checks what it claims of the file, adds the set and
 * passes it to Describe, whose steps write times, channels, focus range, source, sizes and dates
 * from that one layout. The LifSet that goes back to the caller carries the channel labels made on
 * the way, so that images loaded later can use the same ones. A failure after the set was added
 * takes it out of the collection again.
 */
#include "imagesets/HxImageSetFileLifLib/plugin/lif_set_builder.h"

#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileLifLib/plugin/lif_texts.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/unit_names.h"
#include "imagesets/common/wavelength_colour.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/paths.h"
#include "platform/text/numbers.h"

#include <algorithm>
#include <limits>

namespace hx::imagesets {
namespace {

using HXU::HxFormatStringResource;

// Times count from zero in steps of stepT seconds and are stored in days: three points with a step
// of 2 stand at 0, 2 and 4 seconds. A set with a single time point gets none.
void DescribeTimePoints(const api::ImageSet& set, const LifSetLayout& layout)
{
    if (layout.sizeT <= 1)
        return;
    const api::TimePoints times = set.TimePoints();
    for (std::int32_t t = 0; t < layout.sizeT; ++t)
        times.Add(SecondsToDays(t * layout.stepT));
}

/// Labels the set's channels, and keeps the labels in `lif` for its images.
void DescribeChannels(const api::ImageSet& set, LifSet& lif)
{
    const LifElement& element = lif.Element();
    const LifSetLayout& layout = lif.Layout();
    // Lights and tints are both indexed by channel below, so there must be a light for each of the
    // layout's channels; LifChannelTints sizes its result by the lights.
    const std::vector<LifChannelLight> lights = LifChannelLights(element, layout);
    const std::vector<std::optional<LONG>> tints = LifChannelTints(element, layout, lights);
    const LifChannelLabeller& labeller = LifChannelLabeller::Instance();
    // The labels must be empty before this loop: they are appended in channel order and then read
    // back by channel number.
    for (std::int32_t c = 0; c < layout.channelCount; ++c)
        lif.labels.Append(labeller.Label(lights[std::size_t(c)], c));
    const api::ImageChannels channels = set.Channels();
    for (std::int32_t c = 0; c < layout.channelCount; ++c) {
        const LifChannelLight& light = lights[std::size_t(c)];
        const api::ImageChannel channel = channels.Add(lif.labels[std::size_t(c)]);
        if (light.emission)
            channel.SetEmissionWavelength(*light.emission);
        if (const std::optional<LONG> tint = tints[std::size_t(c)])
            channel.SetTint(*tint);
        if (light.excitation)
            channel.SetExcitationWavelength(*light.excitation);
    }
}

// The origin is already in micrometres, while the length still has to be scaled: an origin of 10,
// a length of 20 and a factor of 1 give a range from 10 to 30. A single plane gets no description.
void DescribeZPositions(const api::ImageSet& set, const LifSetLayout& layout,
                        const std::u16string& name)
{
    if (layout.sizeZ <= 1)
        return;
    const api::ZPositions z = set.ZPositions();
    z.SetDescription(HxFormatStringResource(kLifZPositionsDescriptionText, {name}));
    z.SetName(HxFormatStringResource(kLifZPositionsNameText, {name}));
    z.SetZType(hxztZStack);
    z.SetPlaneCount(layout.sizeZ);
    // In micrometres, as the frames' positions are.
    const double end = layout.originZ + double(layout.zLength) * layout.zUnitFactor;
    z.SetRange(HXU::MakeArray(std::vector<double>{layout.originZ, end}));
}

void DeclareSource(const api::ImageSet& set, const LifSetLayout& layout, std::u16string_view path)
{
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    const auto locations = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    AddFrameExtents(layout, extents, locations);
    // The source is never declared without a dimension: with neither channels nor frame axes it
    // gets a channel dimension of length 1. With no channels but a focus stack, the stack alone is
    // enough.
    if (layout.channelCount > 0 || extents.Count() == 0) {
        extents.SetLength(hxsdChannel, std::max(layout.channelCount, 1));
        locations.SetIndex(hxsdChannel, 0);
    }
    set.DeclareSource(Variant(path), extents, locations);

    // A stack starts at its middle plane, by whole-number division and counted from zero: plane 2
    // of 5, or plane 1 of 2.
    if (layout.sizeZ > 1) {
        const auto middle = MakeLocations({{hxsdTime, 0},
                                           {hxsdSite, 0},
                                           {hxsdScanPosition, 0},
                                           {hxsdZ, layout.sizeZ / 2},
                                           {hxsdChannel, 0}});
        set.SetCurrentLocation(middle);
    }
}

std::uint64_t DocumentDataSize(const LifSet& lif)
{
    const LifSetLayout& layout = lif.Layout();
    if (layout.rowBytes != 0)
        return LifDataSize(lif);
    std::uint64_t size = 0;
    // The bytes of a pixel come from (bits + 4) / 8: 8 bits count as 1 byte, 12 as 2 and 10 as 1.
    // Sizes below zero are raised to zero first, since they would become huge values in the
    // unsigned product.
    for (std::int32_t c = 0; c < layout.channelCount; ++c)
        size += std::uint64_t((layout.BitsOf(c) + 4) / 8) * std::max(layout.sizeX, 0) *
                std::max(layout.sizeY, 0) * std::max(layout.planeCount, 0);
    return size;
}

// The set's name must already be in `lif`, because the focus texts quote it; the labels are filled
// in here.
void Describe(const api::ImageSet& set, LifSet& lif, LifSetDescription description)
{
    const LifSetLayout& layout = lif.Layout();
    DescribeTimePoints(set, layout);
    DescribeChannels(set, lif);
    DescribeZPositions(set, layout, lif.name);
    const std::u16string path = PathText(lif.file->Path());
    DeclareSource(set, layout, path);
    set.SetFileName(path);
    const std::uint64_t size =
        description == LifSetDescription::Open ? LifDataSize(lif) : DocumentDataSize(lif);
    // A block may claim more bytes than a count of the host's holds: it stops at the largest.
    set.SetSize(layout.frameTotal,
                LONGLONG(std::min<std::uint64_t>(size, std::numeric_limits<LONGLONG>::max())));
    set.SetLoadedSize(0, 0);
    set.SetModified(false);
    // A file without a date gives -1. The second date is the layout's own start time if that is
    // above zero, and otherwise the same as the first.
    const DATE date = lif.file->Date().value_or(-1.0);
    set.SetDates(date, layout.originT > 0 ? layout.originT : date, -1.0);
}

} // namespace

void AddFrameExtents(const LifSetLayout& layout, const api::ImageSetExtents& extents,
                     const api::ImageSetLocations& locations)
{
    for (const LifFrameAxis& axis : layout.frameAxes) {
        // An axis that is neither a stack nor a time axis counts as scan positions.
        const hxSetDimension dimension = axis.kind == LifFrameAxisKind::Stack  ? hxsdZ
                                         : axis.kind == LifFrameAxisKind::Time ? hxsdTime
                                                                               : hxsdScanPosition;
        extents.SetLength(dimension, axis.count);
        locations.SetIndex(dimension, 0);
    }
}

const LifChannelLabeller& LifChannelLabeller::Instance()
{
    static const LifChannelLabeller labeller;
    return labeller;
}

LifChannelLabeller::LifChannelLabeller()
    : wavelength_(kLifWavelengthText), numbered_(kLifChannelText)
{
}

// A channel without a shown wavelength is numbered from one, so channel 1 becomes "Channel 2". A
// record number is printed as it stands, with nothing added.
std::u16string LifChannelLabeller::Label(const LifChannelLight& light, std::int32_t channel) const
{
    if (!light.shown)
        return numbered_.With(FormatInteger(channel + 1));
    std::u16string label;
    if (light.record)
        label = numbered_.With(FormatInteger(*light.record)) + u", ";
    label += wavelength_.With(FormatGeneral(*light.shown));
    if (light.alsoShown)
        label += u", " + wavelength_.With(FormatGeneral(*light.alsoShown));
    return label;
}

std::vector<std::optional<LONG>> LifChannelTints(const LifElement& element,
                                                 const LifSetLayout& layout,
                                                 const std::vector<LifChannelLight>& lights)
{
    std::vector<std::optional<LONG>> tints(lights.size());
    // A colour image shows its own colours.
    if (layout.colorModel != LifColorModel::Gray)
        return tints;
    // One channel without a wavelength sends all of them to the look-up tables' names, so the two
    // kinds of tint never mix within a set.
    const bool byWavelength =
        !lights.empty() && std::ranges::all_of(lights, [](const LifChannelLight& light) {
            return light.shown.has_value();
        });
    for (std::size_t c = 0; c < lights.size(); ++c) {
        if (byWavelength) {
            tints[c] = LONG(WavelengthToRgb(*lights[c].shown));
        } else if (c < element.channels.size()) {
            // Lights beyond the element's own channels get no tint, and neither does a name whose
            // colour comes out as zero or less.
            const std::int32_t color = LutNameToColor(element.channels[c].lutName);
            if (color > 0)
                tints[c] = color;
        }
    }
    return tints;
}

std::uint64_t LifDataSize(const LifSet& lif)
{
    return lif.block ? lif.block->size : lif.Layout().DataSize();
}

std::u16string LifSetName(const LifFile& file, std::int32_t index)
{
    // An unnamed element shows its index unchanged, counted from zero: element 0 of a file titled
    // "Scan" becomes "Scan - Set 0".
    const LifElement& element = file.Elements()[std::size_t(index)];
    const std::u16string name =
        element.name.empty()
            ? HXU::HxFormatStringResource(kLifSetNumberText, {FormatInteger(index)})
            : element.name;
    return file.Title() + u" - " + name;
}

std::optional<LifSet> BuildLifImageSet(const api::ImageSets& sets,
                                       const std::shared_ptr<LifFile>& file, std::int32_t index,
                                       IUnknown* plugin, LifSetDescription description,
                                       const LifFileClaims& before)
{
    const LifElement& element = file->Elements()[std::size_t(index)];
    if (!element.HasImage())
        return std::nullopt;
    LifSet lif{.file = file,
               .elementIndex = index,
               .layout = std::make_shared<const LifSetLayout>(MakeLifSetLayout(element)),
               .block = file->FindMemoryBlock(element)};
    // The claims are checked before the set is added, so an exception here leaves the collection
    // as it was.
    CheckLifClaims(element, lif.Layout(), lif.block, file->Size(), before);
    lif.name = LifSetName(*file, index);
    const api::ImageSet set = sets.Add(lif.name);
    // COM gives an object one IUnknown pointer for its whole life, which makes this one fit for
    // comparing. It holds no reference.
    lif.identity = set.As<api::Unknown>().Raw();
    // A set that is not described whole would be one that no load can find.
    try {
        set.SetUpdating(true);
        if (description == LifSetDescription::Open)
            set.SetDescription(u"");
        SetImageSetFileProperty(set, plugin);
        Describe(set, lif, description);
        set.SetUpdating(false);
    } catch (...) {
        // The set is named by its object and not by an index, so the right one goes whatever else
        // the collection holds. The caller still gets the first error.
        sets.Remove(Variant(ComPtr<IUnknown>(set.Raw())));
        throw;
    }
    return lif;
}

} // namespace hx::imagesets
