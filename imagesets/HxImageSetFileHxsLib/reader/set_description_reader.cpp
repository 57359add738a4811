/*
 * Reads the descriptive elements of a set file, such as channels, positions, sites, times and
 * resolution levels, and applies them to the host's objects. Each reader wraps its node in a
 * SetElement, sets what the attributes give and walks the children of the expected name, mostly
 * through ReadCollection. Where ListedItems::Described is passed, children are matched by place to
 * items that the host's list already holds; otherwise new items are added. ReadResolutions calls
 * ReadScanPositions for each level's grid, which is then checked against the level's size. Display
 * values and level sizes are also kept in the SetRecord.
 */
#include "imagesets/HxImageSetFileHxsLib/reader/set_description_reader.h"

#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileHxsLib/document/value_texts.h"
#include "imagesets/HxImageSetFileHxsLib/reader/set_element.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/unit_names.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/set_resolutions.types.h"
#include "platform/automation/variant.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <cmath>

namespace hx::imagesets {
namespace {

/// The scan types that the host knows.
constexpr std::int32_t kLastScanType = 19;

/// Applies the collection's own attributes, then reads each child of the item's name.
template <class Collection, class ReadItem>
void ReadCollection(const XmlNode& node, const Collection& collection, std::u16string_view itemName,
                    ReadItem&& readItem)
{
    const SetElement element(node);
    if (const auto flags = element.Int(u"userFlags"))
        collection.SetUserFlags(*flags);
    // Children of other names are skipped before the callback runs, so an index that a callback
    // counts is a place among the matching elements only.
    for (const XmlNode& child : element.Children())
        if (IsElementNamed(child, itemName))
            readItem(SetElement(child));
}

// Applies one attribute to a channel; a name that is not listed is ignored, which lets the caller
// pass every attribute, those it reads itself included. The description and flags belong to the
// general channel interface and are set through As. Any "acquire" value other than 0 is stored as
// 1.
void ApplyChannelValue(const XmlAttributeView& attribute, const api::ImageChannel& channel)
{
    const auto is = [&](std::u16string_view name) { return IsNamed(attribute.name, name); };
    const std::u16string value = FromUtf8(attribute.value);
    if (is(u"description"))
        channel.As<api::Channel>().SetDescription(value);
    else if (is(u"userFlags"))
        channel.As<api::Channel>().SetUserFlags(ReadInt(value));
    else if (is(u"emissionWavelength"))
        channel.SetEmissionWavelength(ReadReal(value));
    else if (is(u"excitationWavelength"))
        channel.SetExcitationWavelength(ReadReal(value));
    else if (is(u"displayWavelength"))
        channel.SetDisplayWavelength(ReadReal(value));
    else if (is(u"tint"))
        channel.SetTint(ReadInt(value));
    else if (is(u"xOffset"))
        channel.SetXOffset(ReadReal(value));
    else if (is(u"yOffset"))
        channel.SetYOffset(ReadReal(value));
    else if (is(u"zOffset"))
        channel.SetZOffset(ReadReal(value));
    else if (is(u"acquire"))
        channel.SetAcquire(ReadInt(value) != 0 ? 1 : 0);
    else if (is(u"acquireFrequency"))
        channel.SetAcquireFrequency(ReadInt(value));
    else if (is(u"displayFlags"))
        channel.SetDisplayFlags(ReadInt(value));
    else if (is(u"xBinning"))
        channel.SetXBinning(ReadInt(value));
    else if (is(u"yBinning"))
        channel.SetYBinning(ReadInt(value));
}

/// The item of a list that the `index`th element of its kind stands for: the one in its place
/// where a description finds one, else a new one.
template <class Item, class List, class Add>
Item ListedItem(const List& list, LONG index, ListedItems items, Add&& add)
{
    // With 2 items in the list and 3 elements in the description, elements 0 and 1 take the
    // existing items, and element 2 finds no place and is added.
    if (items == ListedItems::Described && index < list.Count())
        return Item(list.Item(index));
    const Item item = add();
    Require(item, E_OUTOFMEMORY);
    return item;
}

void ReadImageChannel(const SetElement& element, const api::ImageChannels& channels,
                      SetRecord* record, LONG index, ListedItems items)
{
    const std::optional<std::u16string> name = element.Text(u"name");
    // The name is demanded before a channel is looked up or added, so a nameless element fails
    // without leaving a half-made channel in the host's list.
    Require(name, E_INVALIDARG, "a channel has no name");
    const auto channel = ListedItem<api::ImageChannel>(channels, index, items,
                                                       [&] { return channels.Add(*name, 0); });
    // Add has already named a new channel; one that was found in the list still bears its old
    // name.
    if (items == ListedItems::Described)
        channel.As<api::Channel>().SetName(*name);
    for (const XmlAttributeView& attribute : element.Attributes())
        ApplyChannelValue(attribute, channel);
    const auto start = element.Real(u"spectralRangeStart");
    const auto end = element.Real(u"spectralRangeEnd");
    // A range needs both ends; with one alone the channel keeps the range it has.
    if (start && end)
        channel.SetSpectralRange(HXU::MakeRecord(DOUBLERANGE{*start, *end}));
    const auto brightness = element.Real(u"brightness");
    const auto contrast = element.Real(u"contrast");
    const auto gamma = element.Real(u"gamma");
    const auto black = element.Real(u"blackLevel");
    const auto white = element.Real(u"whiteLevel");
    // Brightness, contrast and gamma count only together: if gamma is missing, all three are
    // recorded as -1, even where the other two were given. The black and white levels each stand
    // alone, with -1 for a missing one.
    const bool balance = brightness && contrast && gamma;
    // One entry for every channel, so that each channel finds its own by its place.
    if (record)
        record->channelDisplays.push_back({.brightness = balance ? *brightness : -1,
                                           .contrast = balance ? *contrast : -1,
                                           .gamma = balance ? *gamma : -1,
                                           .blackLevel = black.value_or(-1),
                                           .whiteLevel = white.value_or(-1)});
}

/// Whether a location was added: it needs both positions and an index of 0 or more.
bool ReadScanLocation(const SetElement& element, const api::ScanPositions& positions)
{
    const auto x = element.Real(u"xPosition");
    const auto y = element.Real(u"yPosition");
    // A fraction is cut off, so 2.9 means location 2, and a missing index becomes -1, which the
    // next test refuses.
    const double index = std::trunc(element.Real(u"locationIndex").value_or(-1));
    // The range is tested in its negated form so that NaN, for which every comparison is false, is
    // refused too. It must come before the cast, as converting a double outside the range of LONG
    // is undefined.
    if (!x || !y || !(index >= 0 && index <= std::numeric_limits<LONG>::max()))
        return false;
    positions.SetLocation(LONG(index), *x, *y);
    return true;
}

/// What a "ScanPositions" element gave of its grid; empty for what it left out or the host does
/// not know.
struct ScanGrid {
    // These are optional so that CheckScanGrid can tell a value that the file left out from one
    // that it gave as 0.
    std::optional<std::int32_t> scanType;
    std::optional<std::int32_t> xNumber;
    std::optional<std::int32_t> yNumber;
    std::optional<double> xExtent;
    std::optional<double> yExtent;
    std::int64_t locations = 0;
};

constexpr std::int32_t kSingleImageScan = 0;
// Types 1 to 16 are checked as tile grids. Types 17 to 19 are accepted as well, but beyond
// completeness nothing is checked for them.
constexpr std::int32_t kLastTileGridScan = 16;

/// Whether a grid of tiles covers a level: exactly, or with its last row and column of tiles
/// reaching past the level's edge but not short of it.
bool GridFitsAxis(std::int32_t tiles, double tileExtent, double levelExtent)
{
    const double whole = std::trunc(tiles * tileExtent);
    // The level must reach at least one unit into the last tile. For 3 tiles of 100, the whole is
    // 300 and this is 201, so a level of 250 fits, one of 200 would need only two tiles and fails,
    // and one of 301 is not covered.
    const double shortOfLast = std::trunc((double(tiles) - 1) * tileExtent + 1);
    return shortOfLast <= levelExtent && levelExtent <= whole;
}

/// The tiles of a resolution level must cover it, and each must have a location; 52008 for a
/// grid that tells another story than its level.
void CheckScanGrid(const ScanGrid& grid, const api::SetResolution& level)
{
    // A scan type outside the known range was never put in the grid, so it fails here like a
    // missing one. The values are dereferenced below without further tests, so this check has to
    // stay first.
    Require(grid.scanType && grid.xNumber && grid.yNumber && grid.xExtent && grid.yExtent,
            kCorruptSetHeader, "a resolution level has an incomplete scan grid");
    // A level without a positive width and height has nothing to compare with, so its size checks
    // are skipped; the locations are still counted.
    const bool sized = level.XExtent() > 0 && level.YExtent() > 0;
    if (*grid.scanType == kSingleImageScan) {
        if (sized)
            Require(*grid.xExtent == level.XExtent() && *grid.yExtent == level.YExtent(),
                    kCorruptSetHeader, "a resolution level's image has another size than it");
        Require(grid.locations >= 1, kCorruptSetHeader, "a resolution level's image has no place");
        if (grid.locations == 1)
            level.SetSingleTile(false);
    } else if (*grid.scanType <= kLastTileGridScan) {
        if (sized) {
            // Four tiles of 256 match a level of 1024 exactly. If either axis is not exact, both
            // must pass the looser test.
            const bool exact = std::trunc(*grid.xNumber * *grid.xExtent) == level.XExtent() &&
                               std::trunc(*grid.yNumber * *grid.yExtent) == level.YExtent();
            Require(exact || (GridFitsAxis(*grid.xNumber, *grid.xExtent, level.XExtent()) &&
                              GridFitsAxis(*grid.yNumber, *grid.yExtent, level.YExtent())),
                    kCorruptSetHeader, "a resolution level's tiles do not cover it");
        }
        // The product is taken in 64 bits, since a grid such as 70000 by 70000 would overflow 32.
        Require(grid.locations == std::int64_t(*grid.xNumber) * *grid.yNumber, kCorruptSetHeader,
                "a resolution level's tiles do not all have a place");
    }
}

} // namespace

// Reads the "ImageChannel" children in document order. The record may be null, in which case only
// the host's channels are set and no display values are kept.
void ReadChannels(const XmlNode& element, const api::ImageChannels& channels, SetRecord* record,
                  ListedItems items)
{
    // Sound and data channels are not the host's.
    LONG index = 0;
    ReadCollection(element, channels, u"ImageChannel", [&](const SetElement& item) {
        ReadImageChannel(item, channels, record, index++, items);
    });
}

// Sets the host's positions from the attributes and location children, while gathering the grid
// values for the check at the end. Values are set as they are read, so a grid that fails the check
// has already been applied to the positions.
void ReadScanPositions(const XmlNode& node, const api::ScanPositions& positions,
                       const api::SetResolution& level)
{
    const SetElement element(node);
    ScanGrid grid;
    for (const XmlAttributeView& attribute : element.Attributes()) {
        const auto is = [&](std::u16string_view name) { return IsNamed(attribute.name, name); };
        const std::u16string value = FromUtf8(attribute.value);
        if (is(u"name")) {
            positions.SetName(value);
        } else if (is(u"description")) {
            positions.SetDescription(value);
        } else if (is(u"coordinateType")) {
            // "Polar" in any case selects 1; any other text, an unknown one included, selects 0.
            positions.SetCoordinateType(EqualsNoCase(value, u"Polar") ? hxScanCoordinates(1)
                                                                      : hxScanCoordinates(0));
        } else if (is(u"scanType")) {
            const std::int32_t type = ReadInt(value);
            // An unknown type is not passed to the host. It does no harm to positions without a
            // level, but for a level the empty field makes the check fail.
            if (type >= 0 && type <= kLastScanType) {
                positions.SetScanType(type);
                grid.scanType = type;
            }
        } else if (is(u"xNumber")) {
            grid.xNumber = ReadInt(value);
            positions.SetXNumber(*grid.xNumber);
        } else if (is(u"yNumber")) {
            grid.yNumber = ReadInt(value);
            positions.SetYNumber(*grid.yNumber);
        } else if (is(u"xSpacing")) {
            positions.SetXSpacing(ReadReal(value));
        } else if (is(u"ySpacing")) {
            positions.SetYSpacing(ReadReal(value));
        } else if (is(u"xExtent")) {
            grid.xExtent = ReadReal(value);
            positions.SetXExtent(*grid.xExtent);
        } else if (is(u"yExtent")) {
            grid.yExtent = ReadReal(value);
            positions.SetYExtent(*grid.yExtent);
        } else if (is(u"userFlags")) {
            positions.SetUserFlags(ReadInt(value));
        }
    }
    for (const XmlNode& child : element.Children())
        if (IsElementNamed(child, u"ScanLocation"))
            grid.locations += ReadScanLocation(SetElement(child), positions) ? 1 : 0;
    // Only the grid of a resolution level has a size to agree with; a null level skips the check,
    // and an incomplete grid is then accepted.
    if (level)
        CheckScanGrid(grid, level);
}

// Sets only what the element gives, so a missing attribute leaves the host's value alone. An
// unknown "zType" is passed over in the same way, and the range is set only when both of its ends
// are there.
void ReadZPositions(const XmlNode& node, const api::ZPositions& positions)
{
    const SetElement element(node);
    if (const auto name = element.Text(u"name"))
        positions.SetName(*name);
    if (const auto description = element.Text(u"description"))
        positions.SetDescription(*description);
    if (const auto type = element.Text(u"zType"))
        if (const std::optional<int> code = kZTypeNames.CodeOf(*type))
            positions.SetZType(hxZType(*code));
    if (const auto planes = element.Int(u"numberOfPlanes"))
        positions.SetPlaneCount(*planes);
    if (const auto flags = element.Int(u"userFlags"))
        positions.SetUserFlags(*flags);
    const auto start = element.Real(u"zRangeStart");
    const auto end = element.Real(u"zRangeEnd");
    if (start && end)
        positions.SetRange(HXU::MakeRecord(DOUBLERANGE{*start, *end}));
}

// Sites are looked up by name and not by place, so an element without a name cannot be assigned
// and is skipped.
void ReadSites(const XmlNode& element, const api::Sites& sites)
{
    ReadCollection(element, sites, u"Site", [&](const SetElement& item) {
        const std::u16string name = item.TextOr(u"name");
        if (name.empty())
            return;
        const api::Site site = sites.Site(name);
        Require(site, E_OUTOFMEMORY);
        site.SetDescription(item.TextOr(u"description"));
        const auto x = item.Real(u"xPosition");
        const auto y = item.Real(u"yPosition");
        // X and Y are set only as a pair, while Z may come alone.
        if (x && y) {
            site.SetX(*x);
            site.SetY(*y);
        }
        if (const auto z = item.Real(u"zPosition"))
            site.SetZ(*z);
        // Flags of 0 are treated like missing ones, and the site is left as it is.
        if (const std::int32_t flags = item.Int(u"userFlags").value_or(0))
            site.SetUserFlags(flags);
    });
}

// Picks the form by the characters found: a "T" means a full date and time, a ":" a time of day,
// and anything else a plain number. An empty text gives the lower bound. A text that fails to
// parse as a date or time falls through to the number reading.
DATE ReadTimePointTime(std::u16string_view text)
{
    if (text.empty())
        return kTimePointLowerBound;
    const std::string narrow = ToUtf8(text);
    if (narrow.find('T') != std::string::npos) {
        const DATE date = ParseIsoDateTime(narrow);
        if (date != -1.0)
            return date;
    } else if (narrow.find(':') != std::string::npos) {
        // Day 0 is 1899-12-30.
        const DATE time = ParseIsoDateTime("1899-12-30T" + narrow);
        if (time != -1.0)
            return time;
    }
    return ReadReal(text);
}

void ReadTimePoints(const XmlNode& element, const api::TimePoints& points, ListedItems items)
{
    LONG index = 0;
    ReadCollection(element, points, u"TimePoint", [&](const SetElement& item) {
        const DATE time = ReadTimePointTime(item.TextOr(u"timePointTime"));
        const auto point =
            ListedItem<api::TimePoint>(points, index++, items, [&] { return points.Add(time); });
        // The time is set again after Add because a point taken from the list has not received it
        // yet.
        point.SetTime(time);
        point.SetName(item.TextOr(u"name"));
        point.SetDescription(item.TextOr(u"description"));
        // For a reused point, a missing name, description or flags is reset to empty or 0, whereas
        // a missing phase keeps what the point had.
        point.SetUserFlags(item.Int(u"userFlags").value_or(0));
        if (const auto phase = item.Text(u"timePointPhase"))
            point.SetPhase(*phase);
    });
}

// Sets the list's own name and description here and leaves its flags to ReadCollection. Phases are
// added by name, without matching by place, so an element that has no name is skipped.
void ReadTimePhases(const XmlNode& node, const api::TimePhases& phases)
{
    const SetElement element(node);
    if (const auto name = element.Text(u"name"))
        phases.SetName(*name);
    if (const auto description = element.Text(u"description"))
        phases.SetDescription(*description);
    ReadCollection(node, phases, u"TimePhase", [&](const SetElement& item) {
        const std::u16string name = item.TextOr(u"name");
        if (name.empty())
            return;
        const api::TimePhase phase = phases.Add(name);
        Require(phase, E_OUTOFMEMORY);
        phase.SetDescription(item.TextOr(u"description"));
        if (const auto count = item.Int(u"numberToAcquire"))
            phase.SetNumberToAcquire(*count);
        if (const auto count = item.Int(u"numberAcquired"))
            phase.SetNumberAcquired(*count);
        if (const auto interval = item.Real(u"intervalMS"))
            phase.SetIntervalMs(*interval);
        if (const auto channel = item.Int(u"channelIndex"))
            phase.SetChannelIndex(*channel);
    });
}

// Matches or adds positions as ReadTimePoints does; attributes missing from an element clear the
// name and description and set the flags to 0.
void ReadUserPositions(const XmlNode& element, const api::UserPositions& positions,
                       ListedItems items)
{
    LONG index = 0;
    ReadCollection(element, positions, u"UserPosition", [&](const SetElement& item) {
        const auto position = ListedItem<api::UserPosition>(positions, index++, items,
                                                            [&] { return positions.Add(); });
        position.SetName(item.TextOr(u"name"));
        position.SetDescription(item.TextOr(u"description"));
        position.SetUserFlags(item.Int(u"userFlags").value_or(0));
    });
}

bool IsResolution(double resolution)
{
    // Infinity and NaN are refused along with 0 and negative values.
    return std::isfinite(resolution) && resolution > 0;
}

// Creates the host's collection if the caller has none yet and hands it back through the
// reference. The record's list is created even when no level follows, so an empty list differs
// from no list at all. Existing levels are kept and new ones appended.
void ReadResolutions(const XmlNode& node, SetRecord& record, api::SetResolutions& resolutions)
{
    if (!resolutions)
        resolutions = api::SetResolutions::Create(CLSID_HxSetResolutions);
    if (!record.resolutions)
        record.resolutions.emplace();
    const SetElement element(node);
    if (const auto width = element.Int(u"nativeWidth"))
        resolutions.SetNativeWidth(*width);
    if (const auto height = element.Int(u"nativeHeight"))
        resolutions.SetNativeHeight(*height);
    if (const auto x = element.Real(u"xUnitsPerPixel"))
        resolutions.SetXUnitsPerPixel(*x);
    if (const auto y = element.Real(u"yUnitsPerPixel"))
        resolutions.SetYUnitsPerPixel(*y);
    // A unit that is not recognised leaves the collection's unit unchanged.
    if (const auto unit = element.Text(u"units"))
        if (const auto code = ParseLengthUnit(ToUtf8(*unit)))
            resolutions.SetUnit(*code);
    for (const XmlNode& child : element.Children()) {
        if (!IsElementNamed(child, u"Resolution"))
            continue;
        const SetElement level(child);
        const auto x = level.Real(u"xResolution");
        const auto y = level.Real(u"yResolution");
        // A resolution of no number above 0 gives the level no size, as a missing one does.
        if (!x || !y || !IsResolution(*x) || !IsResolution(*y))
            continue;
        const api::SetResolution resolution = resolutions.Add(
            level.Real(u"xPosition").value_or(0), level.Real(u"yPosition").value_or(0),
            level.Real(u"xExtent").value_or(0), level.Real(u"yExtent").value_or(0), *x, *y, true);
        Require(resolution, E_OUTOFMEMORY);
        ResolutionDescription description{.xResolution = *x, .yResolution = *y};
        for (const XmlNode& grid : level.Children()) {
            if (!IsElementNamed(grid, u"ScanPositions"))
                continue;
            const api::ScanPositions positions = resolution.ScanPositions();
            // Passing the level along turns on the grid check, and a failure there ends the whole
            // reading before this level enters the record.
            ReadScanPositions(grid, positions, resolution);
            // The grid is read back from the host's object, so attributes missing from the file
            // show the host's own values. With several "ScanPositions" children, the last one's
            // reading remains.
            description.xNumber = positions.XNumber();
            description.yNumber = positions.YNumber();
            description.xExtent = positions.XExtent();
            description.yExtent = positions.YExtent();
        }
        record.resolutions->push_back(description);
    }
}

// Counts every "Resolution" child, including those that ReadResolutions skips for an unusable
// resolution, so the two numbers may differ. Without both native sizes the record's count stays
// untouched.
void CountResolutionElements(const XmlNode& node, SetRecord& record)
{
    const SetElement element(node);
    if (!element.Has(u"nativeWidth") || !element.Has(u"nativeHeight"))
        return;
    record.resolutionElements = 0;
    for (const XmlNode& child : element.Children())
        record.resolutionElements += IsElementNamed(child, u"Resolution") ? 1 : 0;
}

} // namespace hx::imagesets
