/*
 * Checks the records that describe an image set: channels, Z, time, scan and user positions,
 * sites, phases, resolutions and templates. Many tests write a member through IDispatch with a
 * shared helper and read it back at once; the others use the typed wrappers to check defaults,
 * order, refused input and object identity. Parts are often fetched from their owner a second
 * time, because a value seen through a new fetch must have been stored by the owner and not just
 * in the wrapper at hand.
 */
#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "interfaces/host/set_resolutions.h"
#include "interfaces/host/set_templates.h"
#include "platform/automation/late_binding.h"
#include "platform/text/encoding.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cmath>

namespace hx::test {
namespace {

using testing::ElementsAre;
using SetRecordTest = HostTest;

/// A member and a value of its type, which a put and a get through IDispatch must keep.
struct Kept {
    // A view, not a copy, so the name must outlive the check; the string literals used here do.
    std::u16string_view member;
    Variant value;
};

// Puts and gets one member at a time by name. The type is compared first, since a value that came
// back as another type could still have the same text. The values are then compared as text, which
// lets one loop serve numbers, strings and dates, and a failure names the member.
void ExpectKeeps(IDispatch* object, std::initializer_list<Kept> members)
{
    for (const auto& [member, value] : members) {
        PutProperty(object, member, value);
        const Variant read = GetProperty(object, member);
        EXPECT_EQ(read.Type(), value.Type()) << ToUtf8(member);
        EXPECT_EQ(read.As<std::u16string>(), value.As<std::u16string>()) << ToUtf8(member);
    }
}

// Reads a range as a record whichever form it was given in, so tests can look at low and high by
// name.
DOUBLERANGE RangeOf(const Variant& value)
{
    return HXU::ToRecord<DOUBLERANGE>(value);
}

TEST_F(SetRecordTest, RecordsKeepWhatTheyAreGivenInItsType)
{
    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    const api::ImageChannel channel = set.Channels().Add(u"DAPI", 0);
    // LONG braces fix the type of the Variant, which the helper compares along with the value.
    ExpectKeeps(channel.Get(), {{u"EmissionWavelength", 461.5},
                                {u"ExcitationWavelength", 358.0},
                                {u"DisplayWavelength", 450.0},
                                {u"Tint", LONG{0xFF0000}},
                                {u"XOffset", -1.5},
                                {u"YOffset", 2.25},
                                {u"ZOffset", 0.125},
                                {u"Acquire", LONG{1}},
                                {u"AcquireFrequency", LONG{3}},
                                {u"DisplayFlags", LONG{0x11}},
                                {u"XBinning", 2.0},
                                {u"YBinning", 4.0}});
    // What one channel was told leaves the defaults of another as they were.
    const api::ImageChannel other = set.Channels().Add(u"FITC", 0);
    // Binning starts at 1 and offsets at 0. The first channel was given 2, 4 and -1.5, so a state
    // shared between channels would show here.
    EXPECT_EQ(other.XBinning(), 1.0);
    EXPECT_EQ(other.YBinning(), 1.0);
    EXPECT_EQ(other.XOffset(), 0.0);
    EXPECT_EQ(other.DisplayWavelength(), 0.0);
    EXPECT_TRUE(other.SpectralRange().IsEmpty());
    // Name, Description, Kind and UserFlags are reached through the Channel interface of the same
    // object.
    const auto common = channel.As<api::Channel>();
    ExpectKeeps(common.Get(), {{u"Name", u"Hoechst"},
                               {u"Description", u"nuclei"},
                               {u"Kind", LONG{2}},
                               {u"UserFlags", LONG{-7}}});
    // A text that is emptied again reads as an empty text.
    ExpectKeeps(common.Get(), {{u"Name", u""}, {u"Description", u""}});

    ExpectKeeps(set.ZPositions().Get(), {{u"Name", u"Cells Z positions"},
                                         {u"Description", u"Z focus positions for Cells"},
                                         {u"ZType", LONG{hxztZStack}},
                                         {u"PlaneCount", LONG{11}},
                                         {u"UserFlags", LONG{5}}});

    const api::TimePoint point = set.TimePoints().Add(45000.25);
    ExpectKeeps(point.Get(), {{u"Name", u"t1"},
                              {u"Description", u"after the wash"},
                              {u"Phase", u"recovery"},
                              {u"UserFlags", LONG{9}}});
    EXPECT_EQ(point.Time(), 45000.25);
    // The typed getter returns a plain number, so the Variant type is checked separately. As an
    // automation date, 45000.25 is day 45000 at 06:00.
    EXPECT_EQ(GetProperty(point.Get(), u"Time").Type(), VT_DATE);
}

TEST_F(SetRecordTest, AChannelWithoutAnImageMayHaveDisplaySettingsOfItsOwn)
{
    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    const api::ImageChannel channel = set.Channels().Add(u"FITC", 0);
    // Without an image or a display type there is nothing to show, so the channel has no display
    // channels and its type reads as missing.
    EXPECT_FALSE(channel.DisplayChannels());
    EXPECT_TRUE(channel.DisplayType().IsMissing());

    // Counted before the type is set, to show that the display settings come about without an
    // image being added to the engine.
    const LONG imagesBefore = engine.Images().Count();
    channel.SetDisplayType(hxptGray16);
    EXPECT_EQ(api::PixelType::Query(channel.DisplayType()).TypeCode(), hxptGray16);
    const api::DisplayRange display = channel.DisplayChannels().Item(0);
    display.SetWhite(4095);
    display.SetGamma(0.5);
    // Fetched from the channel again, so the values must have reached the channel's own settings
    // and not just the wrapper above.
    EXPECT_EQ(channel.DisplayChannels().Item(0).White(), 4095);
    EXPECT_EQ(channel.DisplayChannels().Item(0).Gamma(), 0.5);
    EXPECT_EQ(engine.Images().Count(), imagesBefore);
}

TEST_F(SetRecordTest, AChannelShowsTheValuesThatItsTypeWasGiven)
{
    // A 32-bit float type, whose range is narrowed below to -2 through 6 so that the display range
    // has unusual limits to pick up.
    const api::PixelType type = MakePixelType(hxpsFloat, hxpcGray, 32, 1);
    const api::PixelType bytes = MakePixelType(hxpsUnsigned, hxpcGray, 8, 1);
    EXPECT_EQ(bytes.Minimum(), 0);
    EXPECT_EQ(bytes.Maximum(), 255);
    type.SetMinimum(-2);
    type.SetMaximum(6);
    EXPECT_EQ(type.Minimum(), -2);
    EXPECT_EQ(type.Maximum(), 6);
    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    const api::ImageChannel channel = set.Channels().Add(u"FITC", 0);
    // Passes the type object itself, where the previous test passed a type code. Its minimum
    // becomes black and its maximum white, here -2 and 6.
    channel.SetDisplayType(Variant(type));
    const api::DisplayRange display = channel.DisplayChannels().Item(0);
    EXPECT_EQ(display.Black(), -2);
    EXPECT_EQ(display.White(), 6);
    // A new layout has the values that it can hold.
    type.Define(hxpsUnsigned, hxpcGray, 12, 1);
    // Define drops the limits set earlier: 12 unsigned bits hold 0 through 4095, so -2 and 6 are
    // gone.
    EXPECT_EQ(type.Minimum(), 0);
    EXPECT_EQ(type.Maximum(), 4095);
    // Setting one limit leaves the other alone, so the minimum stays at 0.
    bytes.SetMaximum(100);
    EXPECT_EQ(bytes.Minimum(), 0);
    EXPECT_EQ(bytes.Maximum(), 100);
}

TEST_F(SetRecordTest, RangesAreRecordsOrTwoReals)
{
    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    const api::ZPositions z = set.ZPositions();
    EXPECT_TRUE(z.Range().IsMissing());

    z.SetRange(HXU::MakeRecord(DOUBLERANGE{0.0, 2.5}));
    EXPECT_EQ(RangeOf(z.Range()).high, 2.5);
    // An array of two reals is taken as low and high. What is read back converts both to a record
    // and to a vector, whatever form went in.
    z.SetRange(HXU::MakeArray({-1.0, 4.0}));
    EXPECT_EQ(RangeOf(z.Range()).low, -1.0);
    EXPECT_EQ(HXU::ToVector<double>(z.Range()), (std::vector{-1.0, 4.0}));

    // One real, three reals and a text are each refused.
    for (const Variant& refused :
         {HXU::MakeArray({1.0}), HXU::MakeArray({1.0, 2.0, 3.0}), Variant(u"wide")})
        EXPECT_ERROR(E_INVALIDARG, z.SetRange(refused));
    // A refused put changes nothing: the range is still the -1 to 4 set before the loop.
    EXPECT_EQ(RangeOf(z.Range()).low, -1.0);

    const api::ImageChannel channel = set.Channels().Add(u"", 0);
    channel.SetSpectralRange(HXU::MakeArray({500.0, 550.0}));
    EXPECT_EQ(RangeOf(channel.SpectralRange()).high, 550.0);
}

TEST_F(SetRecordTest, ListsKeepTheirOrderAndChannelsTheirNames)
{
    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    const api::ImageChannels channels = set.Channels();
    // A channel is its place: a second of one dye is a channel of its own.
    const api::ImageChannel red = channels.Add(u"Red", 0);
    channels.Add(u"Green", 0);
    const api::ImageChannel again = channels.Add(u"Red", 0);
    // Channels are told apart by index and not by name, so the second Red is a new object. The
    // same holds for the two unnamed ones.
    EXPECT_FALSE(again == red);
    again.SetTint(0x0000FF);
    const api::ImageChannel unnamed = channels.Add(u"", 0);
    EXPECT_FALSE(channels.Add(u"", 0) == unnamed);
    channels.SetUserFlags(3);

    std::vector<std::u16string> names;
    for (LONG i = 0; i < channels.Count(); ++i)
        names.push_back(channels.Item(i).As<api::Channel>().Name());
    EXPECT_THAT(names, ElementsAre(u"Red", u"Green", u"Red", u"", u""));
    EXPECT_EQ(channels.UserFlags(), 3);
    EXPECT_EQ(red.Tint(), hxTintNone);
    // The tint given to the second Red shows at index 2, while the first one still has none.
    EXPECT_EQ(channels.Item(2).Tint(), 0x0000FF);
    // Five channels were added, so 4 is the last valid index.
    EXPECT_REPORTED(hxheIndexOutOfRange, channels.Item(5));

    const api::TimePoints times = set.TimePoints();
    // Times are given out of order to show that the list keeps the order of adding and does not
    // sort. The Add without an argument then appends a time of 0.
    for (const double time : {3.0, 1.0, 2.0})
        times.Add(time);
    times.Add();
    std::vector<double> added;
    for (LONG i = 0; i < times.Count(); ++i)
        added.push_back(times.Item(i).Time());
    EXPECT_THAT(added, ElementsAre(3.0, 1.0, 2.0, 0.0));
}

TEST_F(SetRecordTest, ATimePointIsOneObjectWhileHeldAndKeepsWhatItWasGivenAfterwards)
{
    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    // Not const, because the test lets go of this list further down while it still holds a point.
    api::TimePoints times = set.TimePoints();
    const api::TimePoint first = times.Add(1.0);
    times.Add(2.0);
    EXPECT_TRUE(times.Item(0) == first);
    EXPECT_FALSE(times.Item(1) == first);
    {
        // The scope drops the test's last reference to this point, so the values read afterwards
        // must have been kept by the list. The time of 2.5 also replaces the 2.0 given to Add.
        const api::TimePoint second = times.Item(1);
        second.SetName(u"wash");
        second.SetPhase(u"recovery");
        second.SetUserFlags(4);
        second.SetTime(2.5);
        EXPECT_TRUE(times.Item(1) == second);
    }
    const api::TimePoint second = times.Item(1);
    EXPECT_EQ(second.Name(), u"wash");
    EXPECT_EQ(second.Phase(), u"recovery");
    EXPECT_EQ(second.UserFlags(), 4);
    EXPECT_EQ(second.Time(), 2.5);
    EXPECT_EQ(first.Name(), u"");
    EXPECT_EQ(first.UserFlags(), 0);
    EXPECT_REPORTED(hxheIndexOutOfRange, times.Item(2));
    EXPECT_REPORTED(hxheIndexOutOfRange, times.Item(-1));

    // A point that is held outlives the list that it came from.
    times = api::TimePoints();
    // Written through the held point after the list reference is gone. The set's own list must see
    // it, so 0.5 is read back from a newly fetched list as well.
    first.SetTime(0.5);
    EXPECT_EQ(first.Time(), 0.5);
    EXPECT_EQ(set.TimePoints().Item(0).Time(), 0.5);
}

TEST_F(SetRecordTest, ManyTimePointsHeldAtOnceAreEachOneObject)
{
    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    const api::TimePoints times = set.TimePoints();
    std::vector<api::TimePoint> held;
    // Each point gets its index as its time, which lets a point be recognised later even when no
    // reference to it was held.
    for (LONG i = 0; i < 40; ++i)
        held.push_back(times.Add(i));
    // Let go of every third, from the first ones held and the last alike.
    for (LONG i = 0; i < 40; i += 3)
        held[std::size_t(i)] = api::TimePoint();
    for (LONG i = 0; i < 40; ++i) {
        const api::TimePoint point = times.Item(i);
        EXPECT_EQ(point.Time(), i);
        // Slots 0, 3 and so on up to 39 were emptied, so those 14 have no object to compare with
        // and only their time is checked. The other 26 must be the same objects as before.
        if (held[std::size_t(i)]) {
            EXPECT_TRUE(point == held[std::size_t(i)]) << i;
        }
        // Refills the emptied slots, so that all 40 are held when the last loop compares them.
        held[std::size_t(i)] = point;
    }
    for (LONG i = 0; i < 40; ++i)
        EXPECT_TRUE(times.Item(i) == held[std::size_t(i)]) << i;
}

TEST_F(SetRecordTest, PositionsSitesAndPhasesKeepWhatTheyAreGiven)
{
    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    const api::ScanPositions scan = set.ScanPositions();
    ExpectKeeps(scan.Get(), {{u"Name", u"grid"},
                             {u"Description", u"3 by 2 tiles"},
                             {u"CoordinateType", LONG{hxscPolar}},
                             {u"ScanType", LONG{16}},
                             {u"XNumber", LONG{3}},
                             {u"YNumber", LONG{2}},
                             {u"XSpacing", 0.5},
                             {u"YSpacing", 0.75},
                             {u"XExtent", 512.0},
                             {u"YExtent", 256.0},
                             {u"UserFlags", LONG{1}}});
    Variant x;
    Variant y;
    scan.Locations(x, y);
    // The grid's numbers and spacing do not produce locations; these stay missing until one is
    // set.
    EXPECT_TRUE(x.IsMissing());
    // Index 2 is set first, so the list has to grow to three entries. Index 1 is never set and
    // reads as NaN, which keeps later entries at their own index.
    scan.SetLocation(2, 10.0, 20.0);
    scan.SetLocation(0, -1.0, -2.0);
    scan.Locations(x, y);
    const std::vector<double> xs = HXU::ToVector<double>(x);
    ASSERT_EQ(xs.size(), 3);
    EXPECT_EQ(xs[0], -1.0);
    EXPECT_TRUE(std::isnan(xs[1]));
    EXPECT_EQ(HXU::ToVector<double>(y)[2], 20.0);
    EXPECT_REPORTED(hxheIndexOutOfRange, scan.SetLocation(-1, 0, 0));

    const api::Sites sites = set.Sites();
    // Asking for a name that is not there adds the site, and asking again finds it: A1, B1 and A1
    // once more leave a count of 2.
    const api::Site well = sites.Site(u"A1");
    ExpectKeeps(well.Get(), {{u"Description", u"first well"},
                             {u"X", 1.5},
                             {u"Y", -2.5},
                             {u"Z", 3.0},
                             {u"PlaneCount", LONG{7}},
                             {u"UserFlags", LONG{2}}});
    sites.Site(u"B1");
    EXPECT_EQ(sites.Site(u"A1"), well);
    EXPECT_EQ(sites.Count(), 2);
    EXPECT_EQ(sites.Item(1).Name(), u"B1");

    const api::TimePhases phases = set.TimePhases();
    ExpectKeeps(phases.Get(),
                {{u"Name", u"protocol"}, {u"Description", u"two phases"}, {u"UserFlags", LONG{4}}});
    phases.Add(u"baseline");
    const api::TimePhase recovery = phases.Add(u"recovery");
    ExpectKeeps(recovery.Get(), {{u"Description", u"after the wash"},
                                 {u"NumberToAcquire", LONG{10}},
                                 {u"NumberAcquired", LONG{8}},
                                 {u"IntervalMs", 1500.0},
                                 {u"ChannelIndex", LONG{1}}});
    EXPECT_EQ(phases.Item(0).Name(), u"baseline");
    EXPECT_EQ(phases.Item(1), recovery);
}

// Readers of tiled levels ask which tiles an area needs.
TEST_F(SetRecordTest, ScanPositionsFindTheTilesThatMeetARectangle)
{
    const api::ScanPositions tiles = Create<api::ImageSet>(u"HxImageSet").ScanPositions();
    // With no tile placed yet, a rectangle of any size meets nothing, and the result is an empty
    // list and not an error.
    EXPECT_THAT(HXU::ToVector<LONG>(tiles.LocationsWithin(0, 0, 1000, 1000)), testing::IsEmpty());
    tiles.SetXExtent(100);
    tiles.SetYExtent(50);
    // Tiles 0 to 2 in a row, 3 below the first, 4 never placed, 5 overlapping 1 and 2.
    const double at[][2] = {{0, 0}, {100, 0}, {200, 0}, {0, 50}, {NAN, NAN}, {150, 25}};
    // Skips index 4, and placing 5 afterwards leaves a gap there. The search must pass over that
    // gap.
    for (LONG i = 0; i < LONG(std::size(at)); ++i) {
        if (!std::isnan(at[i][0]))
            tiles.SetLocation(i, at[i][0], at[i][1]);
    }
    const struct {
        // Both corners belong to the rectangle, so equal corners still cover one point: 0, 0, 0, 0
        // meets tile 0.
        double left, top, right, bottom;
        // Indices in ascending order. For 99, 49 to 100, 50, tile 0 reaches x 99 and y 49, tile 1
        // starts at x 100 and tile 3 at y 50, so all three are met. For a top of 75, tile 5 covers
        // y 25 through 74 and is just missed.
        std::vector<LONG> expected;
    } kCases[] = {
        {0, 0, 0, 0, {0}},
        // Corners are included; a tile ends before its location plus its extent.
        {99, 49, 100, 50, {0, 1, 3}},
        {100, 0, 149, 24, {1}},
        {150, 75, 400, 80, {}},
        {-10, -10, 1000, 1000, {0, 1, 2, 3, 5}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(HXU::ToVector<LONG>(tiles.LocationsWithin(c.left, c.top, c.right, c.bottom)),
                  c.expected)
            << "from " << c.left << ", " << c.top;
    }
}

TEST_F(SetRecordTest, UserPositionsKeepAnyValueAndResolutionsTheirLevels)
{
    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    // The argument chooses one of separate lists: 1 and 2 differ, and 3 is out of range.
    const api::UserPositions first = set.UserPositions(1);
    EXPECT_FALSE(first == set.UserPositions(2));
    EXPECT_REPORTED(hxheIndexOutOfRange, set.UserPositions(3));
    const api::UserPosition position = first.Add();
    ExpectKeeps(position.Get(), {{u"Name", u"p"}, {u"Description", u"d"}, {u"UserFlags", LONG{3}}});
    EXPECT_EQ(first.Count(), 1);

    // Set files keep the levels of a scanned slide here.
    const auto levels = api::SetResolutions::Create(CLSID_HxSetResolutions);
    ExpectKeeps(levels.Get(), {{u"NativeWidth", LONG{40000}},
                               {u"NativeHeight", LONG{30000}},
                               {u"XUnitsPerPixel", 0.25},
                               {u"YUnitsPerPixel", 0.5},
                               {u"Unit", LONG{hxluMicrometer}}});
    levels.Add(0, 0, 0, 0, 1, 1, true);
    // The arguments differ so that a swap would show. The two resolutions are 4 and 4.5, and Scale
    // reads back as 4.
    const api::SetResolution reduced = levels.Add(10, 20, 1400, 1000, 4, 4.5, false);
    // The custom value takes a whole object. The check of Item(1) below shows that the same levels
    // come back, not a copy of them.
    first.SetCustomValue(levels.Get());
    const auto kept = api::SetResolutions::Query(first.CustomValue());
    EXPECT_EQ(kept.Count(), 2);
    EXPECT_EQ(kept.Item(1), reduced);
    EXPECT_EQ(reduced.XPosition(), 10);
    EXPECT_EQ(reduced.YExtent(), 1000);
    EXPECT_EQ(reduced.YResolution(), 4.5);
    EXPECT_EQ(reduced.Scale(), 4);
    EXPECT_FALSE(reduced.SingleTile());
    EXPECT_TRUE(kept.Item(0).SingleTile());
    // The level is asked for its scan positions twice, so the number must survive between the
    // calls.
    reduced.ScanPositions().SetXNumber(3);
    EXPECT_EQ(reduced.ScanPositions().XNumber(), 3);
}

TEST_F(SetRecordTest, TemplatesDescribeSetsWithoutPlanes)
{
    const auto templates = api::ImageSetTemplates::Create(u"HxImageSetLib.HxImageSetTemplates");
    const api::ImageSetTemplate plan = templates.Add(u"plan");
    templates.Add(u"other");
    EXPECT_EQ(templates.Count(), 2);
    EXPECT_EQ(templates.Item(0), plan);
    // A creation date that was never given reads as -1.
    EXPECT_EQ(plan.CreationDate(), -1.0);
    // Variant::Date makes these dates and not plain reals, and the helper checks that the type is
    // kept.
    ExpectKeeps(plan.Get(), {{u"Name", u"renamed"},
                             {u"Description", u"two colours"},
                             {u"Experimenter", u"A. N. Other"},
                             {u"CreationDate", Variant::Date(45000.5)},
                             {u"ModifiedDate", Variant::Date(45001.5)}});
    // Each part of the template is fetched anew for writing and for reading, so a part made afresh
    // on every call would come back empty.
    plan.ChannelSet().Channels().Add(u"GFP", 0);
    EXPECT_EQ(plan.ChannelSet().Channels().Count(), 1);
    plan.ZPositions().SetPlaneCount(5);
    plan.TimePoints().Add(2.0);
    plan.Sites().Site(u"A1");
    plan.TimePhases().Add(u"one");
    plan.ScanPositions().SetScanType(1);
    EXPECT_EQ(plan.ZPositions().PlaneCount(), 5);
    EXPECT_EQ(plan.TimePoints().Count(), 1);

    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    EXPECT_FALSE(set.Template());
    set.SetTemplate(plan);
    // The set hands back the same template object, so later changes to the plan are visible
    // through the set.
    EXPECT_EQ(set.Template(), plan);
}

} // namespace
} // namespace hx::test
