/*
 * Turns an image set, or a template of one, into the XML elements of a set file. Write first
 * settles which part of the set is saved and then calls the section writers in order, each with
 * its parent node and indent level. They share a SetState: WriteDimensions fills its list of
 * dimensions and WriteLocations later looks coordinates up there, so the dimensions have to come
 * first. What frame files say, and which images have had their attributes written, is remembered
 * in members of the writer. The helpers at the top turn single values into attributes.
 */
#include "imagesets/HxImageSetFileHxsLib/writer/set_element_writer.h"

#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileHxsLib/document/set_record.h"
#include "imagesets/HxImageSetFileHxsLib/document/value_texts.h"
#include "imagesets/HxImageSetFileHxsLib/writer/layout_text.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image.h"
#include "interfaces/host/item.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_region.h"
#include "interfaces/host/set_resolutions.h"
#include "interfaces/host/set_templates.h"
#include "platform/automation/date.h"
#include "platform/automation/variant.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"

#include <chrono>
#include <cmath>
#include <fmt/format.h>

namespace hx::imagesets {
namespace {

/// A text that holds a character which XML cannot is written without it, so that the document
/// stays one that every reader opens.
void SetText(XmlNode& element, const char* name, std::u16string_view value)
{
    if (IsXmlText(value))
        element.AppendAttribute(name, ToUtf8(value));
    else
        element.AppendAttribute(name, ToUtf8(XmlText(value)));
}

void SetInt(XmlNode& element, const char* name, std::int64_t value)
{
    // The digits stand in a buffer inside the format_int object, so it is named and has to live
    // until AppendAttribute has taken them.
    const fmt::format_int text(value);
    element.AppendAttribute(name, {text.data(), text.size()});
}

void SetReal6(XmlNode& element, const char* name, double value)
{
    element.AppendAttribute(name, ToUtf8(FormatReal6(value)));
}

void SetReal(XmlNode& element, const char* name, double value)
{
    element.AppendAttribute(name, ToUtf8(FormatReal(value)));
}

void SetBool(XmlNode& element, const char* name, bool value)
{
    element.AppendAttribute(name, value ? "true" : "false");
}

/// Left out where the table has no name for the code.
void SetName(XmlNode& element, const char* name, const NameTable& table, int code)
{
    if (const std::u16string_view text = table.NameOf(code); !text.empty())
        element.AppendAttribute(name, ToUtf8(text));
}

void SetDate(XmlNode& element, const char* name, DATE date, DATE lowerBound,
             bool microseconds = false)
{
    // Where FormatIsoDateTime gives no text the attribute is absent, not empty.
    if (const std::optional<std::string> text = FormatIsoDateTime(date, lowerBound, microseconds))
        element.AppendAttribute(name, *text);
}

/// The set's own calibration, else that of its first frame's image: some libraries calibrate the
/// images of a set rather than the set.
api::SpatialCalib CalibrationOf(const api::ImageSet& set)
{
    if (const api::SpatialCalib own = set.SpatialCalibration())
        return own;
    // The sources are counted before the first is asked for, so a set without frames yields no
    // calibration, and WriteAttributes then writes no pixel size at all.
    const api::FrameSources sources = set.FrameSources();
    if (sources.Count() == 0)
        return nullptr;
    const api::Image image = sources.Item(0).Image();
    return image ? image.SpatialCalibration() : nullptr;
}

/// Where a reader places a frame whose file gives it no Z: its first Z and the step between planes
/// of the set's Z range, where the range has planes apart.
std::optional<std::pair<double, double>> ZSpacingOf(const api::ImageSet& set)
{
    const api::ZPositions z = set.ZPositions();
    const LONG planes = z.PlaneCount();
    const Variant range = z.Range();
    const HXU::ArrayArgument<double> ends(range);
    // One plane would divide by zero below, and a range with equal ends has no step to place
    // planes by. A range of 0 to 10 with 6 planes passes and gives the pair 0 and 2.
    if (ends.size() != 2 || planes <= 1 || ends[1] == ends[0])
        return std::nullopt;
    return std::pair{ends[0], (ends[1] - ends[0]) / (planes - 1)};
}

/// Where and when the frame of an image was taken, which a frame file that is not one of ours
/// does not tell: the stage position, the Z where it is not the frame's place in the set's Z
/// range, and the time.
void WriteFramePlace(const std::optional<std::pair<double, double>>& spacing,
                     const api::FrameSource& source, const api::Image& image, XmlNode& item)
{
    // Takes the frame of the image that has the source's frame number; without one the item gets
    // neither position nor time.
    const api::Frame frame = image.Frame(source.Frame());
    if (!frame)
        return;
    if (frame.HasXY()) {
        SetReal(item, "xPosition", frame.X());
        SetReal(item, "yPosition", frame.Y());
    }
    if (frame.HasZ()) {
        const double z = frame.Z();
        // The comparison is exact. With a first Z of 0 and a step of 2, index 3 at Z 6 is left
        // out, since a reader arrives at 6 by itself, while a frame at 6.1 is written. Without a
        // spacing the Z is written whenever the frame has one.
        if (!spacing || spacing->first + source.Location().Index(hxsdZ) * spacing->second != z)
            SetReal(item, "zPosition", z);
    }
    // A time of 0 counts as no time. Microseconds are asked for, so that frames taken within one
    // second keep different times.
    if (const DATE time = frame.Time(); time != 0)
        SetDate(item, "frameTime", time, kTimePointLowerBound, true);
}

/// The text of an attribute's value of a kind that a set file keeps: a number, a date or a text.
std::optional<std::u16string> AttributeText(const Variant& value)
{
    // The kinds fold into three: whole numbers and Booleans go through a 64-bit integer, reals and
    // dates through a real, and texts stay as they are. A date is thus written as its day number
    // and not as an ISO time. Other kinds, among them arrays, objects and VT_I8, give nothing, and
    // WriteImageAttributes skips them.
    switch (value.vt) {
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_BOOL:
        return FormatInt(value.As<std::int64_t>());
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        return FormatReal(value.As<double>());
    case VT_BSTR:
        return value.As<std::u16string>();
    default:
        return std::nullopt;
    }
}

DATE Now()
{
    // The clock counts from 1970 in UTC; duration<double> turns its ticks into seconds and keeps
    // the fraction.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return DateFromUnixTime(std::chrono::duration<double>(now).count());
}

/// A list's end tag stands on a line of its own, under its start tag.
void CloseList(XmlNode& element, int level)
{
    AppendIndentText(element, level);
}

std::optional<std::pair<double, double>> RangeOf(const Variant& range)
{
    const HXU::ArrayArgument<double> ends(range);
    // Anything but two ends counts as no range, and WriteZPositions then leaves out both range
    // attributes.
    if (ends.size() != 2)
        return std::nullopt;
    return std::pair{ends[0], ends[1]};
}

/// The resolution levels that the first user positions hold, if they hold any. Whatever fails on
/// the way only leaves them out.
api::SetResolutions ResolutionsOf(const api::ImageSet& set)
{
    // Declared outside the lambda, so that a failure inside leaves it empty. Write tests it and
    // skips the Resolutions element if so.
    api::SetResolutions levels;
    ToHResult([&] {
        const Variant value = set.UserPositions(1).CustomValue();
        levels = api::SetResolutions::TryQuery(ObjectOf(value));
    });
    return levels;
}

/// The depths that a set file knows; an image of another, 14 bits of a camera in samples of 2
/// bytes say, is written as deep as its samples, which a reader refuses no set for.
std::int32_t StoredBitDepth(const api::PixelType& type)
{
    const std::int32_t bits = type.BitsPerChannel();
    // A depth in the table is kept even where the samples are wider; the fallback touches unlisted
    // depths alone.
    return std::ranges::find(kFrameBitDepths, bits) != std::end(kFrameBitDepths)
               ? bits
               : std::int32_t(type.BytesPerSample() * 8);
}

} // namespace

void SetElementWriter::WriteResolutions(const api::SetResolutions& levels, XmlNode& parent,
                                        int level) const
{
    XmlNode element = AppendSectionElement(parent, u"Resolutions", level);
    SetInt(element, "nativeWidth", levels.NativeWidth());
    SetInt(element, "nativeHeight", levels.NativeHeight());
    SetReal(element, "xUnitsPerPixel", levels.XUnitsPerPixel());
    SetReal(element, "yUnitsPerPixel", levels.YUnitsPerPixel());
    SetText(element, "units", FromUtf8(UnitShortName(levels.Unit())));
    const LONG count = levels.Count();
    for (LONG i = 0; i < count; ++i) {
        const api::SetResolution resolution = levels.Item(i);
        Require(resolution, E_POINTER);
        if (i == 0)
            AppendLineBreaks(element, 1);
        XmlNode item = AppendItemElement(element, u"Resolution", level + 1);
        SetReal(item, "xResolution", resolution.XResolution());
        SetReal(item, "yResolution", resolution.YResolution());
        // Both extents have to be above 0 before the four values of the area are written: a level
        // with a width but no height gets neither position nor extent.
        if (resolution.XExtent() > 0 && resolution.YExtent() > 0) {
            SetReal(item, "xPosition", resolution.XPosition());
            SetReal(item, "yPosition", resolution.YPosition());
            SetReal(item, "xExtent", resolution.XExtent());
            SetReal(item, "yExtent", resolution.YExtent());
        }
        // The locations are asked for here, unlike for the set's own scan positions. Their element
        // is a child of the item, hence level + 2.
        WriteScanPositions(resolution.ScanPositions(), true, item, level + 2);
        CloseList(item, level + 1);
    }
    if (count > 0)
        CloseList(element, level);
}

void SetElementWriter::Write(const api::ImageSet& set, XmlNode& parent, int level) const
{
    SetState state{.set = set};
    // A whole save leaves state.saved without sections, which lets every index through. A narrowed
    // one cannot go on without an active region, as nothing else says what to keep.
    if (!writing_.wholeSet) {
        const api::SetRegion region = set.ActiveRegion();
        Require(region, E_POINTER, "the set has no active region");
        state.saved = SavedRegion(region);
    }
    XmlNode element = AppendSectionElement(parent, u"ImageSet", level);
    WriteAttributes(state, element);
    const int child = level + 1;
    // Fills state.dimensions, which the current location and the image data read further down.
    // Moved below them, it would leave the list empty and no coordinate would be written.
    WriteDimensions(state, element, child);
    WriteChannels(set.Channels(), &set, state.saved, element, child);
    WriteScanPositions(set.ScanPositions(), false, element, child);
    WriteZPositions(set.ZPositions(), state.saved, element, child);
    WriteSites(set.Sites(), state.saved, element, child);
    WriteTimePoints(set.TimePoints(), state.saved, element, child);
    WriteTimePhases(set.TimePhases(), element, child);
    if (const api::SetResolutions levels = ResolutionsOf(set))
        WriteResolutions(levels, element, child);
    WriteActiveRegion(state, element, child);
    XmlNode current = AppendSectionElement(element, u"CurrentLocation", child);
    WriteLocations(state, set.CurrentLocation(), current, child);
    CloseList(current, child);
    // An information-only save describes the set without its frames, and the host is not asked for
    // its own elements either.
    if (!writing_.informationOnly) {
        WriteImageData(state, element, child);
        // The window may be null; the set is then saved without the hxiseSaving notice.
        if (writing_.userData)
            TakeUserData(set, element, child);
    }
    CloseList(element, level);
    AppendLineBreaks(parent, 1);
}

/// The host may add its own elements to the set's while it is told that the set is being saved.
void SetElementWriter::TakeUserData(const api::ImageSet& set, XmlNode& element, int level) const
{
    // Kept in a named local so that it lives until Notify has returned. As a temporary it would be
    // destroyed before the host is told of the save.
    const UserDataWindow::Opening opening = writing_.userData->Open(element, level);
    writing_.engine.ItemOf(set).Notify(hxiseSaving, Variant(TryQuery<IDispatch>(writing_.plugin)));
}

// A template has no active region, current location or image data to write, so this calls the
// section writers that remain, with a region that narrows nothing and no set to take frames from.
void SetElementWriter::WriteTemplate(const api::ImageSetTemplate& model, XmlNode& parent,
                                     int level) const
{
    XmlNode element = AppendSectionElement(parent, u"ImageSet", level);
    SetText(element, "name", model.Name());
    SetText(element, "description", model.Description());
    SetText(element, "experimenter", model.Experimenter());
    // Changes the model itself: a template without a creation date gets the present time, which a
    // later save finds and keeps.
    if (model.CreationDate() <= 0)
        model.SetCreationDate(Now());
    SetDate(element, "creationDate", model.CreationDate(), kSetDateLowerBound);
    SetDate(element, "modifiedDate", model.ModifiedDate(), kSetDateLowerBound);
    const int child = level + 1;
    const SavedRegion whole;
    WriteChannels(model.ChannelSet().Channels(), nullptr, whole, element, child);
    WriteScanPositions(model.ScanPositions(), false, element, child);
    WriteZPositions(model.ZPositions(), whole, element, child);
    WriteSites(model.Sites(), whole, element, child);
    WriteTimePoints(model.TimePoints(), whole, element, child);
    WriteTimePhases(model.TimePhases(), element, child);
    CloseList(element, level);
    AppendLineBreaks(parent, 1);
}

// Reads the properties of the set but also writes to it: its dates are stamped during the save,
// even though the set comes in as const.
void SetElementWriter::WriteAttributes(const SetState& state, XmlNode& element) const
{
    const api::ImageSet& set = state.set;
    SetText(element, "name", set.Name());
    SetText(element, "description", set.Description());
    if (const api::ImageSetTemplate model = set.Template())
        SetText(element, "template", model.Name());
    SetText(element, "experimenter", set.Experimenter());
    // The host counts the dimensions longer than 1, none for a set of one plane, and no frame in
    // a set that has none yet, while a set file has at least one of each: a reader refuses fewer.
    SetInt(element, "dimensionCount", std::max<LONG>(set.DimensionCount(), 1));
    SetInt(element, "imageCount", set.ImageCount());
    SetInt(element, "frameCount", std::max<LONG>(set.FrameCount(), 1));
    SetBool(element, "isComplete", set.IsComplete());
    SetBool(element, "isCompact", set.IsCompact());
    SetBool(element, "isEmpty", set.IsEmpty());
    const DATE now = Now();
    // A date of 0 or less counts as missing. One reading of the clock serves both dates, so a set
    // that had no creation date is created and modified at the same moment.
    const DATE creation = set.CreationDate() > 0 ? set.CreationDate() : now;
    // Has to come before ModifiedDate is read for its attribute, which would otherwise tell the
    // time of an earlier change. The start date is handed back as it was.
    set.SetDates(creation, now, set.StartDate());
    SetDate(element, "creationDate", creation, kSetDateLowerBound);
    SetDate(element, "modifiedDate", set.ModifiedDate(), kSetDateLowerBound);
    SetDate(element, "startDate", set.StartDate(), kSetDateLowerBound);
    SetName(element, "activeDimension", kActiveDimensionNames, set.ActiveDimension());
    SetReal(element, "frameRate", set.FrameRate());
    SetName(element, "wrapType", kWrapTypeNames, set.WrapType());
    SetBool(element, "hasThumbnail", set.HasThumbnail());
    // Pixel sizes are written in as many digits as they need to read back as they are.
    if (const api::SpatialCalib calibration = CalibrationOf(set)) {
        // The two sizes and their unit are written together or not at all, so a reader does not
        // meet a size without its unit.
        SetReal(element, "xPixelSize", calibration.ScaleX());
        SetReal(element, "yPixelSize", calibration.ScaleY());
        SetText(element, "unitPixelSize",
                PixelSizeUnitText(calibration.Unit(), calibration.UnitName()));
    }
}

// Records each dimension in state.dimensions in the order in which it is written, because the
// place in that list is the dimIndex by which locations refer to it.
void SetElementWriter::WriteDimensions(SetState& state, XmlNode& parent, int level) const
{
    XmlNode element = AppendSectionElement(parent, u"Dimensions", level);
    for (int kind = 0; kind < kDimensionKinds; ++kind) {
        const SavedSection* section = state.saved.Of(kind);
        // In a narrowed save the length is the number of indices kept: a list of 3 values gives 3,
        // a run its extent. A dimension that the region has no section for gets 0 and is passed
        // over.
        const LONG length = writing_.wholeSet ? state.set.Length(hxSetDimension(kind))
                            : section         ? section->SavedCount()
                                              : 0;
        if (length <= 1)
            continue;
        // The list is still empty before the first item, so it also tells when the opening line
        // break is due.
        if (state.dimensions.empty())
            AppendLineBreaks(element, 1);
        XmlNode item = AppendItemElement(element, u"Dimension", level + 1);
        SetName(item, "dimType", kDimensionTypeNames, kind);
        SetInt(item, "dimLength", length);
        state.dimensions.push_back({kind, length});
    }
    if (!state.dimensions.empty())
        CloseList(element, level);
}

/// A set's channels show the display of their images; a template's have no frames.
void SetElementWriter::WriteChannels(const api::ImageChannels& channels,
                                     const api::ImageSet* frames, const SavedRegion& saved,
                                     XmlNode& parent, int level) const
{
    XmlNode element = AppendSectionElement(parent, u"Channels", level);
    // Marks the first item written. Testing i == 0 would not do, since the first channels may be
    // filtered out. An element that gets no item stays free of line breaks and of the closing
    // indent.
    bool written = false;
    for (LONG i = 0; i < channels.Count(); ++i) {
        if (!saved.Contains(kChannelKind, i))
            continue;
        const api::ImageChannel channel = channels.Item(i);
        Require(channel, E_POINTER);
        if (channel.As<api::Channel>().Kind() != 0)
            continue;
        api::Image image;
        if (frames) {
            // Sets the channel index alone, and the one frame found there stands for the whole
            // channel. A channel without a frame source fails the Require below, while a source
            // without an image is allowed and leaves image null.
            const auto location = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
            location.SetIndex(hxsdChannel, i);
            const api::FrameSource source = frames->FrameSource(location, 1);
            Require(source, E_POINTER, "a channel of the set has no frame");
            image = source.Image();
        }
        if (!written)
            AppendLineBreaks(element, 1);
        WriteImageChannel(channel, image, element, level + 1);
        written = true;
    }
    if (written)
        CloseList(element, level);
}

// Most optional values are left out where they hold what counts as unset: a wavelength of 0 or
// less, a negative tint, an offset of 0, a binning of 1 or less.
void SetElementWriter::WriteImageChannel(const api::ImageChannel& channel, const api::Image& image,
                                         XmlNode& parent, int level) const
{
    XmlNode item = AppendItemElement(parent, u"ImageChannel", level);
    const api::Channel named = channel.As<api::Channel>();
    SetText(item, "name", named.Name());
    SetText(item, "description", named.Description());
    SetInt(item, "userFlags", named.UserFlags());
    if (channel.EmissionWavelength() > 0)
        SetReal(item, "emissionWavelength", channel.EmissionWavelength());
    if (channel.ExcitationWavelength() > 0)
        SetReal(item, "excitationWavelength", channel.ExcitationWavelength());
    if (channel.DisplayWavelength() > 0)
        SetReal(item, "displayWavelength", channel.DisplayWavelength());
    if (channel.Tint() >= 0)
        SetInt(item, "tint", channel.Tint());
    // The offsets go as a pair: an X offset of 3 with a Y offset of 0 writes both. The binning
    // below follows the same rule.
    if (!(channel.XOffset() == 0 && channel.YOffset() == 0)) {
        SetReal(item, "xOffset", channel.XOffset());
        SetReal(item, "yOffset", channel.YOffset());
    }
    if (channel.ZOffset() != 0)
        SetReal(item, "zOffset", channel.ZOffset());
    if (channel.XBinning() > 1 || channel.YBinning() > 1) {
        SetReal6(item, "xBinning", channel.XBinning());
        SetReal6(item, "yBinning", channel.YBinning());
    }
    SetInt(item, "acquire", channel.Acquire());
    SetReal6(item, "acquireFrequency", channel.AcquireFrequency());
    SetInt(item, "displayFlags", channel.DisplayFlags());
    // Falls back to the channel's own display for a template, and also for a set's channel whose
    // frame source gave no image.
    const api::DisplayChannels display =
        image ? image.DisplayChannels() : channel.DisplayChannels();
    // Without a display the item ends here, with none of the attributes below. Where there are
    // several display channels, the first one speaks for the image.
    if (!display || display.Count() == 0)
        return;
    const api::DisplayRange range = display.Item(0);
    SetReal6(item, "brightness", range.Brightness());
    SetReal6(item, "contrast", range.Contrast());
    SetReal6(item, "gamma", range.Gamma());
    SetReal(item, "blackLevel", range.Black());
    SetReal(item, "whiteLevel", range.White());
}

void SetElementWriter::WriteScanPositions(const api::ScanPositions& positions, bool withLocations,
                                          XmlNode& parent, int level) const
{
    XmlNode element = AppendSectionElement(parent, u"ScanPositions", level);
    SetText(element, "name", positions.Name());
    SetText(element, "description", positions.Description());
    SetName(element, "coordinateType", kCoordinateTypeNames, positions.CoordinateType());
    SetInt(element, "scanType", positions.ScanType());
    SetInt(element, "xNumber", positions.XNumber());
    SetInt(element, "yNumber", positions.YNumber());
    SetReal(element, "xSpacing", positions.XSpacing());
    SetReal(element, "ySpacing", positions.YSpacing());
    SetReal(element, "xExtent", positions.XExtent());
    SetReal(element, "yExtent", positions.YExtent());
    // A set or a template describes its scan by the grid alone; a resolution level goes on to list
    // the single locations.
    if (!withLocations)
        return;
    Variant x;
    Variant y;
    positions.Locations(x, y);
    const HXU::ArrayArgument<double> xs(x);
    const HXU::ArrayArgument<double> ys(y);
    // X and Y are paired by index, so where one array is longer its surplus has no partner and is
    // left out.
    const std::size_t count = std::min(xs.size(), ys.size());
    bool written = false;
    for (std::size_t i = 0; i < count; ++i) {
        // The host fills the indices between two locations with no position: they are none,
        // and a tile grid read back would count them among its tiles.
        if (std::isnan(xs[i]) && std::isnan(ys[i]))
            continue;
        if (!written)
            AppendLineBreaks(element, 1);
        written = true;
        XmlNode item = AppendItemElement(element, u"ScanLocation", level + 1);
        // Keeps the index in the host's array, not a running count: with positions at 0 and 2 and
        // none at 1, the items carry 0 and 2.
        SetInt(item, "locationIndex", std::int64_t(i));
        SetReal(item, "xPosition", xs[i]);
        SetReal(item, "yPosition", ys[i]);
    }
    if (written)
        CloseList(element, level);
}

// Lists no single planes. They follow from the range and the number of planes, so a narrowed save
// has to move both ends of the range to the planes that it keeps.
void SetElementWriter::WriteZPositions(const api::ZPositions& positions, const SavedRegion& saved,
                                       XmlNode& parent, int level) const
{
    XmlNode element = AppendSectionElement(parent, u"ZPositions", level);
    SetText(element, "name", positions.Name());
    SetText(element, "description", positions.Description());
    SetName(element, "zType", kZTypeNames, positions.ZType());
    const SavedSection* section = saved.Of(kZKind);
    const LONG planes = positions.PlaneCount();
    if (const auto range = RangeOf(positions.Range())) {
        auto [start, end] = *range;
        // A stack of one plane has no step between planes, and keeps its range as it is.
        if (section && planes > 1) {
            // A range of 0 to 10 with 6 planes has a step of 2. A kept run of 3 planes from 2
            // spans 2 to 4, which gives the range 4 to 8.
            const double step = (end - start) / (planes - 1);
            const auto [low, high] = section->Span();
            // The end is worked out first, because both lines count from the start of the whole
            // stack and the next one overwrites it.
            end = start + high * step;
            start = start + low * step;
        }
        SetReal(element, "zRangeStart", start);
        SetReal(element, "zRangeEnd", end);
    }
    SetInt(element, "numberOfPlanes", section ? section->SavedCount() : planes);
    AppendIndentText(parent, level - 1);
}

void SetElementWriter::WriteSites(const api::Sites& sites, const SavedRegion& saved,
                                  XmlNode& parent, int level) const
{
    XmlNode element = AppendSectionElement(parent, u"Sites", level);
    // A set with one site or none gets an empty element, without the name or position of that one
    // site.
    if (sites.Count() <= 1)
        return;
    bool written = false;
    for (LONG i = 0; i < sites.Count(); ++i) {
        if (!saved.Contains(kSiteKind, i))
            continue;
        const api::Site site = sites.Item(i);
        Require(site, E_POINTER);
        if (!written)
            AppendLineBreaks(element, 1);
        written = true;
        XmlNode item = AppendItemElement(element, u"Site", level + 1);
        SetText(item, "name", site.Name());
        SetText(item, "description", site.Description());
        SetReal(item, "xPosition", site.X());
        SetReal(item, "yPosition", site.Y());
        SetReal(item, "zPosition", site.Z());
    }
    if (written)
        CloseList(element, level);
}

void SetElementWriter::WriteTimePoints(const api::TimePoints& points, const SavedRegion& saved,
                                       XmlNode& parent, int level) const
{
    XmlNode element = AppendSectionElement(parent, u"TimePoints", level);
    bool written = false;
    for (LONG i = 0; i < points.Count(); ++i) {
        if (!saved.Contains(kTimeKind, i))
            continue;
        const api::TimePoint point = points.Item(i);
        Require(point, E_POINTER);
        if (!written)
            AppendLineBreaks(element, 1);
        written = true;
        XmlNode item = AppendItemElement(element, u"TimePoint", level + 1);
        SetText(item, "name", point.Name());
        SetText(item, "description", point.Description());
        // A time without ISO text becomes an empty attribute, so timePointTime is present on each
        // item, unlike the dates that go through SetDate.
        const std::optional<std::string> time =
            FormatIsoDateTime(point.Time(), kTimePointLowerBound, true);
        item.AppendAttribute("timePointTime", time.value_or(""));
        SetText(item, "timePointPhase", point.Phase());
    }
    if (points.Count() > 0)
        CloseList(element, level);
}

void SetElementWriter::WriteTimePhases(const api::TimePhases& phases, XmlNode& parent,
                                       int level) const
{
    XmlNode element = AppendSectionElement(parent, u"TimePhases", level);
    for (LONG i = 0; i < phases.Count(); ++i) {
        const api::TimePhase phase = phases.Item(i);
        Require(phase, E_POINTER);
        // Phases are not filtered by the saved region, so index 0 is sure to be the first item
        // written.
        if (i == 0)
            AppendLineBreaks(element, 1);
        XmlNode item = AppendItemElement(element, u"TimePhase", level + 1);
        SetText(item, "name", phase.Name());
        SetText(item, "description", phase.Description());
        SetInt(item, "numberToAcquire", phase.NumberToAcquire());
        SetInt(item, "numberAcquired", phase.NumberAcquired());
        SetReal(item, "intervalMS", phase.IntervalMs());
        SetInt(item, "channelIndex", phase.ChannelIndex());
    }
    if (phases.Count() > 0)
        CloseList(element, level);
}

void SetElementWriter::WriteActiveRegion(const SetState& state, XmlNode& parent, int level) const
{
    XmlNode element = AppendSectionElement(parent, u"ActiveRegion", level);
    const api::SetRegion region = state.set.ActiveRegion();
    // This holds for a whole save too: a set without an active region fails here, although Write
    // asks for the region earlier only when it narrows.
    Require(region, E_POINTER, "the set has no active region");
    const api::RegionSections sections = region.Sections();
    bool written = false;
    for (int kind = 0; kind < kDimensionKinds; ++kind) {
        const api::RegionSection section = sections.Item(hxSetDimension(kind));
        if (!section)
            continue;
        if (!written)
            AppendLineBreaks(element, 1);
        written = true;
        XmlNode item = AppendItemElement(element, u"SetSection", level + 1);
        SetName(item, "dimType", kDimensionTypeNames, kind);
        const SavedSection* saved = state.saved.Of(kind);
        // The kept indices are numbered from 0 in the file, so the region of a narrowed save
        // covers all of them. A run of 3 from 5 is written as location 0 and extent 3, where a
        // whole save writes 5 and 3.
        SetInt(item, "sectionLocation", writing_.wholeSet || !saved ? section.Location() : 0);
        SetInt(item, "sectionExtent",
               writing_.wholeSet || !saved ? section.Extent() : saved->SavedCount());
    }
    if (written)
        CloseList(element, level);
}

/// One "Location" for each coordinate whose dimension the document lists, counted in the saved
/// part of the set. Whether any was written.
bool SetElementWriter::WriteLocations(const SetState& state, const api::ImageSetLocations& location,
                                      XmlNode& element, int level) const
{
    bool written = false;
    for (LONG i = 0; i < location.Count(); ++i) {
        const api::LocationCoordinate coordinate = location.Item(i);
        Require(coordinate, E_POINTER);
        const int kind = coordinate.Dimension();
        // Dimensions of length 1, and those that a narrowed save has no section for, are not in
        // the list, so their coordinates are dropped.
        const auto listed = std::ranges::find(state.dimensions, kind, &WrittenDimension::kind);
        if (listed == state.dimensions.end())
            continue;
        if (!written)
            AppendLineBreaks(element, 1);
        written = true;
        XmlNode item = AppendItemElement(element, u"Location", level + 1);
        // Counts places in the Dimensions element and not kinds: the second dimension listed has
        // dimIndex 1, whatever its kind.
        SetInt(item, "dimIndex", listed - state.dimensions.begin());
        SetName(item, "dimName", kDimensionTypeNames, kind);
        const LONG value = coordinate.Value();
        // With a kept run of 3 from 5, index 6 is written as 1. The current location may lie
        // outside the kept part; Remap still gives it a place inside, so 9 becomes 2 and an index
        // missing from a list becomes 0.
        SetInt(item, "location", writing_.wholeSet ? value : state.saved.Remap(kind, value));
    }
    return written;
}

void SetElementWriter::WriteImageData(const SetState& state, XmlNode& parent, int level) const
{
    XmlNode element = AppendSectionElement(parent, u"ImageData", level);
    const api::FrameSources sources = state.set.FrameSources(state.set.ActiveRegion(), 0, 1);
    const LONG count = sources.Count();
    // Worked out once, since it depends on the set and not on the single frame.
    const std::optional<std::pair<double, double>> spacing = ZSpacingOf(state.set);
    for (LONG i = 0; i < count; ++i) {
        const api::FrameSource source = sources.Item(i);
        Require(source, E_POINTER);
        if (i == 0)
            AppendLineBreaks(element, 1);
        XmlNode item = AppendItemElement(element, u"SourceData", level + 1);
        // Location and FrameSource are siblings at level + 2, as WriteLocations adds one to the
        // level it is given. Its answer is handed on because the first child of the item has to
        // bring the line break.
        const bool located = WriteLocations(state, source.Location(), item, level + 1);
        WriteFrameSource(spacing, source, located, item, level + 2);
        CloseList(item, level + 1);
    }
    CloseList(element, level);
}

void SetElementWriter::WriteFrameSource(const std::optional<std::pair<double, double>>& spacing,
                                        const api::FrameSource& source, bool located,
                                        XmlNode& parent, int level) const
{
    const std::u16string path = source.FilePath();
    const api::Image image = source.Image();
    // A source with no image and a path of at most 2 characters gets no FrameSource; its
    // SourceData item stays, with the locations alone.
    if (path.size() <= 2 && !image)
        return;
    // A set file is UTF-8 text, which has no room for other bytes of a name, nor XML for control
    // characters: a frame saved under such a name could not be found again.
    const std::filesystem::path file = ToPath(path);
    // Looks at the bytes of the converted path, while the next check looks at the UTF-16 text from
    // the source. Both come before the FrameSource element is added.
    Require(IsValidUtf8(file.native()), kSetWriteFailed,
            fmt::format("The frame file {} has a name that is not UTF-8, which a set file cannot "
                        "hold.",
                        file.string()));
    Require(IsXmlText(path), kSetWriteFailed,
            fmt::format("The frame file {} has a name with a control character, which a set file "
                        "cannot hold.",
                        file.string()));
    // WriteLocations has put the line break in if it wrote a location; a second one would leave an
    // empty line.
    if (!located)
        AppendLineBreaks(parent, 1);
    XmlNode item = AppendItemElement(parent, u"FrameSource", level);
    // An image that has no file keeps its empty path, which is not passed through StoredFramePath.
    SetText(item, "filePath", path.empty() ? path : StoredFramePath(file, folder_));
    SetInt(item, "fileFrame", source.FileFrame());
    // An image takes precedence over its file: size and pixel type come from it, and
    // FrameFileInfoOf is not called.
    if (image) {
        const api::PixelType type = image.PixelType();
        Require(type, E_POINTER);
        SetInt(item, "xSize", image.Width());
        SetInt(item, "ySize", image.Height());
        SetInt(item, "dataType", type.SampleClass());
        SetInt(item, "interpretation", type.ColorClass());
        SetInt(item, "bitDepth", StoredBitDepth(type));
        WriteFramePlace(spacing, source, image, item);
        // The values of an image go with its first frame, since not every value of an image has
        // a place in a frame file, and a file of another writer holds none.
        if (attributedImages_.insert(api::Unknown(image.Raw()).Get()).second)
            WriteImageAttributes(image.Attributes(), item, level);
        return;
    }
    // Reached by a source that has a path but no image. If the file tells nothing, the item keeps
    // its path and frame number and has no size or type.
    if (const std::optional<FrameFileInfo> info = FrameFileInfoOf(path)) {
        SetInt(item, "xSize", info->width);
        SetInt(item, "ySize", info->height);
        SetInt(item, "dataType", info->dataType);
        SetInt(item, "interpretation", info->interpretation);
        SetInt(item, "bitDepth", info->bitDepth);
    }
}

/// The attributes of an image, as items of its first frame source. Those that a reader takes from
/// the tags of any TIFF frame file are left to the file, which names its own writer in them.
void SetElementWriter::WriteImageAttributes(const api::Attributes& attributes, XmlNode& item,
                                            int level) const
{
    // Keys are compared letter for letter, so one spelled in lower case does not match and is
    // written.
    constexpr std::u16string_view kFileOwnValues[] = {u"Software", u"Make", u"Model"};
    // In the order of their keys, which does not depend on where each value came from.
    std::vector<std::u16string> keys;
    for (LONG i = 0; i < attributes.Count(); ++i)
        keys.push_back(attributes.Key(i));
    std::ranges::sort(keys);
    bool written = false;
    for (const std::u16string& key : keys) {
        if (!attributes.HasValue(key) ||
            std::ranges::find(kFileOwnValues, key) != std::end(kFileOwnValues))
            continue;
        const Variant value = attributes.Value(key);
        std::optional<std::u16string> text;
        // A value whose conversion fails is treated like one of a kind not kept: text stays empty
        // and the loop goes on to the next key.
        ToHResult([&] { text = AttributeText(value); });
        if (!text)
            continue;
        if (!written)
            AppendLineBreaks(item, 1);
        written = true;
        XmlNode attribute = AppendItemElement(item, u"ImageAttribute", level + 1);
        SetText(attribute, "key", key);
        // The text alone does not tell the kind: a VT_I4 of 5 is written as vType 3 and a VT_BSTR
        // holding 5 as vType 8, both with the value 5.
        SetInt(attribute, "vType", value.vt);
        SetText(attribute, "value", *text);
    }
    if (written)
        CloseList(item, level);
}

/// What the first frame of a frame file says of its frames: each file is read once in a save. A
/// frame file that is gone says nothing.
std::optional<FrameFileInfo> SetElementWriter::FrameFileInfoOf(const std::u16string& path) const
{
    // Without a reader of frame files nothing is looked up, and nothing is remembered for the path
    // either.
    if (!writing_.frames)
        return std::nullopt;
    // The entry is added empty before the file is opened. If Open or InfoOf throws an Error it
    // stays empty, and the next call finds it, so a missing file is tried once and not again for
    // each of its frames.
    const auto [known, added] = frameFiles_.try_emplace(path);
    if (added) {
        try {
            writing_.frames->Open(ToPath(path));
            known->second = writing_.frames->InfoOf(0);
        } catch (const Error&) {
        }
    }
    return known->second;
}

} // namespace hx::imagesets
